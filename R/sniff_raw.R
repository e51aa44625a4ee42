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
#' @param x A raw vector.
#' @param type `NULL` or the media type the bytes were supplied with (for example from an HTTP
#'   header); only its essence is used.
#' @param max_bytes Sniff at most this many bytes from the start (default `Inf`: all of them).
#' @param context Sniffing context: "extended" (default), "standard", "image", "audio_video" or
#'   "font".
#' @param no_sniff,check_apache_bug The web's no-sniff and check-for-apache-bug flags.
#' @return A one-row data frame with columns type, confidence, charset, newline, is_text,
#'   encrypted and interpreter.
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

#' Sniff content
#'
#' `sniff()` dispatches on its input: a raw vector is sniffed in memory with [sniff_raw()].
#'
#' @param x What to sniff.
#' @param ... Passed on to the method.
#' @export
sniff <- function(x, ...) UseMethod("sniff")

#' @export
sniff.raw <- function(x, ...) sniff_raw(x, ...)

#' @export
sniff.default <- function(x, ...) {
  stop_arg("x", "a raw vector of bytes or a character vector of file paths")
}
