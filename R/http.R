# Bytes that arrive over HTTP: responses of httr2 and curl, and downloads fed to a stream object.

# What the response headers tell the sniff: the supplied type, the no-sniff flag and the
# check-for-apache-bug flag, as a browser derives them. `get` returns the values of a header
# (case-insensitive), NULL when it is absent.
http_sniff_args <- function(get) {
  args <- list(type = NULL, no_sniff = FALSE, check_apache_bug = FALSE)
  content_type <- get("content-type")
  if (length(content_type)) {
    value <- content_type[[length(content_type)]]
    parsed <- parse_media_type(value)[[1]]
    if (!is.null(parsed)) {
      args$type <- paste0(parsed$type, "/", parsed$subtype)
      # Servers that sent this for every file made browsers distrust exactly these values.
      args$check_apache_bug <- value %in% c("text/plain", "text/plain; charset=ISO-8859-1",
                                            "text/plain; charset=iso-8859-1",
                                            "text/plain; charset=UTF-8")
    }
  }
  options <- get("x-content-type-options")
  if (length(options)) {
    first <- trimws(strsplit(options[[1]], ",", fixed = TRUE)[[1]][1])
    args$no_sniff <- isTRUE(tolower(first) == "nosniff")
  }
  args
}

# The header lines of the last response in a block of raw header bytes, as curl keeps them
# (after redirects it holds every response's headers in turn).
raw_header_getter <- function(headers) {
  text <- if (is.raw(headers)) rawToChar(headers[headers != as.raw(0)]) else ""
  lines <- strsplit(text, "\r?\n")[[1]]
  status <- grep("^HTTP/", lines)
  if (length(status)) lines <- lines[seq.int(status[length(status)], length(lines))]
  lines <- lines[grepl(":", lines, fixed = TRUE) & !grepl("^HTTP/", lines)]
  keys <- tolower(trimws(sub(":.*$", "", lines)))
  values <- trimws(sub("^[^:]*:", "", lines))
  function(name) {
    hit <- values[keys == name]
    if (length(hit)) hit else NULL
  }
}

# The arguments of sniffer() for a download: those of http_sniff_args() and the declared total.
# The length of the body as sent is the total only without a content coding: curl hands over
# decoded bytes, which gzip and the like make longer.
http_stream_args <- function(get) {
  args <- http_sniff_args(get)
  declared <- suppressWarnings(as.numeric(get("content-length")))
  coding <- get("content-encoding")
  if (length(declared) == 1L && !is.na(declared) && declared >= 1 &&
      all(tolower(coding) %in% "identity")) {
    args$total <- declared
  }
  args
}

# sniff_raw() with the header-derived arguments, those given in `...` taking precedence.
sniff_with_headers <- function(body, get, ...) {
  args <- http_sniff_args(get)
  dots <- list(...)
  args[names(dots)] <- dots
  do.call(sniff_raw, c(list(body), args))
}

#' Sniff an HTTP response
#'
#' Sniffs the body of a response as a browser would: its `Content-Type` header is the supplied
#' type (so the web's rules decide whether the bytes may override it), `X-Content-Type-Options:
#' nosniff` sets `no_sniff`, and the `text/plain` values that old servers sent for every file
#' set `check_apache_bug`. Arguments given in `...` take precedence over what the headers say.
#'
#' @param x An httr2 response (from `httr2::req_perform()`), or the list that
#'   `curl::curl_fetch_memory()` returns.
#' @param ... Further arguments of [sniff_raw()], such as `context` or `max_bytes`; `type`,
#'   `no_sniff` and `check_apache_bug` replace what the headers say.
#' @return The one-row data frame of [sniff_raw()].
#' @seealso [sniffer_callback()] to stop a download as soon as its type is known.
#' @name sniff_http
#' @examples
#' # A response as curl::curl_fetch_memory() returns it
#' resp <- list(url = "http://127.0.0.1/logo", status_code = 200L, type = "text/plain",
#'              headers = charToRaw("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n"),
#'              content = readBin(system.file("extdata", "logo.png", package = "tarvok"),
#'                                "raw", 10000))
#' sniff(resp)[, c("type", "confidence")]
#' @export
sniff.httr2_response <- function(x, ...) {  # nolint: object_name_linter.
  body <- x$body
  if (is.character(body) && length(body) == 1L) {
    # a body that httr2 wrote to a file
    body <- readBin(body, "raw", file.size(body))
  }
  if (!is.raw(body)) body <- raw(0)
  get <- function(name) {
    value <- httr2::resp_header(x, name)
    if (is.null(value)) NULL else value
  }
  sniff_with_headers(body, get, ...)
}

#' @rdname sniff_http
#' @export
sniff.list <- function(x, ...) {  # nolint: object_name_linter.
  # A list of buffers (a blob among them) goes to sniff_raw(); the response list of
  # curl::curl_fetch_memory() is known by its raw `content` and its `headers`.
  if (!is_curl_response(x)) return(sniff_raw(x, ...))
  get <- raw_header_getter(x$headers)
  if (is.null(get("content-type")) && is.character(x$type) && length(x$type) == 1L &&
      !is.na(x$type)) {
    type <- x$type
    get_headers <- get
    get <- function(name) if (name == "content-type") type else get_headers(name)
  }
  sniff_with_headers(x$content, get, ...)
}

is_curl_response <- function(x) {
  !is.null(names(x)) && is.raw(x$content) && (is.raw(x$headers) || is.null(x$headers)) &&
    !is.null(x$url)
}

#' Feed a download to a stream object, and stop it once the type is known
#'
#' `sniffer_callback()` turns a stream object into the callback that `httr2` and `curl` call with
#' each piece of a download. It pushes the piece into the stream and returns `TRUE` while more
#' bytes may change the answer and `FALSE` once it is decided, which makes httr2's
#' `req_perform_stream()` (`req_stream()` in httr2 before 1.0) stop the download. With
#' `abort = TRUE` it signals a condition of class `"tarvok_decided"` instead, which ends any
#' download loop, such as that of `curl::curl_fetch_stream()`; catch it with [tryCatch()].
#'
#' When the download ends before the answer is decided (text and containers need every byte),
#' push the end with `sniffer_push(s, final = TRUE)`, which answers what the stream holds. The
#' stream does not see the response headers: pass what they say to [sniffer()] (`type`,
#' `no_sniff`, `total`) when it matters, or use [sniff_url()].
#'
#' @param s A stream object made by [sniffer()].
#' @param abort `FALSE` (default) to answer `FALSE` once decided, `TRUE` to signal a
#'   `"tarvok_decided"` condition.
#' @return A function of one argument, a raw vector.
#' @seealso [sniff_url()], which does this with curl and reads the headers too.
#' @examples
#' png <- readBin(system.file("extdata", "logo.png", package = "tarvok"), "raw", 10000)
#' s <- sniffer()
#' feed <- sniffer_callback(s)
#' feed(png[1:8])
#' feed(png[9:200])
#' sniffer_push(s)$type
#' \dontrun{
#' s <- sniffer()
#' httr2::req_perform_stream(httr2::request(url), sniffer_callback(s), buffer_kb = 4)
#' sniffer_push(s, final = TRUE)
#' }
#' @export
sniffer_callback <- function(s, abort = FALSE) {
  check_sniffer(s)
  abort <- check_flag(abort, "abort")
  function(chunk) {
    res <- sniffer_push(s, as.vector(chunk, "raw"))
    if (is.null(res)) return(TRUE)
    if (abort) {
      stop(structure(class = c("tarvok_decided", "condition"),
                     list(message = "the type is decided", call = NULL, result = res)))
    }
    FALSE
  }
}

#' Sniff a URL, downloading only as much as the answer needs
#'
#' Downloads `url` with `curl::curl_fetch_stream()` into a stream object and stops the download
#' as soon as more bytes cannot change the answer. The response headers are read as for
#' [sniff()] on a response (`Content-Type` as the supplied type, `nosniff`), and
#' `Content-Length` gives the stream its `total` unless the body has a content coding.
#'
#' @param url A single URL.
#' @param handle `NULL` (default) or a curl handle made by `curl::new_handle()`, for options and
#'   request headers.
#' @param ... Further arguments of [sniffer()] (`context`, `hold`, ...); `type`, `no_sniff`,
#'   `check_apache_bug` and `total` replace what the headers say.
#' @return The one-row data frame of [sniff_raw()], with the attribute `bytes`: how many bytes
#'   of the body were received before the download was stopped or ended.
#' @seealso [sniffer_callback()] to feed a stream from a download loop of your own.
#' @examples
#' \dontrun{
#' sniff_url("https://www.r-project.org/logo/Rlogo.png")
#' }
#' @export
sniff_url <- function(url, handle = NULL, ...) {
  if (!requireNamespace("curl", quietly = TRUE)) {
    stop("sniff_url() needs the curl package.", call. = FALSE)
  }
  if (!is.character(url) || length(url) != 1L || is.na(url)) stop_arg("url", "a single URL")
  if (is.null(handle)) handle <- curl::new_handle()
  if (!inherits(handle, "curl_handle")) stop_arg("handle", "NULL or a curl handle")
  dots <- list(...)
  s <- NULL
  feed <- NULL
  start <- function() {
    args <- http_stream_args(raw_header_getter(curl::handle_data(handle)$headers))
    args[names(dots)] <- dots
    s <<- do.call(sniffer, args)
    feed <<- sniffer_callback(s, abort = TRUE)
  }
  res <- tryCatch({
    curl::curl_fetch_stream(url, function(chunk) {
      if (is.null(s)) start()
      feed(chunk)
    }, handle = handle)
    NULL
  }, tarvok_decided = function(cond) cond$result)
  if (is.null(s)) start()  # an empty body
  if (is.null(res)) res <- sniffer_push(s, final = TRUE)
  attr(res, "bytes") <- sniffer_state(s)$bytes
  res
}
