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

// Routines, in the order of the routine table
SEXP tarvok_mime_parse(SEXP x);
SEXP tarvok_mime_format(SEXP x);
SEXP tarvok_suffixes(SEXP x);
SEXP tarvok_sniff_raw(SEXP x, SEXP max_bytes, SEXP type, SEXP check_apache_bug, SEXP no_sniff,
                      SEXP context, SEXP extra);
SEXP tarvok_signature_rows(void);
SEXP tarvok_sniff_paths(SEXP paths, SEXP max_bytes, SEXP complete, SEXP type,
                        SEXP check_apache_bug, SEXP no_sniff, SEXP context, SEXP extra,
                        SEXP progress, SEXP threads);
SEXP tarvok_register_type(SEXP name, SEXP parent, SEXP offset, SEXP pattern, SEXP mask);
SEXP tarvok_unregister_type(SEXP name);
SEXP tarvok_check(SEXP x, SEXP max_bytes, SEXP candidate_sets, SEXP accepted_sets,
                  SEXP min_confidence, SEXP extra, SEXP progress, SEXP threads);
SEXP tarvok_probe_count(void);
SEXP tarvok_stream_new(SEXP capacity);
SEXP tarvok_stream_state(SEXP stream);
SEXP tarvok_stream_valid(SEXP stream);
SEXP tarvok_stream_buffer(SEXP stream);
SEXP tarvok_stream_answer(SEXP s, SEXP chunk, SEXP final);
SEXP tarvok_stream_push(SEXP stream, SEXP chunk, SEXP final, SEXP total, SEXP type,
                        SEXP check_apache_bug, SEXP no_sniff, SEXP context, SEXP hold, SEXP extra,
                        SEXP max_bytes);
SEXP tarvok_stream_bytewise(SEXP bytes, SEXP total, SEXP type, SEXP check_apache_bug,
                            SEXP no_sniff, SEXP context, SEXP extra);
SEXP tarvok_registry_rows(void);
SEXP tarvok_test_interrupt(SEXP at);
SEXP tarvok_sniff_only(SEXP x, SEXP max_bytes, SEXP times, SEXP extra);
}

namespace tarvok {
// Scalar arguments read defensively: a value of another type reads as `otherwise` (or false).
double first_double(SEXP x, double otherwise);
bool first_true(SEXP x);
// The options every sniffing routine builds from its type, flag, context and extra arguments;
// the supplied type's text lives as long as `type`.
SniffOptions sniff_options(SEXP type, SEXP check_apache_bug, SEXP no_sniff, SEXP context,
                           SEXP extra);
}  // namespace tarvok

#endif
