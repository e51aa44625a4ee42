// Registering and unregistering types from R.
#include <cmath>
#include <cstring>

#include <vector>

#include "catalogue/registry.h"
#include "r/routines.h"

namespace {
// What the registration routines answer besides ids: the R side turns each into its error.
constexpr int kRegistryHeld = -1;
constexpr int kRegistryFull = -2;
constexpr int kRegistryInvalid = -3;
}  // namespace

extern "C" SEXP tarvok_register_type(SEXP name, SEXP parent, SEXP offset, SEXP pattern, SEXP mask) {
  // A call reading the registry (a progress callback runs inside one) must see it unchanged.
  if (tarvok::registry_held()) return Rf_ScalarInteger(kRegistryHeld);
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

// 1 removed, 0 not a registered type, -1 refused while a call reads the registry.
extern "C" SEXP tarvok_unregister_type(SEXP name) {
  TypeId id = tarvok_type_lookup(Rf_translateCharUTF8(STRING_ELT(name, 0)));
  return Rf_ScalarInteger(tarvok_reg_remove(id));
}

// A checked data frame of registrations in one step: names, parent names (ignored where
// parent_rows, counted from 0, names an earlier row), offsets, and lists of patterns and masks
// (NULL for none). Answers the new ids, or one of the codes above when nothing was registered.
extern "C" SEXP tarvok_register_types(SEXP names, SEXP parents, SEXP parent_rows, SEXP offsets,
                                      SEXP patterns, SEXP masks) {
  const R_xlen_t n = XLENGTH(names);
  if (XLENGTH(parents) != n || XLENGTH(parent_rows) != n || XLENGTH(offsets) != n ||
      XLENGTH(patterns) != n || XLENGTH(masks) != n || n > tarvok::kRegistrySlots) {
    return Rf_ScalarInteger(n > tarvok::kRegistrySlots ? kRegistryFull : kRegistryInvalid);
  }
  std::vector<tarvok::Registration> rows(static_cast<size_t>(n));
  for (R_xlen_t i = 0; i < n; i++) {
    tarvok::Registration& row = rows[static_cast<size_t>(i)];
    row.name = Rf_translateCharUTF8(STRING_ELT(names, i));
    row.parent = tarvok_type_lookup(Rf_translateCharUTF8(STRING_ELT(parents, i)));
    row.parent_row = INTEGER(parent_rows)[i] == NA_INTEGER ? -1 : INTEGER(parent_rows)[i];
    double off = std::trunc(REAL(offsets)[i]);
    if (!(off >= 0 && off <= 4294967295.0)) return Rf_ScalarInteger(kRegistryInvalid);
    row.offset = static_cast<uint32_t>(off);
    SEXP pattern = VECTOR_ELT(patterns, i);
    SEXP mask = VECTOR_ELT(masks, i);
    row.has_pattern = Rf_isNull(pattern) ? 0 : 1;
    row.pattern = nullptr;
    row.mask = nullptr;
    row.length = 0;
    if (row.has_pattern) {
      if (TYPEOF(pattern) != RAWSXP ||
          XLENGTH(pattern) > static_cast<R_xlen_t>(kRegPatternMax)) {
        return Rf_ScalarInteger(kRegistryInvalid);
      }
      row.length = static_cast<uint32_t>(XLENGTH(pattern));
      row.pattern = RAW(pattern);
      if (!Rf_isNull(mask)) {
        if (TYPEOF(mask) != RAWSXP || XLENGTH(mask) != XLENGTH(pattern)) {
          return Rf_ScalarInteger(kRegistryInvalid);
        }
        row.mask = RAW(mask);
      }
    }
  }
  SEXP ids = PROTECT(Rf_allocVector(INTSXP, n));
  const tarvok::RegisterAll status =
      tarvok::register_all(rows.data(), static_cast<int32_t>(n), INTEGER(ids));
  UNPROTECT(1);
  switch (status) {
    case tarvok::RegisterAll::kDone:
      return ids;
    case tarvok::RegisterAll::kHeld:
      return Rf_ScalarInteger(kRegistryHeld);
    case tarvok::RegisterAll::kFull:
      return Rf_ScalarInteger(kRegistryFull);
    default:
      return Rf_ScalarInteger(kRegistryInvalid);
  }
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
