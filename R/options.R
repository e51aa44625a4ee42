# The options record: the one value every sniffing routine takes from R. It is a named list,
# built once per call (once per stream object), whose fields the C converter
# (src/r/sniff_options.cpp, call_options()) reads by name; a field left out takes the core's
# default, and a record it cannot read is refused (stop_refused()). Fields, with those defaults:
#
#   type              NULL (none) or the supplied type's essence, lower case
#   max_bytes         bytes looked at from the start at most, a double; 0 for no limit (Inf in R)
#   context           the context code of `context_codes`, 0L ("extended")
#   no_sniff          FALSE
#   check_apache_bug  FALSE
#   extra             TRUE: the extra rules run in the "extended" context
#   complete          FALSE: whether files are checked for completeness
#   threads           1L: threads reading files
#   min_confidence    0L: the least confidence has_type() accepts
#   total             0 (unknown): a stream's declared length
#   hold              character(): type names a stream holds back until its end
#
# Adding an option: its argument and documentation in the functions that take it, a field here
# and its check, its field in CallOptions (src/r/routines.h) and its row, a name and a reader, in
# the field table of src/r/sniff_options.cpp (a flag takes the shared flag reader).

# Checks the options the sniffing functions share and returns the record. `call` is the call of
# the exported function, named by the errors. The common values pass with a few primitive tests
# (sniff_raw() on a small buffer is a hot path); anything else goes through the checks that name
# the argument.
sniff_options <- function(type = NULL, max_bytes = Inf, context = "extended", no_sniff = FALSE,
                          check_apache_bug = FALSE, extra = TRUE, call = sys.call(-1)) {
  if (!is.null(type)) type <- check_type(type, call = call)
  limit <- if (is.double(max_bytes) && length(max_bytes) == 1L && !is.na(max_bytes) &&
               max_bytes == Inf) 0 else check_max_bytes(max_bytes, call = call)
  ctx <- if (is.character(context) && length(context) == 1L && !is.na(context) &&
             context == "extended") 0L else check_context(context, call = call)
  if (!flags_ok(no_sniff, check_apache_bug, extra)) {
    check_flag(no_sniff, "no_sniff", call)
    check_flag(check_apache_bug, "check_apache_bug", call)
    check_flag(extra, "extra", call)
  }
  list(type = type, max_bytes = limit, context = ctx, no_sniff = no_sniff,
       check_apache_bug = check_apache_bug, extra = extra)
}

# The options of the functions that read files by path, added to a record.
file_options <- function(options, complete = FALSE, threads = 1L, call = sys.call(-1)) {
  if (!isFALSE(complete)) check_flag(complete, "complete", call)
  options$complete <- complete
  options$threads <- if (identical(threads, 1L)) 1L else check_threads(threads, call = call)
  options
}
