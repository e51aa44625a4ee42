#' Register a media type at run time
#'
#' Adds a type of your own to the catalogue for the rest of the session: it is found by name
#' (in [media_types()], [type_is()] and [has_type()]), has a place in the type tree under
#' `parent` and, with a signature, refines a sniff in the "extended" context whose answer is
#' exactly `parent` (not a descendant of it) into the new type, with confidence "definite".
#' Registered signatures are tried after the extra rules (`extra = TRUE`), so `parent` may be
#' one of their answers, such as `"text/x-python"`. A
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
#'   its rows. `unregister_type()`: `NULL`, invisibly.
#'
#'   Errors are of class `tarvok_error_argument` for a malformed argument and
#'   `tarvok_error_registry` (both inherit `tarvok_error`) for a name already taken, an unknown
#'   parent, a full registry, a parent unregistered before its children, or a name to
#'   unregister that is not a registered type (unknown, or one of the built-in types). While a
#'   call reads the registry (its progress callback runs inside it), registering and
#'   unregistering are refused with an error of class `tarvok_error_registry_busy` (which
#'   inherits `tarvok_error_registry`), and the registry stays as it was.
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
  call <- sys.call()
  if (is.data.frame(name)) return(register_frame(name, call = call))
  row <- check_registration(name, parent, pattern, offset, mask, call)
  parent_id <- type_id(row$parent)
  if (is.na(parent_id)) {
    abort(sprintf("`parent` names no type the catalogue or the registry knows: \"%s\".",
                  parent), "tarvok_error_registry", call)
  }
  id <- .Call(tarvok_register_type, row$name, row$parent, as.double(offset), pattern, mask)
  if (identical(id, -1L)) abort_registry_held(call)
  if (is.na(id)) {
    abort("The registry is full: unregister a type first (256 can be registered at once).",
          "tarvok_error_registry", call)
  }
  remember_registration(id, row$name, parent_id, pattern, mask, offset)
  invisible(row$name)
}

# The checks of one registration, shared with the rows of a data frame (`where` then names the
# row in the messages). Returns the name in UTF-8 and the parent as its catalogue name.
check_registration <- function(name, parent, pattern, offset, mask, call, where = "") {
  arg <- function(a) if (nzchar(where)) sprintf("%s$%s", where, a) else a
  if (!is.character(name) || length(name) != 1L || is.na(name) || !nzchar(name) ||
      !validEnc(name)) {
    stop_arg(arg("name"), "a single media type name", call)
  }
  name <- enc2utf8(name)
  if (nchar(name, type = "bytes") >= 128L) {
    stop_arg(arg("name"), "a media type name of at most 127 bytes in UTF-8", call)
  }
  rec <- .Call(tarvok_mime_parse, name)[[1L]]
  if (is.null(rec) || !identical(paste0(rec$type, "/", rec$subtype), name)) {
    stop_arg(arg("name"), paste0("a media type name in lower case, \"type/subtype\" without ",
                                 "parameters, not \"", name, "\""), call)
  }
  if (!is.character(parent) || length(parent) != 1L || is.na(parent)) {
    stop_arg(arg("parent"), "a single media type name", call)
  }
  if (!is.null(pattern) && (!is.raw(pattern) || length(pattern) > 64L)) {
    stop_arg(arg("pattern"), "NULL or a raw vector of at most 64 bytes", call)
  }
  if (!is.numeric(offset) || length(offset) != 1L || is.na(offset) || offset < 0 ||
      offset >= 2^32) {
    stop_arg(arg("offset"), "a single number of bytes from 0 to 2^32 - 1", call)
  }
  if (!is.null(mask) && (is.null(pattern) || !is.raw(mask) || length(mask) != length(pattern))) {
    stop_arg(arg("mask"), "NULL or a raw vector as long as `pattern`", call)
  }
  if (!is.na(type_id(name))) {
    registered <- type_id(name) >= catalogue_size && type_id(name) < extra_first
    what <- if (registered) "already registered" else "the catalogue holds"
    abort(sprintf("`%s` names a type %s: \"%s\".", arg("name"), what, name),
          "tarvok_error_registry", call)
  }
  list(name = name, parent = if (validEnc(parent)) normalize_type(parent) else "")
}

abort_registry_held <- function(call) {
  abort(paste("The registry cannot change while a call reads it (from its progress callback):",
              "register or unregister types before or after the call."),
        c("tarvok_error_registry_busy", "tarvok_error_registry"), call)
}

# The R side's copy of one slot, after the compiled registry took it.
remember_registration <- function(id, name, parent_id, pattern, mask, offset) {
  slot <- id - catalogue_size + 1L
  if (length(registry$names) < slot) {
    registry$names[seq(length(registry$names) + 1L, slot)] <- NA_character_
    registry$parents[seq(length(registry$parents) + 1L, slot)] <- -1L
  }
  registry$names[slot] <- name
  registry$parents[slot] <- parent_id
  remember_signature(slot, pattern, mask, offset)
}

#' @rdname register_type
#' @export
unregister_type <- function(name) {
  call <- sys.call()
  if (!is.character(name) || length(name) != 1L || is.na(name)) {
    stop_arg("name", "a single type name", call)
  }
  id <- if (validEnc(name)) type_id(enc2utf8(name)) else NA_integer_
  if (is.na(id) || id < catalogue_size || id >= extra_first) {
    what <- if (is.na(id)) "no type the catalogue or the registry knows" else "a built-in type"
    abort(sprintf("`name` names %s, so there is nothing to unregister: \"%s\".", what, name),
          "tarvok_error_registry", call)
  }
  children <- which(registry$parents == id)
  if (length(children)) {
    abort(sprintf("`name` is the parent of registered types; unregister them first: %s.",
                  paste0("\"", registry$names[children], "\"", collapse = ", ")),
          "tarvok_error_registry", call)
  }
  status <- .Call(tarvok_unregister_type, registry$names[id - catalogue_size + 1L])
  if (identical(status, -1L)) abort_registry_held(call)
  registry$names[id - catalogue_size + 1L] <- NA_character_
  registry$parents[id - catalogue_size + 1L] <- -1L
  invisible(NULL)
}
