# Names in common use for types the catalogue knows under another name; the table is
# R/aliases_data.R, written by tools/aliases.R from tools/aliases.tsv.

#' Common aliases of media type names
#'
#' Names that servers, users and other detectors write for a type the catalogue knows under
#' another name, such as `"image/jpg"` for image/jpeg, `"application/x-archive"` for
#' application/x-unix-archive or `"audio/x-opus+ogg"` for audio/opus. [type_is()] and
#' [has_type()] accept them and read them as the catalogue's name, so an inventory made by
#' another tool joins tarvok's. A sniff never answers an alias.
#'
#' @return A data frame with one row per alias and the columns `alias`, `type` (the catalogue's
#'   name) and `source`: who writes the alias, `"file"` (the answers of `file --mime-type`),
#'   `"shared-mime-info"` (the names GLib and the desktop answer), both, or `"common use"`
#'   (servers and users).
#' @seealso [media_types()] for the catalogue.
#' @examples
#' type_aliases()
#' type_is("image/jpg", "image/jpeg")
#' type_is("application/x-archive", "application/x-unix-archive")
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
