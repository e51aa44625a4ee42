#' Register a media type at run time
#'
#' A registered type joins the catalogue: it is found by name, has a place in the type tree and,
#' with a signature, refines a sniff whose answer is exactly its parent.
#'
#' @param name The new type's name (fewer than 128 bytes).
#' @param parent The name of its parent type.
#' @param pattern `NULL` or a raw vector of at most 64 bytes that must appear at `offset`.
#' @param offset Where the pattern starts, in bytes from the start of the content (default 0).
#' @param mask `NULL` or a raw vector as long as `pattern`, ANDed with the content before
#'   comparing.
#' @return The new type's id (an integer), invisibly; `NA` when registration failed (all 256
#'   slots in use).
#' @export
register_type <- function(name, parent, pattern = NULL, offset = 0, mask = NULL) {
  if (!is.character(name) || length(name) != 1L || is.na(name) || !nzchar(name) ||
      nchar(name, type = "bytes") >= 128L) {
    stop_arg("name", "a single non-empty type name shorter than 128 bytes")
  }
  if (!is.character(parent) || length(parent) != 1L || is.na(parent)) {
    stop_arg("parent", "a single media type name")
  }
  if (!is.null(pattern) && (!is.raw(pattern) || length(pattern) > 64L)) {
    stop_arg("pattern", "NULL or a raw vector of at most 64 bytes")
  }
  if (!is.numeric(offset) || length(offset) != 1L || is.na(offset) || offset < 0 ||
      offset >= 2^32) {
    stop_arg("offset", "a single number of bytes from 0 to 2^32 - 1")
  }
  if (!is.null(mask) && (is.null(pattern) || !is.raw(mask) || length(mask) != length(pattern))) {
    stop_arg("mask", "NULL or a raw vector as long as `pattern`")
  }
  id <- .Call(tarvok_register_type, name, parent, as.double(offset), pattern, mask)
  if (!is.na(id)) {
    slot <- id - catalogue_size + 1L
    parent_id <- type_id(parent)
    if (length(registry$names) < slot) {
      registry$names[seq(length(registry$names) + 1L, slot)] <- NA_character_
      registry$parents[seq(length(registry$parents) + 1L, slot)] <- -1L
    }
    registry$names[slot] <- name
    registry$parents[slot] <- if (is.na(parent_id)) -1L else parent_id
  }
  invisible(id)
}

#' @rdname register_type
#' @export
unregister_type <- function(name) {
  if (!is.character(name) || length(name) != 1L || is.na(name)) {
    stop_arg("name", "a single type name")
  }
  id <- type_id(name)
  .Call(tarvok_unregister_type, name)
  if (!is.na(id) && id >= catalogue_size) {
    registry$names[id - catalogue_size + 1L] <- NA_character_
    registry$parents[id - catalogue_size + 1L] <- -1L
  }
  invisible(NULL)
}
