#' Register a media type at run time
#'
#' Adds a type of your own to the catalogue for the rest of the session: it is found by name
#' (in [media_types()], [type_is()] and [has_type()]), has a place in the type tree under
#' `parent` and, with a signature, refines a sniff in the "extended" context whose answer is
#' exactly `parent` (not a descendant of it) into the new type, with confidence "definite". A
#' registered type can in turn be the parent of another, up to eight generations deep; among
#' registered siblings whose signatures match, the earliest registered wins.
#'
#' A name the catalogue holds, or one already registered, cannot be registered: each name means
#' one type. Up to 256 types can be registered at once. A registered type that is the parent of
#' other registered types cannot be unregistered before them.
#'
#' @param name The new type's name: a single media type name in lower case, `"type/subtype"`
#'   without parameters, of at most 127 bytes in UTF-8; or a data frame made by
#'   [registered_types()], whose rows are registered in one call (rows already registered alike
#'   are skipped), the other arguments then unused.
#' @param parent The name of its parent type, from the catalogue or registered (aliases and
#'   letter case are read as by [type_is()]): the type a sniff must answer for the signature to
#'   be tried, for example `"application/octet-stream"` for binary data nothing else
#'   recognises, `"text/plain"` for a text format or `"application/zip"` for a ZIP-based
#'   format.
#' @param pattern `NULL` (default: the type is found by name but refines no sniff) or a raw
#'   vector of at most 64 bytes that the content must hold at `offset`. An empty raw vector
#'   matches any content.
#' @param offset Where the pattern starts, in bytes from the start of the content: a single
#'   number from 0 (default) to 2^32 - 1; fractions are dropped.
#' @param mask `NULL` (default: compare every bit) or a raw vector as long as `pattern`, ANDed
#'   with the content's bytes before they are compared (`as.raw(0xDF)` ignores the case of an
#'   ASCII letter).
#' @return `register_type()`: the new type's name, invisibly; with a data frame, the names of
#'   its rows. `unregister_type()`: `NULL`, invisibly; unregistering a name that is not
#'   registered does nothing.
#'
#'   Errors are of class `tarvok_error_argument` for a malformed argument and
#'   `tarvok_error_registry` (both inherit `tarvok_error`) for a name already taken, an unknown
#'   parent, a full registry, or a parent unregistered before its children.
#' @seealso [media_types()] lists the registered types in its last rows;
#'   [registered_types()] lists them with their signatures.
#' @examples
#' # A binary format that nothing else recognises: its first four bytes are "TVK1"
#' path <- file.path(tempdir(), "sample.tvk")
#' writeBin(c(charToRaw("TVK1"), as.raw(c(0, 1, 2, 255))), path)
#' sniff_files(path)$type
#' register_type("application/x-tarvok-sample", "application/octet-stream",
#'               pattern = charToRaw("TVK1"))
#' sniff_files(path)[, c("type", "confidence")]
#' type_is("application/x-tarvok-sample", "application/octet-stream")
#' unregister_type("application/x-tarvok-sample")
#' sniff_files(path)$type
#'
#' # A CSV dialect: text starting with "id,", matched without regard to case
#' register_type("text/x-id-table", "text/plain", pattern = charToRaw("ID,"),
#'               mask = as.raw(c(0xDF, 0xDF, 0xFF)))
#' sniff_files(system.file("extdata", "table.csv", package = "tarvok"))$type
#' unregister_type("text/x-id-table")
#' @export
register_type <- function(name, parent, pattern = NULL, offset = 0, mask = NULL) {
  if (is.data.frame(name)) return(register_frame(name))
  call <- sys.call()
  if (!is.character(name) || length(name) != 1L || is.na(name) || !nzchar(name) ||
      !validEnc(name)) {
    stop_arg("name", "a single media type name", call)
  }
  name <- enc2utf8(name)
  if (nchar(name, type = "bytes") >= 128L) {
    stop_arg("name", "a media type name of at most 127 bytes in UTF-8", call)
  }
  rec <- .Call(tarvok_mime_parse, name)[[1L]]
  if (is.null(rec) || !identical(paste0(rec$type, "/", rec$subtype), name)) {
    stop_arg("name", paste0("a media type name in lower case, \"type/subtype\" without ",
                            "parameters, not \"", name, "\""), call)
  }
  if (!is.character(parent) || length(parent) != 1L || is.na(parent)) {
    stop_arg("parent", "a single media type name", call)
  }
  if (!is.null(pattern) && (!is.raw(pattern) || length(pattern) > 64L)) {
    stop_arg("pattern", "NULL or a raw vector of at most 64 bytes", call)
  }
  if (!is.numeric(offset) || length(offset) != 1L || is.na(offset) || offset < 0 ||
      offset >= 2^32) {
    stop_arg("offset", "a single number of bytes from 0 to 2^32 - 1", call)
  }
  if (!is.null(mask) && (is.null(pattern) || !is.raw(mask) || length(mask) != length(pattern))) {
    stop_arg("mask", "NULL or a raw vector as long as `pattern`", call)
  }
  if (!is.na(type_id(name))) {
    registered <- type_id(name) >= catalogue_size && type_id(name) < extra_first
    what <- if (registered) "already registered" else "the catalogue holds"
    abort(sprintf("`name` names a type %s: \"%s\".", what, name), "tarvok_error_registry", call)
  }
  parent_name <- if (validEnc(parent)) normalize_type(parent) else ""
  parent_id <- type_id(parent_name)
  if (is.na(parent_id)) {
    abort(sprintf("`parent` names no type the catalogue or the registry knows: \"%s\".",
                  parent), "tarvok_error_registry", call)
  }
  id <- .Call(tarvok_register_type, name, parent_name, as.double(offset), pattern, mask)
  if (is.na(id)) {
    abort("The registry is full: unregister a type first (256 can be registered at once).",
          "tarvok_error_registry", call)
  }
  slot <- id - catalogue_size + 1L
  if (length(registry$names) < slot) {
    registry$names[seq(length(registry$names) + 1L, slot)] <- NA_character_
    registry$parents[seq(length(registry$parents) + 1L, slot)] <- -1L
  }
  registry$names[slot] <- name
  registry$parents[slot] <- parent_id
  remember_signature(slot, pattern, mask, offset)
  invisible(name)
}

#' @rdname register_type
#' @export
unregister_type <- function(name) {
  call <- sys.call()
  if (!is.character(name) || length(name) != 1L || is.na(name)) {
    stop_arg("name", "a single type name", call)
  }
  id <- if (validEnc(name)) type_id(enc2utf8(name)) else NA_integer_
  if (is.na(id) || id < catalogue_size || id >= extra_first) return(invisible(NULL))
  children <- which(registry$parents == id)
  if (length(children)) {
    abort(sprintf("`name` is the parent of registered types; unregister them first: %s.",
                  paste0("\"", registry$names[children], "\"", collapse = ", ")),
          "tarvok_error_registry", call)
  }
  .Call(tarvok_unregister_type, registry$names[id - catalogue_size + 1L])
  registry$names[id - catalogue_size + 1L] <- NA_character_
  registry$parents[id - catalogue_size + 1L] <- -1L
  invisible(NULL)
}
