# Sniffing resources named by URL: many at once over curl's multi interface, each read by ranges
# (the head, then only the ranges the sniff's deep reads ask for) or, where ranges are refused, as
# a stream stopped once its answer is decided.

# The arguments of `...` that sniff_url() takes: the sniff's options, and the stream's.
url_sniff_args <- c("type", "context", "no_sniff", "check_apache_bug", "extra")
url_stream_args <- c("hold", "capacity", "total")

# How far into a body the stream that may stop its transfer early is fed.
early_stop_reach <- 2^20
# Rounds of ranges one URL may take after its head: each round fetches the range the sniff's
# deep reads missed (a ZIP's tail and central directory, "[Content_Types].xml", OLE2 sectors, the
# end the completeness test reads). After the last, the sniff answers with what it has.
max_range_rounds <- 6L
# A transfer with no more than this left of its body is read to its end rather than stopped,
# which would close its connection.
drain_below <- 65536

# The length of the body as sent, NA when not given or with a content coding.
declared_length <- function(get) {
  length <- suppressWarnings(as.numeric(get("content-length")))
  coding <- get("content-encoding")
  if (length(length) != 1L || is.na(length) || !all(tolower(coding) %in% "identity")) {
    return(NA_real_)
  }
  length
}

check_url_dots <- function(dots, call) {
  nms <- names(dots)
  if (is.null(nms)) nms <- rep("", length(dots))
  if (any(!nzchar(nms))) {
    abort("Arguments after `handle` must be named, as in `max_bytes = 4096`.",
          "tarvok_error_argument", call)
  }
  unknown <- setdiff(nms, c(url_sniff_args, url_stream_args))
  if (length(unknown)) {
    abort(sprintf("Unknown argument%s: %s.", if (length(unknown) > 1L) "s" else "",
                  paste0("`", unknown, "`", collapse = ", ")),
          "tarvok_error_argument", call)
  }
  dots
}

check_concurrency <- function(concurrency, call) {
  if (!is.numeric(concurrency) || length(concurrency) != 1L || is.na(concurrency) ||
      concurrency < 1 || concurrency != floor(concurrency) || is.infinite(concurrency)) {
    stop_arg("concurrency", "a positive whole number of transfers", call)
  }
  as.integer(min(concurrency, 256))
}

# curl takes whole seconds; Inf or more than a day means no limit.
timeout_seconds <- function(timeout, call) {
  if (is.null(timeout)) return(NULL)
  if (!is.numeric(timeout) || length(timeout) != 1L || is.na(timeout) || timeout <= 0) {
    stop_arg("timeout", "NULL or a single positive number of seconds", call)
  }
  if (timeout > 86400) 0L else as.integer(max(1L, ceiling(timeout)))
}

# The handles the transfers run on: a function that makes a new one for each slot, or the one
# handle the caller gave (a handle serves one transfer at a time, so it is the only slot).
handle_maker <- function(handle, call) {
  # Ranges address the bytes as stored: ask for no content coding.
  if (is.null(handle)) return(function() curl::new_handle(accept_encoding = "identity"))
  if (inherits(handle, "curl_handle")) return(handle)
  if (is.function(handle)) {
    return(function() {
      h <- handle()
      if (!inherits(h, "curl_handle")) {
        stop_arg("handle", "NULL, a curl handle or a function that returns a new curl handle",
                 call)
      }
      h
    })
  }
  stop_arg("handle", "NULL, a curl handle or a function that returns a new curl handle", call)
}

# "bytes a-b/total" or "bytes */total": the total, NA when not given.
content_range_total <- function(get) {
  value <- get("content-range")
  if (is.null(value)) return(NA_real_)
  total <- suppressWarnings(as.numeric(sub("^.*/", "", value[[length(value)]])))
  if (length(total) != 1L || is.na(total) || total < 0) NA_real_ else total
}

# The start of a range answer ("bytes 100-199/1000" starts at 100); NA when not given.
content_range_start <- function(get) {
  value <- get("content-range")
  if (is.null(value)) return(NA_real_)
  start <- suppressWarnings(as.numeric(sub("^\\s*bytes\\s+([0-9]+)-.*$", "\\1",
                                           value[[length(value)]])))
  if (length(start) != 1L || is.na(start)) NA_real_ else start
}

# A status line's reason ("Not Found"), or "" when the server sent none.
status_reason <- function(headers) {
  text <- if (is.raw(headers)) rawToChar(headers[headers != as.raw(0)]) else ""
  lines <- grep("^HTTP/", strsplit(text, "\r?\n", useBytes = TRUE)[[1L]], value = TRUE,
                useBytes = TRUE)
  if (!length(lines)) return("")
  reason <- sub("^HTTP/[^ ]+ +[0-9]+ *(.*?)[ \t]*$", "\\1", lines[length(lines)], perl = TRUE,
                useBytes = TRUE)
  if (validUTF8(reason)) reason else ""
}

# One URL's state through its transfers: what came, and the row it ends with.
new_url_job <- function(url) {
  job <- new.env(parent = emptyenv())
  job$url <- url
  job$final_url <- NA_character_
  job$status <- NA_integer_
  job$bytes <- 0
  job$chunks <- raw_pieces()
  job$head_len <- 0
  job$total <- NA_real_
  job$ended <- FALSE
  job$ranged <- FALSE
  job$declared <- NA_character_
  job$options <- NULL
  job$stream <- NULL
  job$pieces <- list()
  job$piece_offsets <- numeric(0)
  job$rounds <- 0L
  job$error <- NA_character_
  job$row <- NULL
  job
}

# The transfers of a call: the URLs' head requests in order, served by `slots` handles in one
# curl pool. A request is list(job, kind, from, length); kind "head" reads the start, "range" a
# range the sniff asked for. Range requests go first, so that a URL whose head is in finishes
# before others begin.
url_transfers <- function(jobs, ctx) {
  next_job <- 1L
  urgent <- list()
  pool <- curl::new_pool(total_con = ctx$slots, host_con = ctx$slots, multiplex = TRUE)

  take <- function() {
    if (length(urgent)) {
      req <- urgent[[1L]]
      urgent[[1L]] <<- NULL
      return(req)
    }
    if (next_job > length(jobs)) return(NULL)
    next_job <<- next_job + 1L
    list(job = jobs[[next_job - 1L]], kind = "head")
  }
  push_front <- function(req) urgent <<- c(list(req), urgent)

  # A slot: a handle and the request it serves. Its options that do not change from request to
  # request are set once. A transfer is stopped through curl's progress callback, which aborts it
  # quietly once the data callback has what it wants.
  new_slot <- function(handle) {
    slot <- new.env(parent = emptyenv())
    slot$handle <- handle
    options <- list(noprogress = FALSE,
                    xferinfofunction = function(down, up) !slot$got$stopped)
    if (!is.null(ctx$timeout)) options$timeout <- ctx$timeout
    do.call(curl::handle_setopt, c(list(handle), options))
    slot
  }

  start <- function(slot, req) {
    job <- req$job
    handle <- slot$handle
    curl::handle_setopt(handle, url = job$url, range = request_range(req, ctx$max_bytes))
    got <- new.env(parent = emptyenv())
    got$first <- TRUE
    got$stopped <- FALSE
    got$draining <- FALSE
    got$received <- 0
    got$body <- raw_pieces()
    got$n <- 0
    slot$got <- got
    finish <- function(res, message = NULL) {
      end_request(job, req, got, handle, res, message, ctx, push_front)
      nxt <- take()
      if (!is.null(nxt)) start(slot, nxt)
    }
    curl::multi_add(handle, pool = pool,
      data = function(chunk, final = FALSE) {
        if (got$stopped || !length(chunk)) return(invisible())
        got$received <- got$received + length(chunk)
        if (got$draining) {
          job$bytes <- job$bytes + length(chunk)
        } else if (!on_chunk(job, req, got, handle, chunk, ctx)) {
          # Stopping closes the connection; what little is left is read instead, so that the
          # connection serves the next request.
          left <- got$expected - got$received
          if (!is.na(left) && left <= drain_below) got$draining <- TRUE else got$stopped <- TRUE
        }
      },
      done = function(res) finish(res),
      fail = function(message) finish(NULL, message))
  }

  for (i in seq_len(min(ctx$slots, length(jobs)))) {
    start(new_slot(if (is.function(ctx$handle)) ctx$handle() else ctx$handle), take())
  }
  pool
}

# The Range a request asks for, as curl's range option ("0-65535"); NULL for no Range header.
request_range <- function(req, max_bytes) {
  if (req$kind == "head") {
    if (max_bytes == 0) return(NULL)
    return(sprintf("0-%.0f", max_bytes - 1))
  }
  sprintf("%.0f-%.0f", req$from, req$from + req$length - 1)
}

# A piece of a body. Returns FALSE when no more bytes are wanted, which stops the transfer.
on_chunk <- function(job, req, got, handle, chunk, ctx) {
  if (got$first) {
    got$first <- FALSE
    data <- curl::handle_data(handle)
    got$status <- data$status_code
    got$get <- raw_header_getter(data$headers)
    got$expected <- declared_length(got$get)
    if (req$kind == "head") {
      job$status <- data$status_code
      if (job$status >= 400L) return(FALSE)
      begin_head(job, got$get, ctx, data$status_code == 206L, got$expected)
    } else if (got$status != 206L ||
               !identical(content_range_start(got$get), as.double(req$from))) {
      return(FALSE)  # the server sent something else than the range: none of it is wanted
    }
  }
  job$bytes <- job$bytes + length(chunk)
  if (req$kind == "head") {
    room <- if (ctx$max_bytes == 0) length(chunk) else ctx$max_bytes - job$head_len
    if (length(chunk) > room) chunk <- chunk[seq_len(room)]
    if (length(chunk)) {
      job$chunks$add(chunk)
      job$head_len <- job$head_len + length(chunk)
    }
    # Each push sniffs what the stream holds again: past `early_stop_reach` a body read whole
    # (max_bytes = Inf) is only collected.
    decided <- !is.null(job$stream) && job$head_len - length(chunk) < early_stop_reach &&
      !is.null(sniffer_push(job$stream, chunk))
    return(!decided && (ctx$max_bytes == 0 || job$head_len < ctx$max_bytes))
  }
  got$body$add(chunk)
  got$n <- got$n + length(chunk)
  got$n <= req$length  # a server that sends more than the range is not read on
}

# The options record of a URL's sniff from the arguments of a stream (header-derived or given).
url_options <- function(args, call) {
  or <- function(x, default) if (is.null(x)) default else x
  sniff_options(args$type, Inf, or(args$context, "extended"), or(args$no_sniff, FALSE),
                or(args$check_apache_bug, FALSE), or(args$extra, TRUE), call)
}

# What the head's response headers tell: the declared type, the total, the stream's arguments.
# A body of at most `drain_below` bytes (`expected`) is read whole whatever the stream says, so
# it gets no stream.
begin_head <- function(job, get, ctx, ranged, expected = NA_real_) {
  job$ranged <- ranged
  job$declared <- declared_type(get)
  args <- header_sniff_args(get, ctx$rules, stream = TRUE)
  if (ranged) {
    args$total <- NULL
    total <- content_range_total(get)
    if (!is.na(total) && total >= 1) args$total <- total
  }
  job$total <- if (is.null(args$total)) NA_real_ else args$total
  args[names(ctx$dots)] <- ctx$dots
  if (!is.null(ctx$dots$total)) job$total <- ctx$dots$total
  job$options <- url_options(args, ctx$call)
  if (!is.na(expected) && expected <= drain_below) return(invisible())
  stream_args <- args[intersect(names(args), c(url_sniff_args, url_stream_args))]
  stream_args$max_bytes <- if (ctx$max_bytes == 0) Inf else ctx$max_bytes
  job$stream <- do.call(sniffer, stream_args)
}

# A request has ended (`res` from curl when the transfer completed, `message` when it failed or
# was stopped): note what came, then queue the next range or make the row.
end_request <- function(job, req, got, handle, res, message, ctx, push_front) {
  if (!is.null(res)) {
    if (req$kind == "head") {
      job$status <- res$status_code
      job$final_url <- res$url
      if (got$first) {  # no body at all
        get <- raw_header_getter(res$headers)
        got$get <- get
        if (job$status < 400L) begin_head(job, get, ctx, res$status_code == 206L)
      }
      job$ended <- !got$stopped && !got$draining
      job$headers <- res$headers
    } else if (!got$stopped && identical(res$status_code, 206L)) {
      got$status <- 206L
    }
  } else {
    data <- tryCatch(curl::handle_data(handle), error = function(e) NULL)
    if (req$kind == "head") {
      if (!is.null(data)) {
        job$final_url <- data$url
        if (!is.null(data$status_code) && data$status_code > 0) job$status <- data$status_code
        job$headers <- data$headers
      }
      if (!got$stopped) {
        # A failed transfer: the answer stands only when the bytes that came decided it.
        decided <- !is.null(job$stream) && sniffer_state(job$stream)$state == "decided"
        if (!decided) {
          job$error <- sprintf("transfer failed after %.0f bytes of the body: %s", job$bytes,
                               message)
        }
      }
    }
  }
  if (req$kind == "head") {
    if (is.na(job$error) && !is.na(job$status) && job$status >= 400L) {
      if (job$status == 416L && !is.null(got$get) &&
          identical(content_range_total(got$get), 0)) {
        # An empty resource: no range of it can be satisfied.
        job$status <- 200L
        job$total <- 0
        job$ended <- TRUE
        job$error <- NA_character_
        if (is.null(job$options)) begin_head(job, got$get, ctx, FALSE)
      } else {
        reason <- status_reason(job$headers)
        if (nzchar(reason)) reason <- paste0(" ", reason)
        job$error <- sprintf("HTTP status %d%s", job$status, reason)
      }
    }
    if (!is.na(job$error)) return(finish_job(job, ctx))
    job$head <- job$chunks$bytes()
    job$chunks <- NULL
    return(finish_job(job, ctx, push_front))
  }
  # A range: kept only when the server sent exactly that range. One that goes on from the head
  # lengthens it; a range not had leaves the sniff to answer without it.
  body <- if (identical(got$status, 206L) && got$n == req$length) got$body$bytes()
  if (length(body) == req$length) {
    if (req$from == job$head_len) {
      job$head <- c(job$head, body)
      job$head_len <- length(job$head)
      if (!is.na(job$total) && job$head_len >= job$total) job$ended <- TRUE
    } else {
      job$pieces[[length(job$pieces) + 1L]] <- body
      job$piece_offsets <- c(job$piece_offsets, req$from)
    }
  } else {
    job$rounds <- max_range_rounds
  }
  finish_job(job, ctx, push_front)
}

# Pieces of a body, kept in a closure: appending to a list held in an environment would copy
# the list on every piece.
raw_pieces <- function() {
  pieces <- vector("list", 16L)
  n <- 0L
  list(add = function(x) {
    if (n == length(pieces)) length(pieces) <<- 2L * length(pieces)
    n <<- n + 1L
    pieces[[n]] <<- x
    invisible()
  }, bytes = function() {
    if (n == 0L) raw(0) else unlist(pieces[seq_len(n)], use.names = FALSE)
  })
}

# The row, once the sniff has every range it asks for. The sniff reads beyond the head through
# the ranges held (only where the server answers ranges); a read of bytes not held makes it
# answer their range instead, which is fetched before it is asked again, a few rounds at most.
finish_job <- function(job, ctx, push_front = NULL) {
  if (!is.na(job$error)) {
    job$row <- job$error
  } else {
    held <- if (job$ranged) list(job$pieces, job$piece_offsets)
    last <- is.null(push_front) || job$rounds >= max_range_rounds
    row <- .Call(tarvok_sniff_url, job$head, job$total, job$ended, held, job$options,
                 ctx$complete, last)
    if (inherits(row, "tarvok_error_options")) stop_refused(row, ctx$call)
    if (!is.data.frame(row)) {
      job$rounds <- job$rounds + 1L
      push_front(list(job = job, kind = "range", from = row[[1L]], length = row[[2L]]))
      return(invisible())
    }
    job$row <- row
    job$row$declared <- job$declared
  }
  job$stream <- NULL
  job$head <- NULL
  job$pieces <- NULL
  job$headers <- NULL
  ctx$done <- ctx$done + 1L
  invisible()
}

# The frame of a call: one row per job, in order, with the URL columns after the common ones.
# Rows sniffed one at a time are bound column by column (a data frame's row assignment would cost
# far more per row).
url_frame <- function(jobs, ctx) {
  n <- length(jobs)
  out <- .Call(tarvok_sniff_raw, rep(list(NULL), n), ctx$options)
  rows <- lapply(jobs, function(j) j$row)
  sniffed <- which(vapply(rows, is.data.frame, NA))
  if (length(sniffed)) {
    for (col in names(out)) {
      values <- lapply(rows[sniffed], .subset2, col)
      if (is.factor(out[[col]])) {
        codes <- vapply(values, as.integer, 0L)
        v <- as.integer(out[[col]])
        v[sniffed] <- codes
        out[[col]] <- structure(v, levels = levels(out[[col]]), class = class(out[[col]]))
      } else {
        out[[col]][sniffed] <- unlist(values, use.names = FALSE)
      }
    }
  }
  failed <- vapply(rows, is.character, NA)
  out$error[failed] <- unlist(rows[failed], use.names = FALSE)
  out$error[vapply(rows, is.null, NA)] <- "interrupted"
  out$path <- vapply(jobs, function(j) j$url, "")
  out$url <- vapply(jobs, function(j) as.character(j$final_url), "")
  status <- vapply(jobs, function(j) as.integer(j$status), 0L)
  status[status %in% 0L] <- NA_integer_  # no HTTP answer (a file URL, a failed connection)
  out$status <- status
  out$bytes <- vapply(jobs, function(j) as.double(j$bytes), 0)
  out
}

#' Sniff resources named by URL, reading only the bytes the answer needs
#'
#' Sniffs each URL of `url`, many at once (curl's multi interface, `concurrency` transfers at a
#' time), and answers one row per URL. Each transfer asks for the first `max_bytes` bytes with a
#' `Range` request. Where the server answers the range (status 206), the head is sniffed as
#' [sniff_files()] sniffs a file's head, and what the sniff reads beyond it is fetched by further
#' ranges, a few rounds at most: the central directory and `[Content_Types].xml` of a ZIP
#' archive (office documents, EPUB, Java archives), the directory of an OLE2 file, and with
#' `complete = TRUE` the end of a ZIP, PDF or Parquet file; a 50 MB archive costs two or three
#' small ranges. Where the server sends
#' the whole body instead (status 200), it is read as a stream and the transfer stops as soon as
#' more bytes cannot change the answer, or at `max_bytes`. No body is downloaded whole unless
#' `max_bytes = Inf` asks for it.
#'
#' Redirects are followed; `url` holds the final URL and `status` the final status. An answer
#' of status 400 or more is never sniffed: its row has `type` `NA`, confidence "none" and the
#' status in `error` (`"HTTP status 404 Not Found"`). A transfer that fails (no connection, a
#' timeout, a connection closed early) gives a row whose `error` says so and how many bytes
#' came, unless the bytes that came already decided the answer, which then stands. No error is
#' raised for a URL.
#'
#' The response headers are read as for [sniff()] on a response: by default only to fill
#' `declared`; with `rules = "browser"` the `Content-Type` is the supplied type and `nosniff`
#' counts. A head shorter than the resource is sniffed as a prefix of it, as
#' [sniff_files()] sniffs a file's head: text is named from its first `max_bytes` bytes, and
#' `decided_at` then holds how many bytes the answer was made from when the rest could still
#' change it (`NA` when the answer is the whole resource's).
#'
#' When the user interrupts the call, the transfers are cancelled and a condition of class
#' `c("tarvok_interrupted", "interrupt", "condition")` is signalled whose `result` holds the
#' rows done so far (the others have `error` "interrupted"), as for [sniff_files()].
#'
#' @param url A character vector of URLs (an `NA` element gives a row whose `error` is
#'   "missing URL"). Any scheme curl reads works; ranges need HTTP(S).
#' @param handle `NULL` (default), a curl handle made by `curl::new_handle()` (for credentials,
#'   request headers and other options), or a function of no arguments that returns a new such
#'   handle. A handle serves one transfer at a time, so with a handle the URLs are read one after
#'   another on it; a function lets them run `concurrency` at a time. The call sets the handle's
#'   `url`, `range` and `timeout` options.
#' @param ... Further options, named: those of [sniff_raw()] (`type`, `context`, `no_sniff`,
#'   `check_apache_bug`, `extra`), which replace what the headers say, and of [sniffer()]
#'   (`hold`, `capacity`, `total`) for the stream that reads a body sent whole.
#' @param max_bytes Read at most this many bytes from the start of each resource: a whole number
#'   of bytes (default 65536, as for [sniff_files()]), or `Inf` for no limit.
#' @param complete `TRUE` to also tell whether each ZIP, PDF or Parquet resource is complete
#'   (from a range at its end; `NA` when the server refuses ranges) and any resource read whole
#'   (gzip included). Default `FALSE`.
#' @param rules `"content"` (default): the bytes alone decide `type`, what a download check
#'   wants; `"browser"`: the headers count as for a browser (`Content-Type` as the supplied
#'   type, `nosniff`). See [sniff()] on a response.
#' @param timeout The most seconds each transfer may take (default 60), so that a server that
#'   sends slowly or never ends cannot hold the call; `NULL` leaves the handle's own setting,
#'   `Inf` sets no limit.
#' @param concurrency How many transfers run at once (default 8), over connections that are
#'   kept and reused.
#' @param progress Whether to show a progress bar (it needs the cli package): `NULL` (default)
#'   shows one in an interactive session for more than one URL, `TRUE` always, `FALSE` never.
#' @return A data frame with one row per URL, in the order of `url`: the columns of
#'   [sniff_files()] (`path` is the URL as given, `size` the resource's length when the server
#'   told it, `declared` the essence of its `Content-Type`), then `url` (the final URL after
#'   redirects), `status` (the final HTTP status, `NA` when no answer came) and `bytes` (the bytes
#'   of the body received, over every range).
#' @seealso [sniffer_callback()] to feed a stream from a download loop of your own; [sniff()] on
#'   a response already downloaded.
#' @examples
#' # A local file URL: read as a stream, no server needed
#' logo <- system.file("extdata", "logo.png", package = "tarvok")
#' if (requireNamespace("curl", quietly = TRUE)) {
#'   res <- sniff_url(paste0("file:///", sub("^/", "", normalizePath(logo, "/"))))
#'   res[, c("type", "confidence", "bytes")]
#' }
#' \dontrun{
#' # Many URLs at once; a ZIP-based document is named from its head and its tail
#' sniff_url(c("https://example.org/report.docx", "https://example.org/missing"),
#'           concurrency = 16)[, c("url", "status", "type", "bytes", "error")]
#' }
#' @export
sniff_url <- function(url, handle = NULL, ..., max_bytes = 65536, complete = FALSE,
                      rules = "content", timeout = 60, concurrency = 8L, progress = NULL) {
  call <- sys.call()
  if (!requireNamespace("curl", quietly = TRUE)) {
    abort("sniff_url() needs the curl package.", "tarvok_error_dependency", call)
  }
  if (!is.character(url)) stop_arg("url", "a character vector of URLs", call)
  dots <- check_url_dots(list(...), call)
  rules <- check_rules(rules, call = call)
  maker <- handle_maker(handle, call)
  ctx <- new.env(parent = emptyenv())
  ctx$call <- call
  ctx$rules <- rules
  ctx$dots <- dots
  ctx$max_bytes <- check_max_bytes(max_bytes, call = call)
  ctx$complete <- check_flag(complete, "complete", call)
  ctx$timeout <- timeout_seconds(timeout, call)
  ctx$slots <- if (is.function(maker)) check_concurrency(concurrency, call) else 1L
  ctx$handle <- maker
  ctx$done <- 0L
  # The options of the header-free sniff check every option of `...` before any transfer.
  base <- dots[intersect(names(dots), url_sniff_args)]
  ctx$options <- sniff_options(base$type, Inf,
                               if (is.null(base$context)) "extended" else base$context,
                               if (is.null(base$no_sniff)) FALSE else base$no_sniff,
                               if (is.null(base$check_apache_bug)) FALSE else base$check_apache_bug,
                               if (is.null(base$extra)) TRUE else base$extra, call)
  stream_dots <- dots[intersect(names(dots), url_stream_args)]
  if (length(stream_dots)) do.call(sniffer, stream_dots)  # checks them
  n <- length(url)
  progress <- if (is.null(progress)) n > 1L && check_progress(NULL) else check_progress(progress)

  jobs <- lapply(url, new_url_job)
  missing <- is.na(url)
  for (job in jobs[missing]) {
    job$error <- "missing URL"
    job$row <- job$error
  }
  todo <- jobs[!missing]
  if (!is.function(maker)) {
    # The caller's handle: leave it without the range and progress callback this call sets.
    on.exit(curl::handle_setopt(maker, range = NULL, noprogress = TRUE), add = TRUE)
  }
  bar <- progress_callback(progress, n, "Sniffing URLs", environment())
  if (length(todo)) {
    pool <- url_transfers(todo, ctx)
    finished <- tryCatch({
      repeat {
        state <- curl::multi_run(timeout = if (is.null(bar)) Inf else 0.2, pool = pool)
        if (state$pending == 0L) break
        if (!is.null(bar) && !bar(ctx$done + sum(missing))) break
      }
      state$pending == 0L
    }, interrupt = function(cond) FALSE)
    if (!finished) {
      for (h in curl::multi_list(pool)) curl::multi_cancel(h)
      res <- url_frame(jobs, ctx)
      attr(res, "interrupted") <- ctx$done + sum(missing)
      signal_interrupted(res, n, call, "URLs")
    }
  }
  url_frame(jobs, ctx)
}
