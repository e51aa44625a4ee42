# File name suffixes and descriptions of media types, from the tables of R/type_names_data.R.

type_names_cache <- new.env(parent = emptyenv())

suffixes_by_type <- function() {
  if (is.null(type_names_cache$suffixes)) {
    type_names_cache$suffixes <- split(suffix_table_suffix,
                                       factor(suffix_table_type, unique(suffix_table_type)))
  }
  type_names_cache$suffixes
}

# Type strings as essences: parameters dropped, lower case, as for a supplied type.
type_essence <- function(types, arg = "types", call = sys.call(-1)) {
  if (!is.character(types)) stop_arg(arg, "a character vector of media type names", call)
  tolower(trimws(sub(";.*$", "", types)))
}

#' Usual file name suffixes of media types
#'
#' The suffixes that files of each type usually carry ("docx" for a Word document), from the
#' public-domain `mime.types` table of the Apache HTTP Server with additions for types it does
#' not list (data formats such as Parquet, saved R data, scripts).
#'
#' @param types A character vector of media type names; parameters are dropped and names
#'   lower-cased (`"Image/JPEG; q=1"` is taken as `"image/jpeg"`).
#' @return A list as long as `types`, named by it, of character vectors: the suffixes without
#'   the dot, in lower case, the most usual first; `character(0)` where none is known (also for
#'   `NA`).
#' @seealso [suffix_fits()] to compare file names with sniffed types, [file_suffixes()],
#'   [describe_type()].
#' @examples
#' type_extensions(c("image/jpeg", "application/vnd.apache.parquet", "application/x-unknown"))
#' @export
type_extensions <- function(types) {
  essence <- type_essence(types)
  out <- suffixes_by_type()[essence]
  out[is.na(essence) | vapply(out, is.null, logical(1))] <- list(character(0))
  names(out) <- types
  out
}

# Suffix to types: for each suffix, the types that list it, those whose most usual suffix it
# is first (by its place in each type's list, then the table's order); only names the catalogue
# or the extra types know.
types_by_suffix <- function() {
  if (is.null(type_names_cache$types)) {
    # Each type's suffixes stand together, the most usual first.
    rank <- seq_along(suffix_table_type) - match(suffix_table_type, suffix_table_type) + 1L
    known <- !is.na(type_id(suffix_table_type))
    ord <- order(rank)[known[order(rank)]]
    type_names_cache$types <- split(suffix_table_type[ord],
                                    factor(suffix_table_suffix[ord],
                                           unique(suffix_table_suffix[ord])))
  }
  type_names_cache$types
}

#' Media types by file name suffix
#'
#' The inverse of [type_extensions()]: the catalogue's types whose files usually carry each
#' suffix, from the same table. Use it to know what a name claims before comparing it with what
#' the content is ([suffix_fits()] does both).
#'
#' @param suffixes A character vector of suffixes, with or without the leading dot, in any
#'   letter case (`"docx"`, `".DOCX"`, `"tar.gz"`); the `suffix` or `double_suffix` column of
#'   [file_suffixes()] fits.
#' @return A list as long as `suffixes`, named by it, of character vectors of media type names,
#'   the types whose most usual suffix it is first; `character(0)` where none is known (also
#'   for `NA`).
#' @seealso [type_extensions()] for the other direction, [file_suffixes()] for the suffixes of
#'   file names.
#' @examples
#' suffix_types(c("docx", ".JPG", "parquet", "nothing"))
#'
#' # What the names of some files claim
#' files <- c("report.docx", "photo.jpeg", "data.csv")
#' suffix_types(file_suffixes(files)$suffix)
#' @export
suffix_types <- function(suffixes) {
  if (!is.character(suffixes)) {
    stop_arg("suffixes", "a character vector of file name suffixes", sys.call())
  }
  key <- tolower(sub("^[.]", "", suffixes))
  out <- types_by_suffix()[key]
  out[is.na(key) | vapply(out, is.null, NA)] <- list(character(0))
  names(out) <- suffixes
  out
}

#' Does a file's name agree with its content?
#'
#' Compares the suffix of each file name with the type sniffed from the file's content: the
#' upload check that catches an executable renamed to `.pdf` or a macro-enabled document
#' renamed to `.docx`. A name fits when its suffix (or double suffix, as in `.tar.gz`) is one of
#' the usual suffixes ([type_extensions()]) of the type or of a generic container it is a kind
#' of (a Word document named `.zip` fits, being a ZIP archive; a macro-enabled one named
#' `.docx` does not). Text that tarvok could not name more
#' closely than a text type also fits the suffixes of that type's text descendants: a file
#' sniffed as text/plain may well be a CSV file or source code without a `#!` line, since such
#' formats carry no marker.
#'
#' @param paths A character vector of file names or paths; only the name is looked at.
#' @param types A character vector of media types as long as `paths` (or a single type for all
#'   of them), typically the `type` column of [sniff_files()] for the same paths.
#' @return A logical vector as long as `paths`: `TRUE` when the name fits the type, `FALSE` when
#'   it does not, `NA` when either is `NA`, when the name has no suffix, or when no suffix is
#'   known for the type or the containers it is a kind of.
#' @seealso [sniff_files()], [type_extensions()], [has_type()] to check content against the
#'   types you accept.
#' @examples
#' files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
#' # Copy the samples under names that hide what they are
#' dir <- file.path(tempdir(), "uploads")
#' dir.create(dir, showWarnings = FALSE)
#' renamed <- file.path(dir, c("logo.png", "paper.png", "table.pdf"))
#' file.copy(files[match(c("logo.png", "paper.pdf", "table.csv"), basename(files))], renamed,
#'           overwrite = TRUE)
#' res <- sniff_files(renamed)
#' data.frame(file = basename(renamed), type = res$type, fits = suffix_fits(renamed, res$type))
#' @export
suffix_fits <- function(paths, types) {
  if (!is.character(paths)) stop_arg("paths", "a character vector of file names or paths")
  if (!is.character(types) || !(length(types) %in% c(1L, length(paths)))) {
    stop_arg("types", "a character vector of media types as long as `paths`, or of length 1")
  }
  essence <- rep_len(type_essence(types), length(paths))
  sfx <- file_suffixes(paths)
  out <- rep(NA, length(paths))
  for (t in unique(essence[!is.na(essence)])) {
    allowed <- fitting_suffixes(t)
    if (!length(allowed)) next
    rows <- which(essence == t & !is.na(sfx$suffix) & nzchar(sfx$suffix))
    out[rows] <- sfx$suffix[rows] %in% allowed | sfx$double_suffix[rows] %in% allowed
  }
  out
}

# Kinds whose suffix any of their descendants may carry: generic containers and text. A more
# specific parent lends its suffixes to no child: a macro-enabled document is a kind of Word
# document, but named ".docx" it hides its macros.
generic_kinds <- c("application/octet-stream", "application/zip", "application/x-ole-storage",
                   "application/gzip", "text/plain", "application/xml", "application/json")

# The suffixes a file of type `type` may carry: its own, those of the generic kinds it belongs
# to and, for text, those of its text descendants.
fitting_suffixes <- function(type) {
  table <- suffixes_by_type()
  kinds <- type
  if (!is.na(type_id(type))) {
    is_kind <- vapply(generic_kinds, function(k) isTRUE(type_is(type, k)), logical(1))
    kinds <- c(kinds, generic_kinds[is_kind])
    if (isTRUE(type_is(type, "text/plain"))) {
      listed <- names(table)
      kinds <- c(kinds, listed[type_is(listed, type) %in% TRUE])
    }
  }
  unique(unlist(table[intersect(kinds, names(table))], use.names = FALSE))
}

#' Short descriptions of media types
#'
#' A short description for people ("Word document with macros") of each type tarvok can
#' answer, for reports and messages.
#'
#' @inheritParams type_extensions
#' @return A character vector as long as `types`: the description, `NA` where none is known.
#' @seealso [type_extensions()], [media_types()].
#' @examples
#' describe_type(c("application/vnd.ms-word.document.macroenabled.12", "image/png",
#'                 "application/x-unknown"))
#' files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
#' data.frame(file = basename(files), kind = describe_type(sniff_type(files)))
#' @export
describe_type <- function(types) {
  description_text[match(type_essence(types), description_type)]
}
