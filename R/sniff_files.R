# Sniffing files named by path.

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
#' and missing values elsewhere; no error is raised for it.
#'
#' On Windows, paths reach the system as wide characters: each is taken in UTF-8 (R's own
#' translation of its encoding) and converted to UTF-16, so a name in any script works. The
#' file system there has no FIFOs, sockets or block devices, so the `inode/fifo`,
#' `inode/socket` and `inode/blockdevice` answers do not occur there.
#'
#' When the user interrupts the call, every file is closed first; then a condition of class
#' `c("tarvok_interrupted", "interrupt", "condition")` is signalled, so a loop stops as on any
#' interrupt. Its `result` holds the data frame with the rows examined so far (the rest are
#' missing values) and `done` how many paths were examined: catch it with
#' `tryCatch(..., interrupt = function(cond) cond$result)`.
#'
#' @section Encodings:
#' Text that is not UTF-8 and names its encoding nowhere (no byte order mark, XML declaration or
#' HTML meta element) is windows-1252 by the web's rules, which `extra = FALSE` keeps. With
#' `extra = TRUE` a detector trained on real text names the encoding from the bytes
#' (`charset_from` is then `"guessed"`): Shift_JIS, EUC-JP, ISO-2022-JP, GBK (gb18030 when its
#' four-byte characters occur), Big5, EUC-KR, KOI8-R, KOI8-U, IBM866, x-mac-cyrillic,
#' macintosh, windows-874 and windows-1250 to -1258, ISO-8859-2 to -8, -10, -13 to -16. UTF-16
#' without a byte order mark (as `write.csv(fileEncoding = "UTF-16LE")` writes it) and UTF-32
#' are text with their charset named. Its limits: with fewer than six byte pairs beyond ASCII
#' (a word or two) the windows-1252 guess stands; Western text keeps windows-1252 unless
#' another encoding fits clearly better, or several of its bytes are letters in the other and
#' symbols in windows-1252 (ISO-8859-15's s and z with caron); encodings that place the text's
#' letters alike (windows-1250 and ISO-8859-2, windows-1253 and ISO-8859-7) are told apart by the
#' first byte further on that one reads as a letter and the other not, and where the text holds
#' none, either reads it correctly; ISO-8859-8 text reads as windows-1255, which decodes its
#' letters alike; ISO-8859-10 and -14 (Nordic and Celtic letters) are named only where the text
#' fits them clearly better than windows-1252.
#'
#' @section What compressed data holds:
#' For gzip, xz, bzip2, zstd and lz4 data (and R data saved with them), `inner_type` names the
#' content: the first decoded bytes, sniffed with the same rules and `extra` setting, so a
#' `.csv.gz` file says `"text/csv"` (with its `inner_charset`), a `.json.xz` file
#' `"application/json"`, an `.rds` file compressed with zstd `"application/x-rds"`, and a
#' `.tar.gz` file `"application/x-tar"`, with the type of the archive's first file in
#' `inner_member_type`. It is always on and its cost is bounded: only the compressed bytes
#' already read are decoded (the head of `max_bytes`, at most 1 MiB), and decoding stops at
#' `max_bytes` or 64 KiB of output, whichever is less, so a gigabyte of compressed zeros costs
#' what 64 KiB does. The decoders' memory (some 4 MiB for bzip2, up to 8 MiB for a zstd window)
#' is taken once per thread and reused. A bzip2 file gives its first bytes only once its whole
#' first block (up to 900 kB) is read, so when the head decodes to nothing, up to 1 MiB of a
#' `.bz2` file is read for it. The legacy lz4 format is read too; `compress`'s `.Z` format is
#' not. The declared-type check of [has_type()] does not
#' look inside compressed data.
#'
#' `complete = TRUE` decodes a gzip file whole, but within a budget: past 256 MiB plus 64
#' times the file's size of decoded bytes (far beyond what real data expands to, well short of
#' what a decompression bomb does) `complete` is `NA` and `error` says that the budget was
#' spent. The decoding answers an interrupt within a fraction of a second whatever the ratio.
#'
#' @param path A character vector of file paths (`~` at the start is the home directory; an
#'   `NA` element gives a row whose `error` is "missing path").
#' @param ... Must be empty: every argument after `path` is given by name (`max_bytes = 4096`,
#'   not `4096`); an unnamed one is an error.
#' @param type `NULL` (default) or the media type all the files were supplied with, as for
#'   [sniff_raw()].
#' @param max_bytes Read at most this many bytes from the start of each file: a whole number of
#'   bytes (default 65536), or `Inf` for no limit. No limit is not "read everything": a file is
#'   read in growing steps from 64 KiB, and reading stops once more bytes cannot change the
#'   answer (a GIF of 1 GiB costs 64 KiB; text, whose charset depends on every byte, is read
#'   whole). The row's `decided_at` is then always `NA`; with a number it holds the bytes read
#'   when the rest of the file could still change the answer.
#' @inheritParams sniff_raw
#' @param complete `TRUE` to also tell whether each ZIP, PDF, Parquet or gzip file is complete
#'   or cut short (and whether a PDF file is encrypted); this reads the end of those files (and
#'   all of a gzip file). Default `FALSE`.
#' @param progress Whether to show a progress bar (it needs the cli package): `NULL` (default)
#'   shows one in an interactive session, `TRUE` always, `FALSE` never.
#' @param threads How many threads read the files: a positive whole number, by default the
#'   option `tarvok.threads` or 1 (at most 2 under R CMD check). The answers and their order do
#'   not depend on it. On any number of threads, once a read has to wait for the disk, the
#'   system is asked to start reading the next files ahead, so that a cold cache is read several
#'   files at a time; a warm cache costs nothing extra. Threads help where a file waits on its
#'   storage: a cold cache, a network file system, many small files on a disk that serves several
#'   reads at once. They help little with a warm cache on few cores, where the work per file is
#'   already close to that of opening and reading it.
#' @return A data frame with one row per path, in the order of `path`, and the columns of
#'   [sniff_raw()]; `path` is the path as given. `complete` is, with `complete = TRUE`, `TRUE`
#'   for a whole file, `FALSE` for one cut short and `NA` when it cannot be told (other
#'   formats). `error` says why a file could not be examined ("missing path", the system's text
#'   such as "No such file or directory", "read error", ...); its `confidence` is then "none".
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
#' # Text in legacy encodings: the charset to read it with
#' legacy <- system.file("extdata", c("menu-ja.txt", "menu-ru.txt"), package = "tarvok")
#' sniff_files(legacy)[, c("charset", "charset_from")]
#'
#' # Files that cannot be examined
#' sniff_files(c(NA, tempfile()))[, c("type", "confidence", "error")]
#'
#' # Keep the rows examined before an interrupt
#' res <- tryCatch(sniff_files(files), interrupt = function(cond) cond$result)
#' @export
sniff_files <- function(path, ..., type = NULL, max_bytes = 65536, complete = FALSE,
                        context = "extended", no_sniff = FALSE, check_apache_bug = FALSE,
                        extra = TRUE, progress = NULL,
                        threads = getOption("tarvok.threads", 1L)) {
  if (...length()) check_dots_empty(..., after = "path")
  if (!is.character(path)) stop_arg("path", "a character vector of file paths", sys.call())
  call <- sys.call()
  options <- file_options(sniff_options(type, max_bytes, context, no_sniff, check_apache_bug,
                                        extra, call),
                          complete, threads, call)
  progress <- if (isFALSE(progress)) FALSE else check_progress(progress)
  n <- length(path)
  res <- .Call(tarvok_sniff_paths, path, options,
               progress_callback(progress, n, "Sniffing files", environment()))
  if (inherits(res, "tarvok_error_options")) stop_refused(res, sys.call())
  if (!is.null(attr(res, "interrupted"))) signal_interrupted(res, n, sys.call())
  res
}

#' @export
sniff.character <- function(x, ...) sniff_files(x, ...)  # nolint: object_name_linter.

#' The sniffed media type alone
#'
#' A shortcut for the `type` column of [sniff_raw()] or [sniff_files()].
#'
#' @param x A raw vector or a list of raw vectors (sniffed with [sniff_raw()]), or a character
#'   vector of file paths (sniffed with [sniff_files()]).
#' @param ... Further arguments of [sniff_raw()] or [sniff_files()], such as `type`,
#'   `max_bytes`, `context`, `extra` or, for paths, `threads`.
#' @return A character vector: one type for a raw vector, one per element or path otherwise
#'   (`NA` where an input could not be examined), with the names of `x`.
#' @examples
#' sniff_type(charToRaw("<!DOCTYPE html><p>hi</p>"))
#' sniff_type(system.file("extdata", c("report.docx", "drawing.svg"), package = "tarvok"))
#' @export
sniff_type <- function(x, ...) {
  if (is.character(x)) {
    out <- sniff_files(x, ...)$type
  } else if (is.raw(x) || (is.list(x) && !is.data.frame(x))) {
    out <- sniff_raw(x, ...)$type
  } else {
    stop_arg("x", "a raw vector, a list of raw vectors or a character vector of file paths",
             sys.call())
  }
  if (!is.raw(x)) names(out) <- names(x)
  out
}
