# The type catalogue, the registry of run-time types, and the walk up the type tree.

registry <- new.env(parent = emptyenv())
registry$names <- character(0)   # slot i + 1 holds the name of id 2632 + i (NA when free)
registry$parents <- integer(0)

catalogue_size <- 2632L  # written by tools/generate.R
registry_slots <- 256L
# Built-in extra types take the ids after the registry slots.
extra_first <- catalogue_size + registry_slots
# A function: the extra type names are defined in a file collated after this one.
type_id_limit <- function() extra_first + length(extra_type_names)

# The R side's copy of the compiled registry, rebuilt from it: after a reload of the package the
# library may still hold types registered before.
sync_registry <- function() {
  rows <- .Call(tarvok_registry_rows)
  size <- if (length(rows[[1]])) max(rows[[1]]) + 1L else 0L
  registry$names <- rep(NA_character_, size)
  registry$parents <- rep(-1L, size)
  registry$names[rows[[1]] + 1L] <- rows[[2]]
  registry$parents[rows[[1]] + 1L] <- rows[[3]]
  invisible()
}

type_id <- function(name) {
  id <- match(name, catalogue_names) - 1L
  todo <- is.na(id) & !is.na(name)
  if (any(todo)) {
    id[todo] <- match(name[todo], extra_type_names) - 1L + extra_first
    todo <- is.na(id) & !is.na(name)
  }
  if (any(todo) && length(registry$names)) {
    id[todo] <- match(name[todo], registry$names) - 1L + catalogue_size
  }
  id
}

type_name <- function(id) {
  out <- rep(NA_character_, length(id))
  in_cat <- !is.na(id) & id >= 0L & id < catalogue_size
  out[in_cat] <- catalogue_names[id[in_cat] + 1L]
  in_reg <- !is.na(id) & id >= catalogue_size & id < extra_first
  out[in_reg] <- registry$names[id[in_reg] - catalogue_size + 1L]
  in_extra <- !is.na(id) & id >= extra_first
  out[in_extra] <- extra_type_names[id[in_extra] - extra_first + 1L]
  out
}

type_parent <- function(id) {
  out <- rep(NA_integer_, length(id))
  in_cat <- !is.na(id) & id < catalogue_size
  out[in_cat] <- catalogue_parents[id[in_cat] + 1L]
  in_extra <- !is.na(id) & id >= extra_first
  out[in_extra] <- extra_type_parents[id[in_extra] - extra_first + 1L]
  in_reg <- !is.na(id) & id >= catalogue_size & id < extra_first
  out[in_reg] <- registry$parents[id[in_reg] - catalogue_size + 1L]
  out[!is.na(out) & out < 0L] <- NA_integer_
  out
}

#' The media type catalogue
#'
#' Every media type tarvok can answer or be asked about: the 2632 names of the built-in
#' catalogue, each with its parent in the type tree, then the built-in extra types (names the
#' extra rules answer that the catalogue lacks, such as text/x-ruby under text/plain), followed
#' by the types added with [register_type()]. The tree has application/octet-stream at its
#' root; text/plain is a child of it, and every text format is a descendant of text/plain
#' (image/svg+xml through application/xml); ZIP-based formats descend from application/zip.
#'
#' @return A data frame with one row per type, the catalogue in its order, the extra types and
#'   then the registered types, and these columns:
#'   \describe{
#'   \item{`type`}{character: the type's name.}
#'   \item{`parent`}{character: its parent's name; `NA` for the root application/octet-stream
#'     and for a registered type whose parent name was not known.}
#'   \item{`registered`}{logical: `TRUE` for types added with [register_type()].}
#'   }
#' @seealso [type_is()] to walk the tree.
#' @examples
#' cat <- media_types()
#' nrow(cat)
#' cat[cat$type %in% c("image/svg+xml", "application/xml", "text/plain"), ]
#' head(cat[cat$parent %in% "application/zip", "type"])
#' # Where the sample files' types sit
#' types <- sniff_type(list.files(system.file("extdata", package = "tarvok"), full.names = TRUE))
#' cat[cat$type %in% types, ]
#' @export
media_types <- function() {
  live <- which(!is.na(registry$names))
  names <- c(catalogue_names, extra_type_names, registry$names[live])
  parents <- c(catalogue_parents, extra_type_parents, registry$parents[live])
  parent_names <- rep(NA_character_, length(parents))
  has_parent <- parents >= 0L
  parent_names[has_parent] <- type_name(parents[has_parent])
  builtin <- catalogue_size + length(extra_type_names)
  data.frame(type = names, parent = parent_names,
             registered = c(rep(FALSE, builtin), rep(TRUE, length(live))),
             stringsAsFactors = FALSE)
}

#' Is a type a kind of another?
#'
#' Walks up the type tree from each type: image/svg+xml is a kind of application/xml, which is
#' a kind of text/plain, which is a kind of application/octet-stream. Every type is a kind of
#' itself. Names are read as [has_type()] reads them: parameters are dropped, letters
#' lower-cased and the common aliases of [type_aliases()] replaced by the catalogue's names, so
#' `type_is("Image/JPG; q=1", "image/jpeg")` is `TRUE`.
#'
#' A kind takes in everything below it: text/plain takes in HTML, SVG and scripts, and the
#' word processing document takes in its macro-enabled form. Where that is too wide (an upload
#' check), refuse branches with `exclude`, or ask for the named types alone with `exact = TRUE`.
#'
#' @param type A character vector of media type names, from the catalogue or registered.
#' @param kind A character vector of media type names: the kinds to test for. A wildcard takes
#'   every type under a top-level type (`"image/*"`) or every type (`"*/*"`). A name that is
#'   neither known nor a wildcard that covers some is an error, as in [has_type()].
#' @param exclude A character vector of media type names (wildcards allowed) whose types, and
#'   their descendants, are refused even where `kind` takes them in. Default: none.
#' @param exact `FALSE` (default) to take in the descendants of `kind`, `TRUE` for the types
#'   named in `kind` alone.
#' @return A logical vector as long as `type`: `TRUE` when the type is one of `kind` (or a
#'   descendant of one, unless `exact`) and not excluded, `FALSE` otherwise (also for names that
#'   are neither in the catalogue nor registered), `NA` where `type` is `NA`.
#' @seealso [media_types()] for the tree itself, [has_type()] to check content against types.
#' @examples
#' type_is(c("image/svg+xml", "text/csv", "image/png", NA), "text/plain")
#' # Text, but nothing a browser renders or runs
#' type_is(c("text/csv", "image/svg+xml", "text/html"), "text/plain",
#'         exclude = c("text/html", "application/xml", "text/javascript"))
#' # Several kinds and wildcards; exactly the named types
#' type_is(c("image/png", "application/pdf", "text/csv"), c("image/*", "application/pdf"))
#' type_is(c("text/plain", "text/csv"), "text/plain", exact = TRUE)
#' files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
#' res <- sniff_files(files)
#' basename(files)[type_is(res$type, "application/zip")]
#' @export
type_is <- function(type, kind, exclude = character(), exact = FALSE) {
  call <- sys.call()
  if (!is.character(type)) stop_arg("type", "a character vector of media type names", call)
  targets <- type_id(check_types(kind, "kind", call))
  refused <- if (length(exclude)) type_id(check_types(exclude, "exclude", call)) else integer(0)
  exact <- check_flag(exact, "exact", call)
  out <- rep(FALSE, length(type))
  names(out) <- names(type)
  id <- type_id(normalize_type(type))
  out[!is.na(id)] <- kind_of_any(id[!is.na(id)], targets, exact) &
    !kind_of_any(id[!is.na(id)], refused, FALSE)
  out[is.na(type)] <- NA
  out
}

# Whether each id is one of `targets`, or with `exact` FALSE a descendant of one.
kind_of_any <- function(id, targets, exact) {
  out <- id %in% targets
  if (exact || !length(targets)) return(out)
  limit <- type_id_limit()
  for (step in seq_len(limit)) {
    id <- type_parent(id)
    live <- !is.na(id)
    if (!any(live)) break
    out <- out | (live & id %in% targets)
  }
  out
}
