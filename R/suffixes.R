#' File name suffixes
#'
#' The last suffix (`"gz"` for `"archive.tar.gz"`) and the double suffix (`"tar.gz"`) of each
#' file name, with A to Z lower-cased, for mapping names to media types by extension. Only the
#' text is looked at: the base name starts after the last `/` or `\` (on every platform), and
#' dots at its start mark a hidden file, not a suffix.
#'
#' @param x A character vector of file names or paths. Names are read as UTF-8; a name marked as
#'   `"bytes"` is read as stored and its suffixes are marked as `"bytes"` too.
#' @return A data frame with one row per name and these columns:
#'   \describe{
#'   \item{`suffix`}{character: the text after the base name's last dot (`"gz"`), lower-cased;
#'     `""` for a name that ends in a dot.}
#'   \item{`double_suffix`}{character: the text after the second-to-last dot (`"tar.gz"`),
#'     lower-cased.}
#'   }
#'   Either is `NA` where there is none, where the name is `NA`, or where it would be longer
#'   than 63 bytes.
#' @seealso [sniff_files()], which tells the type from the content instead.
#' @examples
#' file_suffixes(c("archive.tar.gz", "/home/user/Photo.JPG", ".bashrc", "name.", "README"))
#'
#' # What the names say beside what the content says
#' files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
#' cbind(file_suffixes(basename(files)), type = sniff_type(files))
#' @export
file_suffixes <- function(x) {
  if (!is.character(x)) stop_arg("x", "a character vector of file names or paths")
  res <- .Call(tarvok_suffixes, x)
  data.frame(suffix = res[[1]], double_suffix = res[[2]], stringsAsFactors = FALSE)
}
