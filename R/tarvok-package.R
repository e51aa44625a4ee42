#' @useDynLib tarvok, .registration = TRUE, .fixes = ""
#' @keywords internal
"_PACKAGE"
