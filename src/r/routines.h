// Every .Call routine of the package and the converters from result codes to R strings.
// The only headers that include R's live under src/r/.
#ifndef TARVOK_R_ROUTINES_H
#define TARVOK_R_ROUTINES_H
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "tarvok.h"

extern "C" {
// Converters
SEXP tarvok_type_charsxp(TypeId id);
SEXP tarvok_confidence_charsxp(int32_t confidence);
SEXP tarvok_charset_charsxp(const SniffResult* result);
SEXP tarvok_charset_from_charsxp(const SniffResult* result);
SEXP tarvok_newline_charsxp(int32_t newline);

// Routines, in the order of the routine table. `options` is the options record of R's
// sniff_options(), read by call_options().
SEXP tarvok_mime_parse(SEXP x);
SEXP tarvok_mime_format(SEXP x);
SEXP tarvok_suffixes(SEXP x);
SEXP tarvok_sniff_raw(SEXP x, SEXP options);
SEXP tarvok_signature_rows(void);
SEXP tarvok_sniff_paths(SEXP paths, SEXP options, SEXP progress);
SEXP tarvok_register_type(SEXP name, SEXP parent, SEXP offset, SEXP pattern, SEXP mask);
SEXP tarvok_unregister_type(SEXP name);
SEXP tarvok_check(SEXP x, SEXP candidate_sets, SEXP accepted_sets, SEXP options, SEXP progress);
SEXP tarvok_probe_count(void);
SEXP tarvok_stream_new(SEXP capacity);
SEXP tarvok_stream_state(SEXP stream);
SEXP tarvok_stream_valid(SEXP stream);
SEXP tarvok_stream_buffer(SEXP stream);
SEXP tarvok_stream_answer(SEXP s, SEXP chunk, SEXP final);
SEXP tarvok_stream_push(SEXP stream, SEXP chunk, SEXP final, SEXP options);
SEXP tarvok_stream_bytewise(SEXP bytes, SEXP options);
SEXP tarvok_registry_rows(void);
SEXP tarvok_register_types(SEXP names, SEXP parents, SEXP parent_rows, SEXP offsets,
                           SEXP patterns, SEXP masks);
SEXP tarvok_test_interrupt(SEXP at);
SEXP tarvok_sniff_only(SEXP x, SEXP options, SEXP times);
SEXP tarvok_split_header(SEXP x);
SEXP tarvok_header_fields(SEXP headers);
SEXP tarvok_sniff_url(SEXP head, SEXP total, SEXP ended, SEXP held, SEXP options,
                      SEXP complete, SEXP last);
}

namespace tarvok {
// Scalar arguments read defensively: a value of another type reads as `otherwise` (or false).
double first_double(SEXP x, double otherwise);
bool first_true(SEXP x);

// What the options record of R's sniff_options() carries: the sniff's options and those of the
// routines around it. Each routine reads the fields it needs and ignores the rest.
struct CallOptions {
  SniffOptions sniff;      // the supplied type's text lives as long as the record
  uint64_t max_bytes;      // bytes read or sniffed from the start at most; 0 for no limit
  int32_t complete;        // check whether files are complete
  int32_t threads;         // threads reading files, 1 to kMaxBatchThreads
  int32_t min_confidence;  // the least confidence has_type() accepts
  uint64_t total;          // a stream's declared length; 0 when unknown
  SEXP hold;               // a stream's held-back type names (a character vector), or NULL
};

// The defaults of every field: those of tarvok::default_options() for the sniff, no byte limit,
// no completeness check, one thread, any confidence, no declared total, nothing held.
CallOptions default_call_options();
// The record read field by field into `out`, from the defaults: a field left out (or NULL) keeps
// its default. Answers R_NilValue when it was read. A record it cannot read (not a named list, a
// name that is no option or given twice, a value not of its field's kind or range) is refused:
// the answer is then a condition object of class "tarvok_error_options" naming the field, which
// the routine returns in place of its result and R signals. Never raises an error itself.
SEXP call_options(SEXP record, CallOptions* out);
}  // namespace tarvok

#endif
