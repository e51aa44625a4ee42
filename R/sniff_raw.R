# Sniffing bytes held in memory.

result_names <- c("type", "confidence", "charset", "newline", "is_text", "encrypted", "interpreter")

# The seven-element result list of the compiled code as a one-row data frame. A supplied type that
# stands comes back as a missing type and is reported as the supplied type.
result_frame <- function(res, type) {
  names(res) <- result_names
  if (is.na(res$type) && !is.null(type)) res$type <- type
  as.data.frame(res, stringsAsFactors = FALSE)
}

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
#' @param x A raw vector: the content, or its first bytes.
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
#' @return A data frame with one row and these columns:
#'   \describe{
#'   \item{`type`}{character: the media type, a name from [media_types()] or a supplied type
#'     that stands.}
#'   \item{`confidence`}{character: `"definite"`, `"probable"`, `"extension"` or `"none"` (see
#'     [tarvok]).}
#'   \item{`charset`}{character: for text, `"UTF-8"`, `"UTF-16BE"`, `"UTF-16LE"`,
#'     `"windows-1252"`, `"ISO-8859-1"` or the name the text declares; `NA` for binary content
#'     or when it cannot be told.}
#'   \item{`newline`}{character: for text, `"lf"`, `"crlf"`, `"cr"` or `"mixed"`; `NA` when
#'     there is no line break or the content is not text.}
#'   \item{`is_text`}{logical: whether the type is a kind of text/plain (for a supplied type
#'     that stands and is not in the catalogue: whether it starts with "text/").}
#'   \item{`encrypted`}{logical: for ZIP-based and OLE2 content, whether it is encrypted; `NA`
#'     otherwise or when it cannot be told.}
#'   \item{`interpreter`}{character: the program named on a "#!" first line (`"python3"` for
#'     `#!/usr/bin/env python3`); `NA` when there is none.}
#'   }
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
#' @export
sniff_raw <- function(x, type = NULL, max_bytes = Inf, context = "extended", no_sniff = FALSE,
                      check_apache_bug = FALSE) {
  check_raw(x)
  type <- check_type(type)
  max_bytes <- check_max_bytes(max_bytes)
  ctx <- check_context(context)
  no_sniff <- check_flag(no_sniff, "no_sniff")
  check_apache_bug <- check_flag(check_apache_bug, "check_apache_bug")
  res <- .Call(tarvok_sniff_raw, x, if (is.infinite(max_bytes)) 0 else max_bytes, type,
               check_apache_bug, no_sniff, ctx)
  result_frame(res, type)
}

#' Sniff content of any kind
#'
#' `sniff()` dispatches on its input: a raw vector is sniffed in memory with [sniff_raw()], a
#' character vector is taken as file paths and sniffed with [sniff_files()].
#'
#' @param x A raw vector of bytes, or a character vector of file paths.
#' @param ... Further arguments of [sniff_raw()] (`type`, `max_bytes`, `context`, `no_sniff`,
#'   `check_apache_bug`) or of [sniff_files()] (those and `complete`, `progress`).
#' @return The data frame of [sniff_raw()] (one row) or of [sniff_files()] (one row per path).
#' @examples
#' sniff(charToRaw("%PDF-1.7\n"))
#' sniff(system.file("extdata", c("paper.pdf", "table.csv"), package = "tarvok"))
#' @export
sniff <- function(x, ...) UseMethod("sniff")

#' @export
sniff.raw <- function(x, ...) sniff_raw(x, ...)

#' @export
sniff.default <- function(x, ...) {
  stop_arg("x", "a raw vector of bytes or a character vector of file paths")
}
