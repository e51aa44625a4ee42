# Sniffing content that arrives in pieces: a stream object buffers what is pushed and answers as
# soon as more bytes cannot change the answer.

state_names <- c("open", "decided", "closed")

# The default byte cap of a stream: beyond it, a stream answers from what it holds.
default_stream_cap <- 4 * 2^20

check_total <- function(total, arg = "total", call = sys.call(-1)) {
  if (length(total) == 1L && (is.logical(total) || is.numeric(total)) && is.na(total) &&
      !is.nan(total)) {
    return(0)
  }
  if (!is.numeric(total) || length(total) != 1L || is.na(total) || !is.finite(total) ||
      total < 1 || total != floor(total)) {
    stop_arg(arg, "NA (unknown) or a single whole number of bytes, at least 1", call)
  }
  as.double(total)
}

check_hold <- function(hold, arg = "hold", call = sys.call(-1)) {
  if (!is.character(hold) || anyNA(hold)) {
    stop_arg(arg, "a character vector of media type names", call)
  }
  if (!all(validEnc(hold))) stop_arg(arg, "media type names that are valid text", call)
  normalize_type(hold)
}

check_capacity <- function(capacity, arg = "capacity", call = sys.call(-1)) {
  if (!is.numeric(capacity) || length(capacity) != 1L || is.na(capacity) || capacity <= 0) {
    stop_arg(arg, "a single positive number of bytes", call)
  }
  as.double(capacity)
}

check_sniffer <- function(s, arg = "s", call = sys.call(-1)) {
  if (!inherits(s, "tarvok_sniffer") || !is.list(s) ||
      !isTRUE(.Call(tarvok_stream_valid, s$stream))) {
    stop_arg(arg, "a stream object made by sniffer()", call)
  }
  s
}

check_chunk <- function(chunk, arg = "chunk", call = sys.call(-1)) {
  if (!is.null(chunk) && !is.raw(chunk)) stop_arg(arg, "NULL or a raw vector", call)
  chunk
}

check_chunk_size <- function(chunk_size, arg = "chunk_size", call = sys.call(-1)) {
  if (!is.numeric(chunk_size) || length(chunk_size) != 1L || is.na(chunk_size) ||
      !is.finite(chunk_size) || chunk_size < 1 || chunk_size != floor(chunk_size) ||
      chunk_size > .Machine$integer.max) {
    stop_arg(arg, "a single whole number of bytes, at least 1", call)
  }
  as.integer(chunk_size)
}

#' Sniff content that arrives in pieces
#'
#' `sniffer()` makes a stream object. Push the pieces of a download, a pipe or a large file into
#' it with `sniffer_push()`: it keeps the bytes, sniffs what it has after every piece and returns
#' the answer as soon as more bytes cannot change it (`NULL` until then). Most binary formats are
#' decided within their first bytes; ZIP, OLE2, Matroska and gzip content needs the whole
#' resource (its inner type depends on every byte), so such a stream answers when the last
#' piece is pushed with `final = TRUE` or when the declared `total` is in. Text (its charset and
#' newline style depend on every byte) waits for the end too, with one exception: with the extra
#' rules (`extra = TRUE`, the default) and no declared `total` (or one beyond `max_bytes`), a
#' text stream is answered once 64 KiB are in, the most the extra rules read, as [sniff_raw()]
#' answers that prefix.
#' Once decided, a stream keeps its answer and returns it to every later push.
#'
#' The promise: an answer given before the end is the answer of the whole content, unless its
#' `decided_at` column says otherwise. That column is `NA` when more bytes could not have changed
#' the answer (and for answers at the end); it is the number of bytes the answer was made from
#' when it is the answer of a prefix: a text stream answered at the reach of the extra rules, or a
#' stream that reached its byte cap. With the `total` declared and at most `max_bytes`, every
#' answer is the whole's.
#'
#' A stream holds at most `max_bytes` bytes (4 MiB by default): once it holds that many, it
#' answers from them as [sniff_raw()] answers a prefix of that length, and drops what is pushed
#' later. This bounds the memory of an endless stream (a pipe that never ends, a text stream
#' without a declared total).
#'
#' A stream object that was saved and restored keeps its bytes but reads as open again.
#'
#' @param total `NA` (default) when the full length of the content is unknown, otherwise that
#'   length in bytes, a whole number of at least 1. Bytes pushed beyond it are dropped, and the
#'   answer comes at the latest when every declared byte is in.
#' @inheritParams sniff_raw
#' @param max_bytes The byte cap: a whole number of bytes (default 4 MiB, `4 * 2^20`), or `Inf`
#'   for none. A declared `total` below it makes it moot. It means what it means for
#'   [sniff_raw()] and [sniff_files()], the bytes looked at from the start; its default is above
#'   the 64 KiB of [sniff_files()] because a stream cannot go back for a ZIP's central directory
#'   at the end, so it keeps more of what passes, and below `Inf` to bound its memory.
#' @param hold A character vector of media type names (in any letter case) that must not be
#'   reported before the end: a stream whose answer is one of them keeps reading until
#'   `final = TRUE` or the declared `total`. Default `character()`: none.
#' @param capacity The buffer's starting size in bytes (default 4096, which is also the largest
#'   starting size; fractions are dropped). It doubles as needed and never grows beyond a
#'   declared `total`.
#' @return `sniffer()`: a stream object of class "tarvok_sniffer".
#' @seealso [sniff_connection()] reads a connection through a stream object; [sniff_raw()]
#'   sniffs bytes already in memory.
#' @examples
#' png <- readBin(system.file("extdata", "logo.png", package = "tarvok"), "raw", 10000)
#' s <- sniffer()
#' sniffer_push(s, png[1:8])       # the signature alone: NULL, the image data may still matter
#' sniffer_push(s, png[-(1:8)])    # decided
#' sniffer_state(s)
#' @export
sniffer <- function(total = NA, type = NULL, max_bytes = 4 * 2^20, ...,
                    context = "extended", hold = character(), capacity = 4096, no_sniff = FALSE,
                    check_apache_bug = FALSE, extra = TRUE) {
  if (...length()) check_dots_empty(...)
  new_sniffer(total, type, max_bytes, context, hold, capacity, no_sniff, check_apache_bug, extra,
              sys.call())
}

# The stream object of sniffer() and sniff_connection(); argument errors name `call`. The options
# record is built here once and sent with every push.
new_sniffer <- function(total, type, max_bytes, context, hold, capacity, no_sniff,
                        check_apache_bug, extra, call) {
  total <- check_total(total, call = call)
  options <- sniff_options(type, max_bytes, context, no_sniff, check_apache_bug, extra, call)
  options$total <- total
  options$hold <- check_hold(hold, call = call)
  capacity <- check_capacity(capacity, call = call)
  structure(list(stream = .Call(tarvok_stream_new, capacity), options = options),
            class = "tarvok_sniffer")
}

# The options record of a stream object. One saved before streams kept a record holds the
# options as fields of its own; those made before the byte cap and the extra rules existed read
# as the defaults.
stream_options <- function(s) {
  if (!is.null(s$options)) return(s$options)
  list(type = s$type, max_bytes = if (is.null(s$max_bytes)) default_stream_cap else s$max_bytes,
       context = s$context, no_sniff = s$no_sniff, check_apache_bug = s$check_apache_bug,
       extra = !isFALSE(s$extra), total = s$total, hold = s$hold)
}

#' @rdname sniffer
#' @param s A stream object made by `sniffer()`.
#' @param chunk `NULL` (default) or a raw vector: the next piece. `NULL` re-sniffs what is
#'   buffered, for instance to close a stream with `final = TRUE`.
#' @param final `TRUE` when this is the last piece: the stream then answers whatever it holds.
#'   Default `FALSE`.
#' @return `sniffer_push()`: `NULL` while undecided, then the answer as a one-row data frame
#'   with the columns of [sniff_raw()]; its `decided_at` is the number of bytes the answer was
#'   made from when that was a prefix the rest could still change (see above), `NA` otherwise.
#' @export
sniffer_push <- function(s, chunk = NULL, final = FALSE) {
  # A decided stream answers from its cache in one call; the checks below run only when it is
  # open or an argument is in doubt.
  res <- .Call(tarvok_stream_answer, s, chunk, final)
  if (!is.logical(res)) return(res)
  check_sniffer(s)
  check_chunk(chunk)
  check_flag(final, "final")
  res <- .Call(tarvok_stream_push, s$stream, chunk, final, stream_options(s))
  # A record altered in the object since sniffer() checked it is refused, naming the object.
  if (inherits(res, "tarvok_error_options")) stop_refused(res, sys.call(), "s")
  res
}

#' @rdname sniffer
#' @return `sniffer_state()`: a one-row data frame with the columns `state` (character:
#'   "open", "decided", or "closed" once decided and the last piece pushed) and `bytes`
#'   (numeric: how many bytes are buffered).
#' @export
sniffer_state <- function(s) {
  check_sniffer(s)
  st <- .Call(tarvok_stream_state, s$stream)
  data.frame(state = state_names[st[1]], bytes = st[2], stringsAsFactors = FALSE)
}

#' @export
print.tarvok_sniffer <- function(x, ...) {
  if (!isTRUE(.Call(tarvok_stream_valid, x$stream))) {
    cat("<tarvok sniffer: not a valid stream object>\n")
    return(invisible(x))
  }
  st <- sniffer_state(x)
  cat(sprintf("<tarvok sniffer: %s, %.0f bytes buffered>\n", st$state, st$bytes))
  o <- stream_options(x)
  ctx <- names(context_codes)[match(o$context, context_codes)]
  cat(sprintf("  total: %s, type: %s, context: %s\n",
              if (o$total > 0) format(o$total, scientific = FALSE) else "unknown",
              if (is.null(o$type)) "none" else o$type, ctx))
  if (length(o$hold)) cat("  hold: ", paste(o$hold, collapse = ", "), "\n", sep = "")
  if (st$state != "open") {
    # A decided stream answers a push without a piece from its cache and stays as it is.
    res <- sniffer_push(x)
    cat(sprintf("  answer: %s (%s)\n", res$type, res$confidence))
  }
  invisible(x)
}

#' Find how many bytes a stream needs before its answer is decided
#'
#' Replays `x` one byte at a time as a stream would receive it and stops at the first length at
#' which more bytes cannot change the answer. Useful to see how much of a file a stream reads
#' before it answers. Each step sniffs the whole prefix again, so the cost grows with the
#' square of the bytes replayed: content that is only decided at its end (text, ZIP, OLE2,
#' Matroska, gzip) is replayed completely.
#'
#' @param x A raw vector: the whole content.
#' @inheritParams sniffer
#' @return A one-row data frame with these columns:
#'   \describe{
#'   \item{`type`}{character: the answer at that point; a supplied type that stands is
#'     reported as that type.}
#'   \item{`bytes`}{numeric: how many bytes were used: where the answer was decided, or all of
#'     `x`, or `total` when it is smaller.}
#'   \item{`decided`}{logical: `TRUE` when the answer was decided before the end of `x`, or
#'     exactly when `total` was reached; `FALSE` when the end of `x` came first and the answer
#'     is that of the whole of `x`.}
#'   }
#' @examples
#' sniff_bytewise(charToRaw("GIF89a and the rest of an image"))
#' sniff_bytewise(readBin(system.file("extdata", "table.csv", package = "tarvok"), "raw", 1000))
#' @export
sniff_bytewise <- function(x, total = NA, type = NULL, context = "extended", no_sniff = FALSE,
                           check_apache_bug = FALSE, extra = TRUE) {
  if (!is.raw(x)) stop_arg("x", "a raw vector", sys.call())
  options <- sniff_options(type, Inf, context, no_sniff, check_apache_bug, extra, sys.call())
  options$total <- check_total(total)
  res <- .Call(tarvok_stream_bytewise, x, options)
  if (inherits(res, "tarvok_error_options")) stop_refused(res, sys.call())
  answer <- res[[2]]
  if (is.na(answer) && !is.null(options$type)) answer <- options$type
  data.frame(type = answer, bytes = res[[1]], decided = res[[3]], stringsAsFactors = FALSE)
}

#' Sniff a connection, reading only as much as the answer needs
#'
#' Reads `con` in chunks into a stream object (see [sniffer()]) and stops reading as soon as
#' more bytes cannot change the answer. Text and containers whose answer depends on every byte
#' (ZIP, OLE2, Matroska, gzip) are read to their end, or until `max_bytes` bytes are in. With
#' the extra rules and no declared `total`, text is answered once 64 KiB are in; the row's
#' `decided_at` then holds the bytes the answer was made from (likewise at `max_bytes`), and is
#' `NA` when the answer is the whole content's.
#'
#' A connection the caller opened must be in binary mode; it is read from its current position
#' and left open, positioned after the bytes read. A connection that is not open yet, made by
#' [file()], [gzfile()], [bzfile()], [xzfile()] or [url()], stays as it is: a connection of
#' the same kind to the same source is opened for binary reading, read and closed. A [file()]
#' is read as stored, so a gzip, bzip2 or xz file is named as such (R's own opening would
#' decompress it); to sniff the content inside such a file, pass a [gzfile()]. No connection
#' passed in is ever destroyed: close it yourself. A [file()] not yet open that names a FIFO, a
#' socket or a device is answered by its kind (`"inode/fifo"`, ...), as [sniff_files()] answers
#' it, instead of opening it (a FIFO without a writer would block for ever).
#'
#' A non-blocking connection ([socketConnection()] is one by default, `fifo(blocking = FALSE)`)
#' that has no data yet is waited for, with short pauses that an interrupt ends: only the end
#' of its data ends the reading. (A FIFO that no writer holds open reads as ended, as it does
#' for every reader.)
#'
#' @param con A connection, such as one made by [file()], [url()], [gzcon()] or
#'   [rawConnection()].
#' @inheritParams sniffer
#' @param ... Must be empty: the options after it are given by name.
#' @param chunk_size How many bytes to read at a time: a whole number of at least 1 (default
#'   8192).
#' @return The answer as a one-row data frame with the columns of [sniff_raw()].
#' @examples
#' con <- file(system.file("extdata", "logo.png", package = "tarvok"))
#' sniff_connection(con, chunk_size = 64)
#' close(con)  # it was opened and closed again, but is still the caller's to destroy
#'
#' # An open connection is left open, just after the bytes that were needed
#' con <- file(system.file("extdata", "paper.pdf", package = "tarvok"), "rb")
#' sniff_connection(con, chunk_size = 16)$type
#' seek(con)
#' close(con)
#' @export
sniff_connection <- function(con, type = NULL, max_bytes = 4 * 2^20, ...,
                             chunk_size = 8192, total = NA, context = "extended",
                             hold = character(), no_sniff = FALSE, check_apache_bug = FALSE,
                             extra = TRUE) {
  if (...length()) check_dots_empty(...)
  if (!inherits(con, "connection")) {
    stop_arg("con", "a connection, such as one made by file(), url() or rawConnection()",
             sys.call())
  }
  chunk_size <- check_chunk_size(chunk_size)
  s <- new_sniffer(total, type, max_bytes, context, hold, 4096, no_sniff, check_apache_bug, extra,
                   sys.call())
  if (!isOpen(con)) {
    # A FIFO, socket or device named by file() would block in open() (a FIFO without a writer
    # waits for ever, beyond the reach of an interrupt): it is answered by its kind, as
    # sniff_files() answers it.
    if (class(con)[1L] == "file") {
      special <- special_file_row(summary(con)$description)
      if (!is.null(special)) return(special)
    }
    # The caller's connection stays as it is: a connection of our own to the same source is
    # opened, read and closed (destroying the caller's would leave them an invalid object). For
    # a file, ours is raw: opened by R's file(), a compressed file would be read decompressed.
    make <- switch(class(con)[1L],
                   file = function(d) file(d, raw = TRUE), gzfile = gzfile, bzfile = bzfile,
                   xzfile = xzfile, url = , "url-libcurl" = , "url-wininet" = url, NULL)
    if (is.null(make)) {
      stop_arg("con", paste("an open connection, or one not yet open made by file(), gzfile(),",
                            "bzfile(), xzfile() or url()"), sys.call())
    }
    con <- make(summary(con)$description)
    open(con, "rb")
    on.exit(close(con), add = TRUE)
  } else if (!identical(summary(con)$text, "binary") || !isOpen(con, "r")) {
    stop_arg("con", "a connection open for reading in binary mode (\"rb\"), or one not yet open",
             sys.call())
  }
  waited <- 0
  # A non-blocking FIFO with a writer but no data yet fails its read ("error reading from the
  # connection") where a socket reads nothing: both mean "not yet", not the end.
  fifo <- class(con)[1L] == "fifo"
  repeat {
    chunk <- if (fifo) tryCatch(readBin(con, "raw", chunk_size), error = function(e) NULL) else
      readBin(con, "raw", chunk_size)
    if (length(chunk) == 0L) {
      # A non-blocking connection reads nothing while it waits for data: that is no end. Wait,
      # interruptibly, with a growing pause.
      if (is.null(chunk) || isIncomplete(con)) {
        waited <- min(max(waited * 2, 0.001), 0.1)
        Sys.sleep(waited)
        next
      }
      return(sniffer_push(s, final = TRUE))
    }
    waited <- 0
    res <- sniffer_push(s, chunk)
    if (!is.null(res)) return(res)
  }
}

# The row of sniff_files() for a path that names a FIFO, socket or device, or NULL for anything
# else (a regular file, a directory, a path that does not exist, a description that is no path).
special_file_row <- function(description) {
  if (!nzchar(description) || description == "stdin" || !file.exists(description) ||
      dir.exists(description)) {
    return(NULL)
  }
  row <- sniff_files(description, max_bytes = 1, extra = FALSE, progress = FALSE)
  if (is.na(row$type) || !startsWith(row$type, "inode/")) return(NULL)
  row$path <- NA_character_
  row$size <- NA_real_
  row
}
