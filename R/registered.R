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

# register_type() with a data frame: each row registered as by register_type(), except that a row
# identical to a registration already present is skipped, so replaying the same registry twice
# (for example on every new daemon) does not fill slots. A row whose parent is registered by a
# later row waits for it.
register_frame <- function(types, arg = "name") {
  cols <- c("name", "parent", "pattern", "mask", "offset")
  if (!all(cols %in% names(types)) || !is.character(types$name) ||
      !is.character(types$parent) || !is.list(types$pattern) || !is.list(types$mask) ||
      !is.numeric(types$offset)) {
    stop_arg(arg, paste("a single type name, or a data frame as made by registered_types()",
                        "(columns name, parent, pattern, mask and offset)"))
  }
  pending <- seq_len(nrow(types))
  while (length(pending)) {
    waits <- vapply(pending, function(i) {
      types$parent[i] %in% types$name[pending[pending > i]]
    }, logical(1))
    if (all(waits)) waits[1L] <- FALSE  # a cycle of parents: its first row goes ahead
    for (i in pending[!waits]) {
      row <- list(name = types$name[[i]], parent = types$parent[[i]],
                  pattern = types$pattern[[i]], mask = types$mask[[i]],
                  offset = types$offset[[i]])
      if (is.na(existing_registration(row))) {
        parent <- if (is.na(row$parent)) "" else row$parent
        register_type(row$name, parent, pattern = row$pattern, offset = row$offset,
                      mask = row$mask)
      }
    }
    pending <- pending[waits]
  }
  invisible(types$name)
}

existing_registration <- function(row) {
  slots <- which(!is.na(registry$names))
  have <- registered_types()
  same <- have$name == row$name & (have$parent %in% row$parent) & have$offset == row$offset
  for (k in which(same)) {
    if (identical(have$pattern[[k]], row$pattern) && identical(have$mask[[k]], row$mask)) {
      return(as.integer(catalogue_size + slots[k] - 1L))
    }
  }
  NA_integer_
}
