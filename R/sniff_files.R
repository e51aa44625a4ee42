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
  if (is.finite(max_bytes) && max_bytes != floor(max_bytes)) {
    stop_arg(arg, "a whole number of bytes (Inf for no limit)")
  }
  if (is.infinite(max_bytes)) 0 else max_bytes
}

check_progress <- function(progress) {
  if (is.null(progress)) return(interactive() && requireNamespace("cli", quietly = TRUE))
  check_flag(progress, "progress") && requireNamespace("cli", quietly = TRUE)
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
#' Reads at most `max_bytes` bytes from the start of each file and sniffs them. For a file longer
#' than that, it goes back to the file only for what the first bytes cannot show: the central
#' directory of a ZIP archive, signatures that lie further in, the directory of an OLE2 compound
#' file, and (with `complete = TRUE`) whether a ZIP, PDF, Parquet or gzip file is whole.
#' Directories, devices, FIFOs and sockets are named by their `inode/` type without being opened.
#'
#' A file that cannot be examined gives a row of missing values with the reason in `error`; no
#' error is raised for it. When the user interrupts a long read, the call stops with a warning and
#' the rows from that path on are missing values; the result then carries the attribute
#' `interrupted = TRUE`.
#'
#' @param path Character vector of file paths (`~` is expanded).
#' @param max_bytes Read at most this many bytes from the start of each file (default 65536);
#'   `Inf` reads every file whole.
#' @param complete Also tell whether each file is complete (`TRUE`), cut short (`FALSE`) or
#'   cannot be told (`NA`).
#' @param type `NULL` or the media type the files were supplied with; only its essence is used.
#' @param context,no_sniff,check_apache_bug As for [sniff_raw()].
#' @param progress Show a progress bar: `NULL` (default) shows one when the session is
#'   interactive and the cli package is installed; `TRUE` shows one whenever cli is installed.
#' @return A data frame with one row per path: path, type, confidence, charset, newline,
#'   interpreter (character), encrypted, complete (logical) and error (character, `NA` when the
#'   file was examined). A supplied type that stands is reported as that type.
#' @examples
#' files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
#' sniff_files(files, complete = TRUE)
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

#' @rdname sniff
#' @details A character vector is taken as file paths and sniffed with [sniff_files()].
#' @export
sniff.character <- function(x, ...) sniff_files(x, ...)

#' The sniffed media type alone
#'
#' @param x A raw vector (sniffed with [sniff_raw()]) or a character vector of file paths
#'   (sniffed with [sniff_files()]).
#' @param ... Passed on to [sniff_raw()] or [sniff_files()].
#' @return A character vector: one type for a raw vector, one per path for paths (`NA` where a
#'   file could not be examined).
#' @examples
#' sniff_type(charToRaw("<!DOCTYPE html><p>hi</p>"))
#' sniff_type(system.file("extdata", "report.docx", package = "tarvok"))
#' @export
sniff_type <- function(x, ...) {
  if (is.raw(x)) return(sniff_raw(x, ...)$type)
  if (is.character(x)) return(sniff_files(x, ...)$type)
  stop_arg("x", "a raw vector of bytes or a character vector of file paths")
}
