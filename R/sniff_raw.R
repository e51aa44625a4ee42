# Sniffing bytes held in memory.

#' Sniff the media type of bytes in memory
#'
#' Tells what the bytes of a raw vector are: the media type, how sure the answer is and, for
#' text, its charset, newline style and "#!" interpreter. The web's sniffing rules decide first;
#' in the "extended" context, signatures for formats the web leaves as
#' application/octet-stream, container probes (office documents, OpenDocument, EPUB, HEIF, WebM,
#' Ogg, saved R data) and a text classifier (XML vocabularies, JSON families, scripts, ...) then
#' name a more specific type where they can. See [tarvok] for how the answer is decided and what
#' the confidence means.
#'
#' @param x A raw vector (the content, or its first bytes), or a list of raw vectors such as a
#'   `blob` column, each sniffed on its own; a `NULL` element gives a row whose `error` is
#'   "missing value".
#' @param type `NULL` (default) or the media type the content was supplied with, for example the
#'   Content-Type of an HTTP response. Only its essence is used, lower-cased
#'   (`"Text/HTML; charset=utf-8"` is taken as `"text/html"`). The web's rules decide whether
#'   the bytes may override it: a supplied XML or HTML type always stands, an image, audio or
#'   video type is replaced when the bytes are of another such type, and most other types stand
#'   unless the bytes are sniffed anyway (`"unknown/unknown"`, `"application/unknown"`,
#'   `"*/*"`). A type that stands is reported in the `type` column, with confidence `"none"`.
#' @param max_bytes Sniff at most this many bytes from the start: a whole number of bytes, or
#'   `Inf` (default) for all of them. The web's rules look at no more than the first 1445 bytes
#'   whatever the limit; container probes and text analysis use all the bytes they are given.
#'   The limit means what it means for [sniff_files()] and streams, but its default differs:
#'   bytes in memory are read already, and unlike a file they cannot be read again further on
#'   (for the ZIP or OLE2 directory), so a limit would only hide what a file read finds.
#' @param ... Must be empty: the arguments after it are given by name (`max_bytes = 4096`, not
#'   `4096`); an unnamed one is an error.
#' @param context The sniffing context, a single string: `"extended"` (default) the web's
#'   browsing rules plus everything tarvok adds (extra signatures, container probes, the text
#'   classifier, registered types); `"standard"` the web's browsing rules alone; `"image"`,
#'   `"audio_video"` or `"font"` only the signatures of that kind, as for an `<img>`, a
#'   `<video>` or a font load. Charset and newline style are reported for text in every context.
#' @param no_sniff The web's no-sniff flag (`X-Content-Type-Options: nosniff`): `TRUE` keeps a
#'   supplied `type` and never detects a scriptable type (HTML, XML, PDF) from the bytes.
#'   Default `FALSE`.
#' @param check_apache_bug The web's check-for-apache-bug flag: set it to `TRUE` when the
#'   supplied `type` came from a server header that old web servers sent for every file
#'   (exactly `text/plain`, or it with `charset=ISO-8859-1`, `charset=iso-8859-1` or
#'   `charset=UTF-8`); the bytes then only decide between text/plain and
#'   application/octet-stream. Default `FALSE`.
#' @param extra `TRUE` (default) to run tarvok's extra rules after the published ones in the
#'   "extended" context: they refine a generic answer to a more specific type (text/plain to a
#'   programming language, application/octet-stream to a binary format, xz or bzip2 to saved R
#'   data), name the legacy encoding of text the published rules guess as windows-1252, and
#'   check two short signatures against the structure behind them: font/ttf or
#'   image/vnd.microsoft.icon whose table or icon directory contradicts it becomes
#'   application/octet-stream (confidence "none"), while bytes that end before those fields keep
#'   the published answer. "What the extra rules may change" in [tarvok] lists every change.
#'   `FALSE` gives the published rules alone.
#' @return A data frame with one row per input (one for a raw vector) and the columns every
#'   sniffing function returns, in this order:
#'   \describe{
#'   \item{`path`}{character: the file's path; `NA` for bytes in memory and streams.}
#'   \item{`type`}{character: the media type, a name from [media_types()] or a supplied type
#'     that stands; `NA` when the input could not be examined.}
#'   \item{`confidence`}{ordered factor with levels `none < extension < probable < definite`
#'     (see [tarvok]), so that `subset(res, confidence >= "probable")` works.}
#'   \item{`charset`}{character: for text, the canonical name of its encoding in the WHATWG
#'     Encoding Standard: `"UTF-8"`, `"UTF-16BE"`, `"UTF-16LE"`, `"windows-1252"` (also for
#'     text labelled or guessed as Latin-1) or the encoding a declared label names
#'     (`"shift_jis"` is reported as `"Shift_JIS"`); with `extra = TRUE` also the encoding the
#'     extra rules tell from the bytes (`"Shift_JIS"`, `"KOI8-R"`, ..., see "Encodings" in
#'     [sniff_files()]) and `"UTF-32LE"` or `"UTF-32BE"`, which the Standard does not name; `NA`
#'     for binary content. A declared label that names no encoding (`"ttf-8"`) is skipped, as a
#'     browser skips it: a later meta element, or else the bytes, decide. To read the text in R,
#'     pass the charset through [charset_for_r()].}
#'   \item{`charset_from`}{character: how the charset was found: `"bom"` (a byte order mark),
#'     `"declared"` (an XML declaration or HTML meta element naming an encoding),
#'     `"valid-utf8"` (every byte sequence is valid UTF-8) or `"guessed"` (told from the bytes
#'     alone: a single-byte charset, or with `extra = TRUE` any encoding the detector names);
#'     `NA` when there is no charset.}
#'   \item{`declared_charset`}{character: the label an XML declaration or HTML meta element
#'     gave, as written (`"ISO-8859-1"`, `"ttf-8"`), whether or not it names an encoding; `NA`
#'     when the text declares none. When it names none, `charset_from` says where the charset
#'     came from instead.}
#'   \item{`newline`}{character: for text, `"lf"`, `"crlf"`, `"cr"` or `"mixed"`; `NA` when
#'     there is no line break or the content is not text.}
#'   \item{`interpreter`}{character: the program named on a "#!" first line (`"python3"` for
#'     `#!/usr/bin/env python3`); `NA` when there is none.}
#'   \item{`is_text`}{logical: whether the type is a kind of text/plain (for a supplied type
#'     that stands and is not in the catalogue: whether it starts with "text/").}
#'   \item{`encrypted`}{logical: for ZIP-based and OLE2 content (and PDF files checked with
#'     `complete = TRUE`), whether it is encrypted; `NA` otherwise or when it cannot be told.}
#'   \item{`complete`}{logical: for files checked with `complete = TRUE`, whether the file is
#'     whole; `NA` otherwise.}
#'   \item{`inner_type`}{character: for gzip, xz, bzip2, zstd and lz4 data (R data files
#'     compressed with them included), the type of what it holds: its first decoded bytes
#'     sniffed as any bytes are, so a `.csv.gz` says `"text/csv"`, a `.tar.xz`
#'     `"application/x-tar"`. Decoding stops at `max_bytes` decoded bytes or 64 KiB, whichever
#'     is less, whatever the data would expand to, and reads only the compressed bytes in hand
#'     (the head of a file read, up to 1 MiB); `NA` for anything else, or when those bytes
#'     decode to nothing (a bzip2 block longer than the bytes read, a zstd frame whose window
#'     is over 8 MiB, damaged data). See "What compressed data holds" in [sniff_files()].}
#'   \item{`inner_charset`}{character: the charset of that inner content when it is text, as in
#'     `charset`; `NA` otherwise.}
#'   \item{`inner_member_type`}{character: when the inner content is a tar archive, the type of
#'     its first file with content (directories, links and empty files are passed over), when
#'     it starts within the decoded bytes; `NA` otherwise.}
#'   \item{`size`}{numeric: for a regular file named by path, its size in bytes (so an empty
#'     file, which sniffs as text/plain, shows as 0); `NA` for bytes in memory, streams,
#'     directories, devices and files that could not be examined.}
#'   \item{`decided_at`}{numeric: when the answer was made from the first bytes of the content
#'     and the bytes after them could still change it, how many bytes it was made from; `NA`
#'     when the answer is that of the whole content (every byte was looked at, or more bytes
#'     could not change it). [sniff_raw()] and [sniff_files()] give it when `max_bytes` stopped
#'     them short of the end (for text, whose charset and newline style are then those of the
#'     bytes read; the reads a file's answer needs wherever they lie, such as the directory of
#'     a ZIP or OLE2 file, count as whole), a stream (see [sniffer()]) when it answers at its
#'     byte cap or, without a declared `total`, answers text at the reach of the extra rules.}
#'   \item{`declared`}{character: for an HTTP response ([sniff()] on a response,
#'     [sniff_url()]), the essence of the server's `Content-Type`; `NA` otherwise or when the
#'     server sent none that parses.}
#'   \item{`error`}{character: why an input could not be examined, or, for a file examined,
#'     what could not be told of it (with `complete = TRUE`, a gzip file whose test spent its
#'     work budget: see [sniff_files()]); `NA` otherwise.}
#'   }
#'   For a named list, the names become the row names.
#' @seealso [sniff_files()] for files by path (it reads only what it needs),
#'   [sniff_type()] for the type alone, [has_type()] to check content against expected types.
#' @examples
#' sniff_raw(charToRaw("GIF89a"))
#' sniff_raw(charToRaw("<!DOCTYPE html><title>hi</title>"))
#'
#' path <- system.file("extdata", "script.py", package = "tarvok")
#' sniff_raw(readBin(path, "raw", file.size(path)))
#'
#' # A supplied type that the web's rules keep, and one the bytes override
#' png <- readBin(system.file("extdata", "logo.png", package = "tarvok"), "raw", 10000)
#' sniff_raw(png, type = "text/html")
#' sniff_raw(png, type = "image/jpeg")
#'
#' # Many buffers at once, one row each
#' sniff_raw(list(gif = charToRaw("GIF89a"), pdf = charToRaw("%PDF-1.7\n")))[, 2:3]
#' @export
sniff_raw <- function(x, ..., type = NULL, max_bytes = Inf, context = "extended",
                      no_sniff = FALSE, check_apache_bug = FALSE, extra = TRUE) {
  if (...length()) check_dots_empty(..., after = "x")
  if (!is.raw(x)) check_bytes(x)
  options <- sniff_options(type, max_bytes, context, no_sniff, check_apache_bug, extra,
                           sys.call())
  res <- .Call(tarvok_sniff_raw, x, options)
  if (is.double(res)) stop_arg(sprintf("x[[%.0f]]", res), "a raw vector or NULL")
  if (inherits(res, "tarvok_error_options")) stop_refused(res, sys.call())
  if (is.list(x)) keep_names(res, names(x)) else res
}

# Row names from the names of the input, where they can serve as row names.
keep_names <- function(frame, names) {
  if (!is.null(names) && !anyNA(names) && all(nzchar(names)) && !anyDuplicated(names)) {
    attr(frame, "row.names") <- names
  }
  frame
}

#' Sniff content of any kind
#'
#' `sniff()` dispatches on its input: a raw vector or a list of them (such as a `blob`) is
#' sniffed in memory with [sniff_raw()], a character vector is taken as file paths and sniffed
#' with [sniff_files()], a connection is read with [sniff_connection()].
#'
#' @param x A raw vector, a list of raw vectors, a character vector of file paths or a
#'   connection.
#' @param ... Further arguments of [sniff_raw()] (`type`, `max_bytes`, `context`, `no_sniff`,
#'   `check_apache_bug`, `extra`), of [sniff_files()] (those and `complete`, `progress`,
#'   `threads`: several threads help on a cold cache or a network file system, little on a warm
#'   cache) or of [sniff_connection()].
#' @return The data frame of [sniff_raw()], [sniff_files()] or [sniff_connection()]: one row per
#'   input, with the same columns from each.
#' @examples
#' sniff(charToRaw("%PDF-1.7\n"))
#' sniff(system.file("extdata", c("paper.pdf", "table.csv"), package = "tarvok"))
#' @export
sniff <- function(x, ...) UseMethod("sniff")

#' @export
sniff.raw <- function(x, ...) sniff_raw(x, ...)

#' @export
sniff.connection <- function(x, ...) sniff_connection(x, ...)

#' @export
sniff.default <- function(x, ...) {
  stop_arg("x", paste("a raw vector, a list of raw vectors, a character vector of file paths",
                      "or a connection"), sys.call())
}
