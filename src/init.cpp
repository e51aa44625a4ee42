// The init routine: empties the registry and registers the .Call routines.
#include <R_ext/Rdynload.h>

#include <cstring>

#include "r/routines.h"

namespace {
// Through void (*)(void), the generic function pointer type, so the cast warns about nothing.
#define ROUTINE(name, n) \
  {#name, reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)(void)>(&name)), n}
// Routines in their fixed order.
const R_CallMethodDef kRoutines[] = {
    ROUTINE(tarvok_mime_parse, 1),
    ROUTINE(tarvok_mime_format, 1),
    ROUTINE(tarvok_suffixes, 1),
    ROUTINE(tarvok_sniff_raw, 2),
    ROUTINE(tarvok_signature_rows, 0),
    ROUTINE(tarvok_sniff_paths, 3),
    ROUTINE(tarvok_register_type, 5),
    ROUTINE(tarvok_unregister_type, 1),
    ROUTINE(tarvok_check, 5),
    ROUTINE(tarvok_probe_count, 0),
    ROUTINE(tarvok_stream_new, 1),
    ROUTINE(tarvok_stream_state, 1),
    ROUTINE(tarvok_stream_valid, 1),
    ROUTINE(tarvok_stream_buffer, 1),
    ROUTINE(tarvok_stream_answer, 3),
    ROUTINE(tarvok_stream_push, 4),
    ROUTINE(tarvok_stream_bytewise, 2),
    ROUTINE(tarvok_registry_rows, 0),
    ROUTINE(tarvok_test_interrupt, 1),
    ROUTINE(tarvok_sniff_only, 3),
    ROUTINE(tarvok_register_types, 6),
    ROUTINE(tarvok_split_header, 1),
    ROUTINE(tarvok_header_fields, 1),
    ROUTINE(tarvok_sniff_url, 7),
    {nullptr, nullptr, 0},
};
#undef ROUTINE
}  // namespace

extern "C" void R_init_tarvok(DllInfo* dll) {
  std::memset(tarvok_reg, 0, sizeof tarvok_reg);
  R_registerRoutines(dll, nullptr, kRoutines, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}
