// Registering and unregistering types from R.
#include <cmath>
#include <cstring>

#include "r/routines.h"

extern "C" SEXP tarvok_register_type(SEXP name, SEXP parent, SEXP offset, SEXP pattern, SEXP mask) {
  TypeId parent_id = tarvok_type_lookup(Rf_translateCharUTF8(STRING_ELT(parent, 0)));
  int32_t has_pattern = 0;
  uint32_t length = 0;
  const uint8_t* pattern_bytes = nullptr;
  const uint8_t* mask_bytes = nullptr;
  if (!Rf_isNull(pattern)) {
    has_pattern = 1;
    R_xlen_t n = XLENGTH(pattern);
    if (n > static_cast<R_xlen_t>(kRegPatternMax)) return Rf_ScalarInteger(NA_INTEGER);
    length = static_cast<uint32_t>(n);
    pattern_bytes = RAW(pattern);
    // A mask of another length is refused rather than read past its end.
    if (!Rf_isNull(mask)) {
      if (XLENGTH(mask) != n) return Rf_ScalarInteger(NA_INTEGER);
      mask_bytes = RAW(mask);
    }
  }
  // The R side checks the range; out-of-range values must still not be undefined behaviour.
  double off = std::trunc(REAL(offset)[0]);
  if (!(off >= 0 && off <= 4294967295.0)) off = 0;
  uint32_t offset32 = static_cast<uint32_t>(off);
  TypeId id = tarvok_reg_add(Rf_translateCharUTF8(STRING_ELT(name, 0)), parent_id, has_pattern,
                             offset32, pattern_bytes, mask_bytes, length);
  return Rf_ScalarInteger(id < 0 ? NA_INTEGER : id);
}

extern "C" SEXP tarvok_unregister_type(SEXP name) {
  TypeId id = tarvok_type_lookup(Rf_translateCharUTF8(STRING_ELT(name, 0)));
  if (id >= tarvok::kCatalogueSize) tarvok_reg_remove(id);
  return R_NilValue;
}

// The registry's slots in use, for rebuilding the R side's view of it: list(slot, name, parent),
// slots counted from 0 and parents as type ids (-1 for none).
extern "C" SEXP tarvok_registry_rows(void) {
  R_xlen_t live = 0;
  for (int32_t s = 0; s < tarvok::kRegistrySlots; s++) live += tarvok_reg[s].in_use ? 1 : 0;
  SEXP slot = PROTECT(Rf_allocVector(INTSXP, live));
  SEXP name = PROTECT(Rf_allocVector(STRSXP, live));
  SEXP parent = PROTECT(Rf_allocVector(INTSXP, live));
  R_xlen_t k = 0;
  for (int32_t s = 0; s < tarvok::kRegistrySlots; s++) {
    const RegisteredType& entry = tarvok_reg[s];
    if (!entry.in_use) continue;
    INTEGER(slot)[k] = s;
    const size_t len = strnlen(entry.name, kRegNameSize);
    SET_STRING_ELT(name, k, Rf_mkCharLenCE(entry.name, static_cast<int>(len), CE_UTF8));
    INTEGER(parent)[k] = entry.parent;
    k++;
  }
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
  SET_VECTOR_ELT(out, 0, slot);
  SET_VECTOR_ELT(out, 1, name);
  SET_VECTOR_ELT(out, 2, parent);
  UNPROTECT(4);
  return out;
}
