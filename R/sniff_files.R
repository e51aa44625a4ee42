# Sniffing files named by path.

path_columns <- c("type", "confidence", "charset", "encrypted", "complete", "newline",
                  "interpreter", "error")

# Paths go to the compiled code in chunks of this many, so that a progress bar can move and an
# interrupt between chunks stops the call.
path_chunk_size <- 256L

check_paths <- function(path, arg = "path") {
  if (!is.character(path)) stop_arg(arg, "a character vector of file paths")
  path
}

# A byte limit for files: a whole number of bytes, or Inf to read every file whole (sent as 0).
check_file_limit <- function(max_bytes, arg = "max_bytes") {
  max_bytes <- check_max_bytes(max_bytes, arg)
  if (is.infinite(max_bytes)) 0 else max_bytes
}

check_progress <- function(progress) {
  if (is.null(progress)) return(interactive() && requireNamespace("cli", quietly = TRUE))
  if (!is.logical(progress) || length(progress) != 1L || is.na(progress)) {
    stop_arg("progress", "NULL, TRUE or FALSE")
  }
  progress && requireNamespace("cli", quietly = TRUE)
}

# Runs `run(indices)` over the paths chunk by chunk, with a progress bar when asked for. Stops
# after a chunk that the compiled code reports as interrupted; returns the list of chunk results.
run_in_chunks <- function(n, run, progress, label) {
  starts <- seq.int(1L, max(n, 1L), by = path_chunk_size)
  bar <- NULL
  if (progress && n > 0L) {
    bar <- cli::cli_progress_bar(label, total = n, .envir = environment())
  }
  parts <- vector("list", length(starts))
  for (k in seq_along(starts)) {
    idx <- seq.int(starts[k], length.out = min(path_chunk_size, n - starts[k] + 1L))
    parts[[k]] <- run(idx)
    if (!is.null(bar)) cli::cli_progress_update(id = bar, set = max(idx), .envir = environment())
    if (isTRUE(attr(parts[[k]], "interrupted"))) break
  }
  if (!is.null(bar)) cli::cli_progress_done(id = bar, .envir = environment())
  parts[!vapply(parts, is.null, logical(1))]
}

# "~" at the start of a path means the home directory, as in R's own file functions.
expand_tilde <- function(path) {
  tilde <- grepl("^~", path, useBytes = TRUE)
  path[tilde] <- path.expand(path[tilde])
  path
}

warn_interrupted <- function(what) {
  warning(sprintf("interrupted: %s", what), call. = FALSE)
}

#' Sniff the media type of files
#'
#' Reads at most `max_bytes` bytes from the start of each file and sniffs them as [sniff_raw()]
#' would. For a file longer than that, it goes back to the file only for what the first bytes
#' cannot show: the central directory at the end of a ZIP archive (so office documents, EPUB
#' and Java archives are named from a short head), signatures that lie further in (a tar header
#' at byte 257, an ISO 9660 image at byte 32769), the directory of an OLE2 compound file, and,
#' with `complete = TRUE`, whether a ZIP, PDF, Parquet or gzip file is whole. Directories,
#' character devices, FIFOs and sockets are answered by their `inode/` type without being
#' opened.
#'
#' A file that cannot be examined (missing, unreadable) gives a row with the reason in `error`
#' and missing values elsewhere; no error is raised for it. When the user interrupts a long
#' read, the call stops with a warning, the rows from that path on are missing values and the
#' result carries the attribute `interrupted = TRUE`.
#'
#' @param path A character vector of file paths (`~` at the start is the home directory; an
#'   `NA` element gives a row whose `error` is "missing path").
#' @param max_bytes Read at most this many bytes from the start of each file: a whole number of
#'   bytes (default 65536), or `Inf` to read every file whole.
#' @param complete `TRUE` to also tell whether each ZIP, PDF, Parquet or gzip file is complete
#'   or cut short (and whether a PDF file is encrypted); this reads the end of those files (and
#'   all of a gzip file). Default `FALSE`.
#' @param type `NULL` (default) or the media type all the files were supplied with, as for
#'   [sniff_raw()].
#' @inheritParams sniff_raw
#' @param progress Whether to show a progress bar (it needs the cli package): `NULL` (default)
#'   shows one in an interactive session, `TRUE` always, `FALSE` never.
#' @return A data frame with one row per path, in the order of `path`, and these columns:
#'   \describe{
#'   \item{`path`}{character: the path as given.}
#'   \item{`type`}{character: the media type (a supplied type that stands is reported as that
#'     type); `NA` when the file could not be examined.}
#'   \item{`confidence`}{character: `"definite"`, `"probable"`, `"extension"` or `"none"`
#'     (also for a file that could not be examined).}
#'   \item{`charset`}{character: the charset of text, as for [sniff_raw()], `NA` otherwise.}
#'   \item{`newline`}{character: `"lf"`, `"crlf"`, `"cr"` or `"mixed"` for text, `NA`
#'     otherwise.}
#'   \item{`interpreter`}{character: the program named on a "#!" first line, `NA` when there is
#'     none.}
#'   \item{`encrypted`}{logical: for ZIP-based and OLE2 files, and for PDF files with
#'     `complete = TRUE`, whether they are encrypted; `NA` otherwise or when it cannot be
#'     told.}
#'   \item{`complete`}{logical: with `complete = TRUE`, `TRUE` for a whole file, `FALSE` for one
#'     cut short, `NA` when it cannot be told (other formats); always `NA` with
#'     `complete = FALSE`.}
#'   \item{`error`}{character: why the file could not be examined ("missing path", the
#'     system's text such as "No such file or directory", "read error", ...); `NA` when it
#'     was.}
#'   }
#' @seealso [sniff_raw()] for bytes in memory, [has_type()] to check files against expected
#'   types, [file_suffixes()] for the names' suffixes.
#' @examples
#' files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
#' res <- sniff_files(files, complete = TRUE)
#' res$path <- basename(res$path)
#' res
#'
#' # A short head is enough for an office document: the central directory is read on demand
#' sniff_files(system.file("extdata", "report.docx", package = "tarvok"), max_bytes = 512)$type
#'
#' # Files that cannot be examined
#' sniff_files(c(NA, tempfile()))[, c("type", "confidence", "error")]
#' @export
sniff_files <- function(path, max_bytes = 65536, complete = FALSE, type = NULL,
                        context = "extended", no_sniff = FALSE, check_apache_bug = FALSE,
                        progress = NULL) {
  check_paths(path)
  limit <- check_file_limit(max_bytes)
  complete <- check_flag(complete, "complete")
  type <- check_type(type)
  ctx <- check_context(context)
  no_sniff <- check_flag(no_sniff, "no_sniff")
  check_apache_bug <- check_flag(check_apache_bug, "check_apache_bug")
  progress <- check_progress(progress)

  n <- length(path)
  native <- expand_tilde(as.vector(path))
  parts <- run_in_chunks(n, function(idx) {
    .Call(tarvok_sniff_paths, native[idx], limit, complete, type, check_apache_bug, no_sniff,
          ctx)
  }, progress, "Sniffing files")

  path_frame(path, parts, type)
}

# The data frame from the chunk results of the compiled code. After an interrupt the chunks
# stop; the paths that were not examined are missing values throughout.
path_frame <- function(path, parts, type) {
  n <- length(path)
  cols <- lapply(seq_along(path_columns), function(j) {
    values <- unlist(lapply(parts, `[[`, j), use.names = FALSE)
    empty <- if (path_columns[j] %in% c("encrypted", "complete")) NA else NA_character_
    c(values, rep(empty, n - length(values)))
  })
  names(cols) <- path_columns
  interrupted <- any(vapply(parts, function(p) isTRUE(attr(p, "interrupted")), logical(1)))
  if (interrupted) {
    # Every examined row has a confidence; the rows left out have none.
    done <- sum(!is.na(cols$confidence))
    warn_interrupted(sprintf("%d of %d paths examined; the rest are NA.", done, n))
  }
  if (!is.null(type)) {
    stands <- is.na(cols$type) & is.na(cols$error) & !is.na(cols$confidence)
    cols$type[stands] <- type
  }
  out <- data.frame(path = as.vector(path), type = cols$type, confidence = cols$confidence,
                    charset = cols$charset, newline = cols$newline,
                    interpreter = cols$interpreter, encrypted = cols$encrypted,
                    complete = cols$complete, error = cols$error, stringsAsFactors = FALSE)
  if (interrupted) attr(out, "interrupted") <- TRUE
  out
}

#' @export
sniff.character <- function(x, ...) sniff_files(x, ...)  # nolint: object_name_linter.

#' The sniffed media type alone
#'
#' A shortcut for the `type` column of [sniff_raw()] or [sniff_files()].
#'
#' @param x A raw vector (sniffed with [sniff_raw()]) or a character vector of file paths
#'   (sniffed with [sniff_files()]).
#' @param ... Further arguments of [sniff_raw()] or [sniff_files()], such as `type`,
#'   `max_bytes` or `context`.
#' @return A character vector: one type for a raw vector, one per path for paths (`NA` where a
#'   file could not be examined).
#' @examples
#' sniff_type(charToRaw("<!DOCTYPE html><p>hi</p>"))
#' sniff_type(system.file("extdata", c("report.docx", "drawing.svg"), package = "tarvok"))
#' @export
sniff_type <- function(x, ...) {
  if (is.raw(x)) return(sniff_raw(x, ...)$type)
  if (is.character(x)) return(sniff_files(x, ...)$type)
  stop_arg("x", "a raw vector of bytes or a character vector of file paths")
}
