# The registry as a data frame, so that it can be copied to other R processes (cluster workers,
# daemons) and replayed there in one call.

# Signatures of the registry's slots, kept beside the names and parents of R/catalogue.R so that
# registered_types() can hand back exactly what each type was registered with.
registry$patterns <- list()
registry$masks <- list()
registry$offsets <- numeric(0)

remember_signature <- function(slot, pattern, mask, offset) {
  registry$patterns[slot] <- list(pattern)
  registry$masks[slot] <- list(mask)
  registry$offsets[slot] <- trunc(as.double(offset))
}

#' The types registered in this session
#'
#' Lists every type added with [register_type()] that is still registered, with what it was
#' registered with. The data frame can be passed back to [register_type()], which registers its
#' rows in one call: this is how a registry is copied to the workers of a cluster or to `mirai`
#' daemons, which are separate R processes that start without it (see the examples and
#' `vignette("tarvok")`).
#'
#' @return A data frame with one row per registered type, in the order in which a sniff tries
#'   them (the earliest registered first, so a type registered after a removal may come
#'   earlier), and these columns:
#'   \describe{
#'   \item{`name`}{character: the type's name.}
#'   \item{`parent`}{character: its parent's name, `NA` when the parent name was not known.}
#'   \item{`pattern`}{list of raw vectors: the signature, `NULL` for a type registered without
#'     one.}
#'   \item{`mask`}{list of raw vectors: the mask, `NULL` where none was given.}
#'   \item{`offset`}{numeric: where the signature starts.}
#'   }
#' @seealso [register_type()], [media_types()] for the whole type tree.
#' @examples
#' register_type("application/x-tarvok-sample", "application/octet-stream",
#'               pattern = charToRaw("TVK1"))
#' reg <- registered_types()
#' reg
#'
#' # Replayed into an empty registry, as a fresh R process starts with, sniffs give the same
#' # answers. On cluster workers: parallel::clusterCall(cl, tarvok::register_type, reg)
#' path <- file.path(tempdir(), "sample.tvk")
#' writeBin(c(charToRaw("TVK1"), as.raw(c(0, 1, 2, 255))), path)
#' unregister_type("application/x-tarvok-sample")
#' sniff_type(path)
#' register_type(reg)
#' sniff_type(path)
#' unregister_type("application/x-tarvok-sample")
#' @export
registered_types <- function() {
  slots <- which(!is.na(registry$names))
  parents <- registry$parents[slots]
  parent_names <- rep(NA_character_, length(slots))
  parent_names[parents >= 0L] <- type_name(parents[parents >= 0L])
  out <- data.frame(name = registry$names[slots], parent = parent_names,
                    offset = registry$offsets[slots], stringsAsFactors = FALSE)
  out$pattern <- registry$patterns[slots]
  out$mask <- registry$masks[slots]
  out[c("name", "parent", "pattern", "mask", "offset")]
}

# register_type() with a data frame: every row is checked as by register_type() first, except
# that a row identical to a registration already present is skipped, so replaying the same
# registry twice (for example on every new daemon) does not fill slots. A row whose parent is
# registered by another row goes after it. Then the rows are registered in one step: all of
# them, or none when any is refused.
register_frame <- function(types, arg = "name", call = sys.call(-1)) {
  cols <- c("name", "parent", "pattern", "mask", "offset")
  if (!all(cols %in% names(types)) || !is.character(types$name) ||
      !is.character(types$parent) || !is.list(types$pattern) || !is.list(types$mask) ||
      !is.numeric(types$offset)) {
    stop_arg(arg, paste("a single type name, or a data frame as made by registered_types()",
                        "(columns name, parent, pattern, mask and offset)"), call)
  }
  have <- registered_types()
  skip <- registration_key(types) %in% registration_key(have)
  rows <- which(!skip)
  free <- registry_slots - nrow(have)
  if (length(rows) > free) {
    abort(sprintf(paste("The registry is full: `%s` has %d rows not yet registered and %d",
                        "slots are free (256 can be registered at once)."),
                  arg, length(rows), free), "tarvok_error_registry", call)
  }
  if (!length(rows)) return(invisible(types$name))
  where <- sprintf("%s[%d, ]", arg, rows)
  names <- character(length(rows))
  parents <- character(length(rows))
  for (k in seq_along(rows)) {
    i <- rows[k]
    row <- check_registration(types$name[[i]], types$parent[[i]], types$pattern[[i]],
                              types$offset[[i]], types$mask[[i]], call, where[k])
    names[k] <- row$name
    parents[k] <- row$parent
  }
  if (anyDuplicated(names)) {
    abort(sprintf("`%s` registers \"%s\" twice.", arg, names[anyDuplicated(names)]),
          "tarvok_error_registry", call)
  }
  # Parents among the rows go first, otherwise the frame's order is kept (among siblings the
  # earliest registered wins).
  parent_at <- match(parents, names)
  known <- !is.na(type_id(parents))
  unknown <- which(is.na(parent_at) & !known)
  if (length(unknown)) {
    abort(sprintf("`%s$parent` names no type the catalogue, the registry or the frame knows: \"%s\".",
                  where[unknown[1L]], types$parent[[rows[unknown[1L]]]]),
          "tarvok_error_registry", call)
  }
  order <- integer(0)
  placed <- logical(length(rows))
  for (k in seq_along(rows)) {
    # The chain of parents among the rows not yet placed, placed from the top.
    chain <- integer(0)
    j <- k
    while (!is.na(j) && !placed[j]) {
      if (j %in% chain) {
        abort(sprintf("`%s` holds rows whose parents form a cycle, through \"%s\".", arg,
                      names[j]), "tarvok_error_registry", call)
      }
      chain <- c(chain, j)
      j <- parent_at[j]
    }
    order <- c(order, rev(chain))
    placed[chain] <- TRUE
  }
  parent_rows <- match(parent_at[order], order) - 1L
  ids <- .Call(tarvok_register_types, names[order], parents[order], parent_rows,
               as.double(types$offset[rows][order]), types$pattern[rows][order],
               types$mask[rows][order])
  if (identical(ids, -1L)) abort_registry_held(call)
  if (length(ids) != length(order)) {
    abort(sprintf("`%s` could not be registered; nothing of it was.", arg),
          "tarvok_error_registry", call)
  }
  for (k in seq_along(order)) {
    i <- rows[order[k]]
    remember_registration(ids[k], names[order[k]], type_id(parents[order[k]]),
                          types$pattern[[i]], types$mask[[i]], types$offset[[i]])
  }
  invisible(types$name)
}

# One string per registration, equal when two registrations are the same.
registration_key <- function(types) {
  bytes <- function(x) vapply(x, function(v) if (is.null(v)) "-" else paste(v, collapse = ""), "")
  paste(types$name, types$parent, bytes(types$pattern), bytes(types$mask),
        sprintf("%.0f", trunc(types$offset)), sep = "\r")
}
