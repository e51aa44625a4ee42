# The declared-type check: is the content of one of the accepted types?

confidence_levels <- c(none = 0L, extension = 1L, probable = 2L, definite = 3L)

# Every id the catalogue, the extra types and the registry know, and their names.
known_ids <- function() {
  live <- which(!is.na(registry$names))
  list(ids = c(seq_len(catalogue_size) - 1L, extra_first + seq_along(extra_type_names) - 1L,
               catalogue_size + live - 1L),
       names = c(catalogue_names, extra_type_names, registry$names[live]))
}

type_ancestors <- function(id) {
  out <- integer(0)
  for (step in seq_len(type_id_limit())) {
    id <- type_parent(id)
    if (is.na(id) || id %in% out) break
    out <- c(out, id)
  }
  out
}

# The two sets of the check, as sorted id vectors.
#
# Accepted: every accepted type with all its descendants.
# Candidates: every quick answer (signatures only, before probes and the text classifier) that
# the full answer could grow from. A probe or the classifier only ever replaces a type by one of
# its descendants, and a registered type refines its parent, so the quick answer of an accepted
# file is the accepted type itself, one of its descendants or one of its ancestors (for example
# application/zip for an office document, text/plain and application/xml for text formats,
# application/octet-stream for what the extension signatures and container probes find). The
# exceptions are a saved R object inside gzip, which is not a kind of gzip, the pairs of
# `extra_kinds` and the text formats of `extra_text_outside`.
#
# With `exact`, only the accepted types themselves are accepted; the types of `exclude` and their
# descendants never are.
type_sets <- function(types, exclude = character(), exact = FALSE) {
  known <- known_ids()
  target <- type_id(types)
  # Accepted: every known id with an accepted type on its way up the tree (itself included).
  hit <- kind_of_any(known$ids, target, exact) &
    !kind_of_any(known$ids, type_id(exclude), FALSE)
  accepted <- sort(unique(known$ids[hit]))
  ancestors <- unlist(lapply(target, type_ancestors), use.names = FALSE)
  candidates <- unique(c(accepted, ancestors))
  rdata <- type_id(c("application/x-rdata", "application/x-rds"))
  if (any(rdata %in% candidates)) candidates <- c(candidates, type_id("application/gzip"))
  # The extra rules name a few types inside published types that are not their ancestors.
  for (kind in extra_kinds) {
    if (type_id(kind[1]) %in% accepted) candidates <- c(candidates, type_id(kind[2]))
  }
  # The extra rules may name text by a few text formats filed outside text/plain (XBM, DTDs):
  # their quick answer is then any text type.
  if (any(type_id(extra_text_outside) %in% accepted)) {
    candidates <- c(candidates, known$ids[type_is(known$names, "text/plain")])
  }
  list(candidates = sort(unique(as.integer(candidates))), accepted = as.integer(accepted))
}

# The sets of the last call, reused while the types and the registry stay the same, so that a
# loop over many inputs does not rebuild them each time.
set_cache <- new.env(parent = emptyenv())

cached_type_sets <- function(types, exclude = character(), exact = FALSE) {
  key <- list(types, exclude, exact, registry$names, registry$parents)
  if (!identical(set_cache$key, key)) {
    set_cache$sets <- type_sets(types, exclude, exact)
    set_cache$key <- key
  }
  set_cache$sets
}

# The accepted names as the catalogue writes them (see normalize_type()); a wildcard ("image/*",
# "*/*") stands for every known name it covers. A name that is neither known nor covers any is an
# error naming the argument.
check_types <- function(types, arg = "types", call = sys.call(-1)) {
  if (!is.character(types) || length(types) == 0L || anyNA(types)) {
    stop_arg(arg, "a character vector of media type names", call)
  }
  if (!all(validEnc(types))) stop_arg(arg, "media type names that are valid text", call)
  essence <- normalize_type(types)
  wild <- grepl("/\\*$", essence)
  known <- NULL
  out <- essence[!wild]
  unknown <- out[is.na(type_id(out))]
  for (w in essence[wild]) {
    if (is.null(known)) known <- known_ids()$names
    top <- sub("/\\*$", "", w)
    covered <- if (top == "*") known else known[startsWith(known, paste0(top, "/"))]
    if (!length(covered)) unknown <- c(unknown, w)
    out <- c(out, covered)
  }
  if (length(unknown)) {
    abort(sprintf("`%s` holds names the catalogue does not know: %s.", arg,
                  paste0("\"", unique(unknown), "\"", collapse = ", ")),
          c("tarvok_error_unknown_type", "tarvok_error_argument"), call)
  }
  unique(out)
}

#' Is the content of one of the accepted types?
#'
#' Checks content against the types it is supposed to have, for example uploads that must be
#' images or office documents. Accepting a type accepts all its descendants:
#' "application/zip" accepts office documents and Java archives, "text/plain" accepts every
#' text format, HTML and SVG among them, and a word processing document accepts its
#' macro-enabled form. In an upload check that is a hole: refuse such branches with `exclude`,
#' or accept the named types alone with `exact = TRUE` (see the examples). The answer is that of [sniff_raw()] or [sniff_files()] in the "extended"
#' context with no supplied type, but cheaper: a quick signature-only sniff of the first bytes
#' decides first whether the full sniff (container probes, text classification, charset) can
#' still lead to an accepted type, so content that cannot match costs one short read.
#'
#' @param x A raw vector, a list of raw vectors (such as a `blob`), or a character vector of
#'   file paths.
#' @param types A character vector of accepted media type names from the catalogue or
#'   registered (see [media_types()]); parameters are dropped, names lower-cased and the common
#'   aliases of [type_aliases()] read as the catalogue's names. A wildcard accepts every type
#'   under a top-level type (`"image/*"`) or every type (`"*/*"`). A name that is none of these
#'   is an error.
#' @param exclude A character vector of media type names (read as `types` is, wildcards
#'   allowed) whose types and descendants are refused even where `types` accepts them. Default:
#'   none.
#' @param exact `FALSE` (default) to accept the descendants of `types` too, `TRUE` to accept
#'   exactly the named types (a wildcard still stands for every type it covers).
#' @param min_confidence The least confidence the answer must have, a single string: `"none"`,
#'   `"extension"`, `"probable"` (default) or `"definite"`. With `"definite"` only signature
#'   and probe matches count, so text files are not accepted (their confidence is at most
#'   `"probable"`) unless they start with a byte order mark.
#' @param max_bytes Read at most this many bytes from the start of each file: a whole number
#'   of bytes (default 65536, as in [sniff_files()]), or `Inf` for no limit (files are then
#'   read only as far as more bytes could change the answer). As in
#'   [sniff_files()], files are read further only where the format needs it (the ZIP central
#'   directory, the OLE2 directory). Bytes in memory are looked at whole unless `max_bytes` is
#'   given, as [sniff_raw()] does: they are read already, and a limit there would hide such a
#'   directory instead of saving a read.
#' @param ... Must be empty: every argument after `types` is given by name
#'   (`max_bytes = 4096`, not `4096`); an unnamed one is an error.
#' @inheritParams sniff_raw
#' @inheritParams sniff_files
#' @param threads How many threads read the files of a character `x`, as in [sniff_files()]:
#'   a positive whole number, by default the option `tarvok.threads` or 1 (at most 2 under R CMD
#'   check). Answers do not depend on it. Threads help on a cold cache, a network file system
#'   or many small files; on a warm cache with few cores they help little, since the work per
#'   file is already close to that of opening and reading it. Raw vectors are checked on one
#'   thread.
#' @return A logical vector with the names of `x`: one element for a raw vector, one per
#'   element or path otherwise, `TRUE` when the content is of an accepted type with at least
#'   `min_confidence`. A file that cannot be examined (missing, unreadable) is not of any
#'   accepted type: it gives `FALSE`, so `if (has_type(upload, "application/pdf"))` needs no
#'   test for `NA`, and the reason is in the attribute `error` (a character vector, `NA` for
#'   the inputs examined; present only when some input could not be). A `NULL` element or a
#'   path that is `NA` gives `NA`. When the user interrupts the call, the condition described in
#'   [sniff_files()] is signalled; its `result` is the logical vector with `NA` from the first
#'   path not examined.
#' @seealso [probe_counts()] for how often the quick check sufficed, [type_is()] for the tree
#'   walk on type names.
#' @examples
#' has_type(charToRaw("%PDF-1.7\n"), "application/pdf")
#' files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
#' data.frame(file = basename(files),
#'            document = has_type(files, c("application/zip", "application/pdf")),
#'            text = has_type(files, "text/plain"))
#'
#' # An upload check: text, but no markup a browser would render
#' has_type(charToRaw("<svg xmlns='http://www.w3.org/2000/svg'/>"), "text/plain",
#'          exclude = c("text/html", "application/xml"))
#' # Office documents, but not their macro-enabled kinds
#' docx <- "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
#' has_type(files, docx, exclude = "application/vnd.ms-word.document.macroenabled.12")
#'
#' # A file that cannot be read is not a PDF; the reason is kept
#' ok <- has_type(tempfile(), "application/pdf")
#' ok
#' attr(ok, "error")
#' # Plain text only, not every text format
#' has_type(charToRaw("<html><body>hi</body></html>"), "text/plain", exact = TRUE)
#' @export
has_type <- function(x, types, ..., max_bytes = 65536, exclude = character(), exact = FALSE,
                     min_confidence = "probable", extra = TRUE, progress = NULL,
                     threads = getOption("tarvok.threads", 1L)) {
  if (...length()) check_dots_empty(..., after = "types")
  paths <- is.character(x)
  if (!paths && !is.raw(x) && !(is.list(x) && !is.data.frame(x))) {
    stop_arg("x", "a raw vector, a list of raw vectors or a character vector of file paths",
             sys.call())
  }
  types <- check_types(types)
  exclude <- if (length(exclude)) check_types(exclude, "exclude") else character()
  exact <- check_flag(exact, "exact")
  if (!is.character(min_confidence) || length(min_confidence) != 1L ||
      !min_confidence %in% names(confidence_levels)) {
    stop_arg("min_confidence", paste0("one of ", paste0("\"", names(confidence_levels), "\"",
                                                         collapse = ", ")), sys.call())
  }
  call <- sys.call()
  if (!paths && missing(max_bytes)) max_bytes <- Inf
  options <- sniff_options(max_bytes = max_bytes, extra = extra, call = call)
  options <- file_options(options, threads = threads, call = call)
  options$min_confidence <- confidence_levels[[min_confidence]]
  progress <- check_progress(progress)
  sets <- cached_type_sets(types, exclude, exact)
  n <- length(x)
  bar <- if (paths) progress_callback(progress, n, "Checking files", environment())
  out <- .Call(tarvok_check, x, list(sets$candidates), list(sets$accepted), options, bar)
  if (!is.logical(out)) {
    if (is.double(out)) stop_arg(sprintf("x[[%.0f]]", out), "a raw vector or NULL", sys.call())
    stop_refused(out, sys.call())
  }
  if (!is.raw(x)) names(out) <- names(x)
  if (!is.null(attr(out, "interrupted"))) signal_interrupted(out, n, sys.call())
  out
}

#' Work counters of the declared-type check
#'
#' Shows how much work [has_type()] saved: each input is first looked up by a quick
#' signature-only pre-filter, and only those whose quick answer could still lead to an accepted
#' type go on to the full sniff.
#'
#' @return A named numeric vector of two counts since the package was loaded:
#'   `prefilter_lookups`, the type sets the pre-filter looked at (one per input, since
#'   [has_type()] hands it one set; directories and devices skip it), and `full_checks`, the
#'   inputs judged by the full sniff.
#' @examples
#' before <- probe_counts()
#' files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
#' has_type(files, "image/png")
#' probe_counts() - before
#' @export
probe_counts <- function() {
  counts <- .Call(tarvok_probe_count)
  names(counts) <- c("prefilter_lookups", "full_checks")
  counts
}
