# The type catalogue, the registry of run-time types, and the walk up the type tree.

registry <- new.env(parent = emptyenv())
registry$names <- character(0)   # slot i + 1 holds the name of id 2632 + i (NA when free)
registry$parents <- integer(0)

catalogue_size <- 2632L

type_id <- function(name) {
  id <- match(name, catalogue_names) - 1L
  todo <- is.na(id) & !is.na(name)
  if (any(todo) && length(registry$names)) {
    id[todo] <- match(name[todo], registry$names) - 1L + catalogue_size
  }
  id
}

type_parent <- function(id) {
  out <- rep(NA_integer_, length(id))
  in_cat <- !is.na(id) & id < catalogue_size
  out[in_cat] <- catalogue_parents[id[in_cat] + 1L]
  in_reg <- !is.na(id) & id >= catalogue_size
  out[in_reg] <- registry$parents[id[in_reg] - catalogue_size + 1L]
  out[!is.na(out) & out < 0L] <- NA_integer_
  out
}

#' The media type catalogue
#'
#' @return A data frame with one row per type: `type` (character), `parent` (character, `NA`
#'   for the root application/octet-stream) and `registered` (logical, `TRUE` for types added
#'   with [register_type()]).
#' @export
media_types <- function() {
  live <- which(!is.na(registry$names))
  names <- c(catalogue_names, registry$names[live])
  parents <- c(catalogue_parents, registry$parents[live])
  all_names <- c(catalogue_names, registry$names)
  parent_names <- rep(NA_character_, length(parents))
  has_parent <- parents >= 0L
  parent_names[has_parent] <- all_names[parents[has_parent] + 1L]
  data.frame(type = names, parent = parent_names,
             registered = c(rep(FALSE, catalogue_size), rep(TRUE, length(live))),
             stringsAsFactors = FALSE)
}

#' Is a type a kind of another?
#'
#' Walks up the type tree: image/svg+xml is a kind of application/xml, which is a kind of
#' text/plain.
#'
#' @param type Character vector of media type names.
#' @param kind A single media type name.
#' @return A logical vector as long as `type`: `TRUE` when the type is `kind` or a descendant of
#'   it, `FALSE` otherwise (also for names the catalogue does not hold), `NA` for `NA`.
#' @export
type_is <- function(type, kind) {
  if (!is.character(type)) stop_arg("type", "a character vector of media type names")
  if (!is.character(kind) || length(kind) != 1L || is.na(kind)) {
    stop_arg("kind", "a single media type name")
  }
  target <- type_id(kind)
  out <- rep(FALSE, length(type))
  out[is.na(type)] <- NA
  if (is.na(target)) return(out)
  id <- type_id(type)
  limit <- catalogue_size + 256L
  for (step in seq_len(limit)) {
    live <- !is.na(id)
    if (!any(live)) break
    hit <- live & id == target
    out[hit] <- TRUE
    id[hit] <- NA_integer_
    id <- type_parent(id)
  }
  out
}
