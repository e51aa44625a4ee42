# Names in common use for types the catalogue knows under another name.

type_alias_table <- data.frame(
  alias = c(
    "text/xml", "image/jpg", "image/pjpeg", "image/x-png", "image/x-ms-bmp", "image/x-icon",
    "application/x-zip-compressed", "application/x-zip", "application/x-gzip",
    "application/x-rar-compressed", "application/x-pdf", "application/javascript",
    "application/x-javascript", "text/ecmascript", "text/json", "text/x-csv", "audio/x-wav",
    "audio/wave", "audio/mp3", "audio/x-mpeg", "audio/x-flac", "audio/x-aiff", "video/avi",
    "application/x-font-ttf", "application/font-woff", "text/x-sql", "text/x-tex", "text/x-csh",
    "text/x-yaml", "text/yaml", "application/x-yaml", "image/x-targa", "image/targa",
    "image/pcx", "application/x-chm", "text/x-rust"
  ),
  type = c(
    "application/xml", "image/jpeg", "image/jpeg", "image/png", "image/bmp",
    "image/vnd.microsoft.icon", "application/zip", "application/zip", "application/gzip",
    "application/vnd.rar", "application/pdf", "text/javascript", "text/javascript",
    "text/javascript", "application/json", "text/csv", "audio/wav", "audio/wav", "audio/mpeg",
    "audio/mpeg", "audio/flac", "audio/aiff", "video/x-msvideo", "font/ttf", "font/woff",
    "application/sql", "application/x-tex", "application/x-csh",
    "application/yaml", "application/yaml", "application/yaml", "image/x-tga", "image/x-tga",
    "image/x-pcx", "application/vnd.ms-htmlhelp", "text/rust"
  ),
  stringsAsFactors = FALSE
)

#' Common aliases of media type names
#'
#' Names that servers and users often write for a type the catalogue knows under another name,
#' such as `"image/jpg"` for image/jpeg or `"text/xml"` for application/xml. [type_is()] and
#' [has_type()] accept them and read them as the catalogue's name. A sniff never answers an
#' alias.
#'
#' @return A data frame with the columns `alias` and `type` (the catalogue's name), one row per
#'   alias.
#' @seealso [media_types()] for the catalogue.
#' @examples
#' type_aliases()
#' type_is("image/jpg", "image/jpeg")
#' @export
type_aliases <- function() type_alias_table

# Type names as the catalogue writes them: parameters dropped, whitespace trimmed, A to Z
# lower-cased, aliases replaced. NA stays NA; text that is not valid in its encoding becomes ""
# (a name nothing has).
normalize_type <- function(x) {
  x[!is.na(x) & !validEnc(x)] <- ""
  x <- tolower(trimws(sub(";.*$", "", x, useBytes = TRUE)))
  hit <- match(x, type_alias_table$alias)
  x[!is.na(hit)] <- type_alias_table$type[hit[!is.na(hit)]]
  x
}
