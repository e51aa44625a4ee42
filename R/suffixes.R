#' File name suffixes
#'
#' The last suffix (`"gz"` for `"archive.tar.gz"`) and the double suffix (`"tar.gz"`) of each
#' file name, with A to Z lower-cased, for mapping names to media types by extension. Only the
#' text is looked at: the base name starts after the last `/` or `\` (on every platform), and
#' dots at its start mark a hidden file, not a suffix.
#'
#' @param x A character vector of file names or paths. Names are read as UTF-8; a name marked as
#'   `"bytes"` is read as stored and its suffixes are marked as `"bytes"` too.
#' @return A data frame with one row per name and character columns `suffix` and
#'   `double_suffix`; `NA` where there is none or it would be longer than 63 bytes. A name that
#'   ends in a dot has the empty suffix.
#' @examples
#' file_suffixes(c("archive.tar.gz", "/home/user/Photo.JPG", ".bashrc", "name."))
#' @export
file_suffixes <- function(x) {
  if (!is.character(x)) stop_arg("x", "a character vector of file names or paths")
  res <- .Call(tarvok_suffixes, x)
  data.frame(suffix = res[[1]], double_suffix = res[[2]], stringsAsFactors = FALSE)
}
