# The declared-type check: is the content of one of the accepted types?

confidence_levels <- c(none = 0L, extension = 1L, probable = 2L, definite = 3L)

# Every id the catalogue, the extra types and the registry know, and their names.
known_ids <- function() {
  live <- which(nzchar(registry$names))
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
# exceptions are a saved R object inside gzip, which is not a kind of gzip, and the text formats
# of `extra_text_outside`.
type_sets <- function(types) {
  known <- known_ids()
  accepted <- integer(0)
  for (t in types) accepted <- c(accepted, known$ids[type_is(known$names, t)])
  accepted <- sort(unique(accepted))
  ancestors <- unlist(lapply(type_id(types), type_ancestors), use.names = FALSE)
  candidates <- unique(c(accepted, ancestors))
  rdata <- type_id(c("application/x-rdata", "application/x-rds"))
  if (any(rdata %in% candidates)) candidates <- c(candidates, type_id("application/gzip"))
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

cached_type_sets <- function(types) {
  key <- list(types, registry$names, registry$parents)
  if (!identical(set_cache$key, key)) {
    set_cache$sets <- type_sets(types)
    set_cache$key <- key
  }
  set_cache$sets
}

check_types <- function(types, arg = "types") {
  if (!is.character(types) || length(types) == 0L || anyNA(types)) {
    stop_arg(arg, "a character vector of media type names")
  }
  essence <- tolower(trimws(sub(";.*$", "", types)))
  unknown <- essence[is.na(type_id(essence))]
  if (length(unknown)) {
    stop(sprintf("`%s` holds names the catalogue does not know: %s.", arg,
                 paste0("\"", unique(unknown), "\"", collapse = ", ")), call. = FALSE)
  }
  unique(essence)
}

#' Is the content of one of the accepted types?
#'
#' Checks content against the types it is supposed to have, for example uploads that must be
#' images or office documents. Accepting a type accepts all its descendants:
#' "application/zip" accepts office documents and Java archives, "text/plain" accepts every
#' text format. The answer is that of [sniff_raw()] or [sniff_files()] in the "extended"
#' context with no supplied type, but cheaper: a quick signature-only sniff of the first bytes
#' decides first whether the full sniff (container probes, text classification, charset) can
#' still lead to an accepted type, so content that cannot match costs one short read.
#'
#' @param x A raw vector of bytes, or a character vector of file paths.
#' @param types A character vector of accepted media type names from the catalogue or
#'   registered (see [media_types()]); parameters are dropped and names lower-cased. A name
#'   that is neither is an error.
#' @param min_confidence The least confidence the answer must have, a single string: `"none"`,
#'   `"extension"`, `"probable"` (default) or `"definite"`. With `"definite"` only signature
#'   and probe matches count, so text files are not accepted (their confidence is at most
#'   `"probable"`) unless they start with a byte order mark.
#' @param max_bytes Read at most this many bytes from the start of each file (or of `x`): a
#'   whole number of bytes (default 65536), or `Inf` for all of them. As in [sniff_files()],
#'   files are read further only where the format needs it (the ZIP central directory, the
#'   OLE2 directory).
#' @return A logical vector: one element for a raw vector, one per path for paths, `TRUE`
#'   when the content is of an accepted type with at least `min_confidence`. A path that is `NA`
#'   or names a file that cannot be examined gives `NA`. When the user interrupts a long read,
#'   the elements from that path on are `NA` and the result carries the attribute
#'   `interrupted = TRUE`.
#' @seealso [probe_counts()] for how often the quick check sufficed, [type_is()] for the tree
#'   walk on type names.
#' @examples
#' has_type(charToRaw("%PDF-1.7\n"), "application/pdf")
#' files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
#' data.frame(file = basename(files),
#'            document = has_type(files, c("application/zip", "application/pdf")),
#'            text = has_type(files, "text/plain"))
#' @export
has_type <- function(x, types, min_confidence = "probable", max_bytes = 65536) {
  if (!is.raw(x) && !is.character(x)) {
    stop_arg("x", "a raw vector of bytes or a character vector of file paths")
  }
  types <- check_types(types)
  if (!is.character(min_confidence) || length(min_confidence) != 1L ||
      !min_confidence %in% names(confidence_levels)) {
    stop_arg("min_confidence", paste0("one of ", paste0("\"", names(confidence_levels), "\"",
                                                         collapse = ", ")))
  }
  limit <- check_file_limit(max_bytes)
  sets <- cached_type_sets(types)
  level <- confidence_levels[[min_confidence]]
  if (is.raw(x)) {
    return(.Call(tarvok_check, x, limit, list(sets$candidates), list(sets$accepted), level))
  }
  n <- length(x)
  native <- expand_tilde(as.vector(x))
  parts <- run_in_chunks(n, function(idx) {
    .Call(tarvok_check, native[idx], limit, list(sets$candidates), list(sets$accepted), level)
  }, FALSE, "Checking files")
  check_vector(n, parts)
}

# The logical result from the chunk results; after an interrupt the rest are NA.
check_vector <- function(n, parts) {
  out <- unlist(lapply(parts, as.vector), use.names = FALSE)
  out <- c(out, rep(NA, n - length(out)))
  if (any(vapply(parts, function(p) isTRUE(attr(p, "interrupted")), logical(1)))) {
    warn_interrupted("the elements from the interrupted path on are NA.")
    attr(out, "interrupted") <- TRUE
  }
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
