# Bytes that arrive over HTTP: responses of httr2 and curl, and downloads fed to a stream object.

# What the response headers tell the sniff: the supplied type, the no-sniff flag and the
# check-for-apache-bug flag, as a browser derives them. `get` returns the values of a header
# (case-insensitive), NULL when it is absent.
http_sniff_args <- function(get) {
  args <- list(type = NULL, no_sniff = FALSE, check_apache_bug = FALSE)
  content_type <- get("content-type")
  extracted <- extract_content_type(content_type)
  if (!is.null(extracted)) {
    args$type <- extracted
    # Servers that sent this for every file made browsers distrust exactly these values.
    value <- content_type[[length(content_type)]]
    args$check_apache_bug <- value %in% c("text/plain", "text/plain; charset=ISO-8859-1",
                                          "text/plain; charset=iso-8859-1",
                                          "text/plain; charset=UTF-8")
  }
  options <- get("x-content-type-options")
  if (length(options)) {
    first <- split_header_values(paste(options, collapse = ", "))[1L]
    args$no_sniff <- isTRUE(tolower(first) == "nosniff")
  }
  args
}

# The media type a browser takes from the Content-Type header values (every header line of that
# name, in order), by the Fetch standard's extraction: the values are joined and split at commas
# outside quoted strings, and the last one that parses (and is not "*/*") wins; a charset given
# earlier for the same essence carries over. Returns the essence, or NULL when none parses.
extract_content_type <- function(values) {
  if (!length(values)) return(NULL)
  parts <- split_header_values(if (length(values) == 1L) values else
                                 paste(values, collapse = ", "))
  # As a rule the last value decides: the others are parsed only when it does not.
  last <- .Call(tarvok_mime_parse, parts[length(parts)])
  parsed <- if (is.null(last[[1L]]) || (last[[1L]]$type == "*" && last[[1L]]$subtype == "*")) {
    .Call(tarvok_mime_parse, parts)
  } else {
    last
  }
  for (i in rev(which(!vapply(parsed, is.null, NA)))) {
    candidate <- paste0(parsed[[i]]$type, "/", parsed[[i]]$subtype)
    if (candidate != "*/*") return(candidate)
  }
  NULL
}

# A header value split at commas that are not inside a quoted string, each part trimmed of
# spaces and tabs; a part that is not valid UTF-8 text is NA (it names no type a browser would
# take, and R's string functions cannot read it). Linear in the value's length.
split_header_values <- function(text) {
  parts <- .Call(tarvok_split_header, text)
  if (!validUTF8(text)) parts[!validUTF8(parts)] <- NA_character_
  parts
}

# The header lines of the last response in a block of raw header bytes, as curl keeps them
# (after redirects it holds every response's headers in turn).
raw_header_getter <- function(headers) {
  # Split in C: header bytes need not be valid text, and R's patterns are slow on long lines.
  fields <- .Call(tarvok_header_fields, headers)
  keys <- fields[[1L]]
  values <- fields[[2L]]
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

rule_choices <- c("content", "browser")

check_rules <- function(rules, arg = "rules", call = sys.call(-1)) {
  if (!is.character(rules) || length(rules) != 1L || is.na(rules) || !rules %in% rule_choices) {
    stop_arg(arg, "\"content\" or \"browser\"", call)
  }
  rules
}

# The arguments the headers give a sniff under `rules`: by the browser rules the server's type is
# the supplied type and its flags count; by the content rules the bytes alone decide.
header_sniff_args <- function(get, rules, stream = FALSE) {
  args <- if (stream) http_stream_args(get) else http_sniff_args(get)
  if (rules == "content") args[c("type", "no_sniff", "check_apache_bug")] <- NULL
  args
}

# The server's Content-Type (the essence a browser extracts), NA when it sent none that parses.
declared_type <- function(get) {
  declared <- extract_content_type(get("content-type"))
  if (is.null(declared)) NA_character_ else declared
}

# sniff_raw() with the header-derived arguments, those given in `...` taking precedence.
sniff_with_headers <- function(body, get, rules, ...) {
  args <- header_sniff_args(get, rules)
  dots <- list(...)
  args[names(dots)] <- dots
  res <- do.call(sniff_raw, c(list(body), args))
  res$declared <- declared_type(get)
  res
}

#' Sniff an HTTP response
#'
#' Tells what the body of a response is, and what the server said it is. By default
#' (`rules = "content"`) the bytes alone decide `type`, as for [sniff_raw()]: a PNG served as
#' `application/octet-stream` is `"image/png"`, a word processing document is named with
#' confidence "definite". This is what a download or upload check wants, since a server's
#' `Content-Type` is often generic or wrong. The server's `Content-Type` is in the `declared`
#' column either way.
#'
#' With `rules = "browser"` the body is sniffed as a browser would: the `Content-Type` header is
#' the supplied type (so the web's rules decide whether the bytes may override it),
#' `X-Content-Type-Options: nosniff` sets `no_sniff`, and the `text/plain` values that old
#' servers sent for every file set `check_apache_bug`. Use it to know how a browser will treat
#' the response (a filter that must not pass what a browser renders as HTML).
#'
#' The `Content-Type` is read as the Fetch standard extracts it, for both kinds of response:
#' every header line of that name, split at commas outside quoted strings, the last value that
#' parses winning (`"text/html, text/plain"` is text/plain).
#'
#' @param x An httr2 response (from `httr2::req_perform()`), or the list that
#'   `curl::curl_fetch_memory()` returns.
#' @param ... Further arguments of [sniff_raw()], such as `context` or `max_bytes`; `type`,
#'   `no_sniff` and `check_apache_bug` replace what the headers say.
#' @param rules `"content"` (default) to answer what the content is, `"browser"` to answer as a
#'   browser would from the headers and the content.
#' @return The one-row data frame of [sniff_raw()]; its `declared` column holds the essence of
#'   the server's `Content-Type` (`NA` when it sent none that parses).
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
sniff.httr2_response <- function(x, ..., rules = "content") {  # nolint: object_name_linter.
  rules <- check_rules(rules)
  body <- x$body
  if (is.character(body) && length(body) == 1L) {
    # a body that httr2 wrote to a file: read no more of it than the sniff would take
    body <- read_body_file(body, list(...)$max_bytes)
  }
  if (!is.raw(body)) body <- raw(0)
  # Every header line of a name, in order, as for a curl response.
  headers <- httr2::resp_headers(x)
  keys <- tolower(names(headers))
  get <- function(name) {
    value <- unlist(headers[keys == name], use.names = FALSE)
    if (length(value)) as.character(value) else NULL
  }
  sniff_with_headers(body, get, rules, ...)
}

# The start of a body saved to a file: as much as the sniff takes (`max_bytes`, all of it by
# default). An invalid `max_bytes` reads nothing here: sniff_raw() then refuses it.
read_body_file <- function(path, max_bytes) {
  size <- file.size(path)
  if (is.na(size)) return(raw(0))
  if (!is.null(max_bytes)) {
    ok <- is.numeric(max_bytes) && length(max_bytes) == 1L && !is.na(max_bytes) && max_bytes > 0
    size <- if (ok) min(size, max_bytes) else 0
  }
  readBin(path, "raw", size)
}

#' @rdname sniff_http
#' @export
sniff.list <- function(x, ..., rules = "content") {  # nolint: object_name_linter.
  # A list of buffers (a blob among them) goes to sniff_raw(); the response list of
  # curl::curl_fetch_memory() is known by its raw `content` and its `headers`.
  if (!is_curl_response(x)) return(sniff_raw(x, ...))
  rules <- check_rules(rules)
  get <- raw_header_getter(x$headers)
  if (is.null(get("content-type")) && is.character(x$type) && length(x$type) == 1L &&
      !is.na(x$type)) {
    type <- x$type
    get_headers <- get
    get <- function(name) if (name == "content-type") type else get_headers(name)
  }
  sniff_with_headers(x$content, get, rules, ...)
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
