#' The built-in signature table
#'
#' The byte patterns that the sniff matches, in the order it tries them within each group. A
#' row matches when the content's bytes from `offset`, ANDed with `mask`, equal `pattern`.
#' Groups 0 to 5 are the web's pattern groups and are matched against the first 1445 bytes;
#' group 6 holds the signatures tarvok adds for content the web's rules leave as
#' application/octet-stream, matched in the "extended" context against all the bytes. Some
#' answers come from code rather than rows (MP4, WebM and MP3, and everything the container
#' probes and the text classifier name).
#'
#' @return A data frame with one row per signature, in table order, and these columns:
#'   \describe{
#'   \item{`row`}{integer: the row's number, from 0.}
#'   \item{`group`}{integer: 0 scriptable (HTML, XML, PDF), 1 non-scriptable (PostScript, byte
#'     order marks), 2 images, 3 audio and video, 4 fonts, 5 archives, 6 tarvok's
#'     additions.}
#'   \item{`offset`}{integer: where the pattern starts, in bytes from the start of the
#'     content.}
#'   \item{`pattern`}{character: the bytes to match, in hexadecimal ("25 50 44 46 2D"),
#'     stored already ANDed with the mask.}
#'   \item{`mask`}{character: the mask in hexadecimal, as long as the pattern ("FF" where every
#'     bit counts, "DF" for a letter whose case does not matter).}
#'   \item{`flags`}{character: how the row is matched, the empty string or any of
#'     "skip_whitespace" (whitespace before the pattern is skipped), "tag_terminated" (the
#'     pattern's last byte stands for a space or ">", whichever the content has) and
#'     "tar_checksum" (the first 512 bytes must carry a valid tar header checksum), joined by
#'     ",".}
#'   \item{`type`}{character: the media type a match gives.}
#'   }
#' @examples
#' sigs <- signatures()
#' table(sigs$group)
#' sigs[sigs$type %in% c("application/pdf", "image/png", "application/x-tar"), ]
#'
#' # Which row names the sample PDF: its first bytes against the PDF pattern
#' pdf <- readBin(system.file("extdata", "paper.pdf", package = "tarvok"), "raw", 5)
#' paste(toupper(as.character(pdf)), collapse = " ")
#' @export
signatures <- function() {
  rows <- .Call(tarvok_signature_rows)
  hex <- function(b) vapply(b, function(v) paste(toupper(as.character(v)), collapse = " "), "")
  flag_names <- c("skip_whitespace", "tag_terminated", "tar_checksum")
  flags <- vapply(rows$flags, function(f) {
    paste(flag_names[bitwAnd(f, c(1L, 2L, 4L)) != 0L], collapse = ",")
  }, "")
  data.frame(row = seq_along(rows$offset) - 1L, group = rows$group, offset = rows$offset,
             pattern = hex(rows$pattern), mask = hex(rows$mask), flags = flags,
             type = rows$type, stringsAsFactors = FALSE)
}
