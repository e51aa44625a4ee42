// Sniffing an R raw vector, and the signature table as R vectors.
#include <cstring>

#include "catalogue/type_ids.h"
#include "r/routines.h"

namespace types = tarvok::types;

namespace tarvok {
SEXP result_list(const SniffResult& result, const SniffOptions& options) {
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 7));
  SET_VECTOR_ELT(out, 0,
                 Rf_ScalarString(result.type == kSuppliedStands ? R_NaString
                                                                : tarvok_type_charsxp(result.type)));
  SET_VECTOR_ELT(out, 1, Rf_ScalarString(tarvok_confidence_charsxp(result.confidence)));
  SET_VECTOR_ELT(out, 2, Rf_ScalarString(tarvok_charset_charsxp(&result)));
  SET_VECTOR_ELT(out, 3, Rf_ScalarString(tarvok_newline_charsxp(result.newline)));
  bool is_text;
  if (result.type == kSuppliedStands) {
    is_text = options.supplied_id >= 0
                  ? tarvok_type_is(options.supplied_id, types::text_plain) != 0
                  : (options.supplied_type != nullptr &&
                     std::strncmp(options.supplied_type, "text/", 5) == 0);
  } else {
    is_text = tarvok_type_is(result.type, types::text_plain) != 0;
  }
  SET_VECTOR_ELT(out, 4, Rf_ScalarLogical(is_text ? TRUE : FALSE));
  SET_VECTOR_ELT(out, 5, Rf_ScalarLogical(result.encrypted < 0 ? NA_LOGICAL
                                                               : (result.encrypted ? TRUE : FALSE)));
  size_t interp_len = strnlen(result.interpreter, kInterpreterSize);
  SET_VECTOR_ELT(out, 6, Rf_ScalarString(interp_len == 0 || interp_len == kInterpreterSize
                                             ? R_NaString
                                             : Rf_mkChar(result.interpreter)));
  UNPROTECT(1);
  return out;
}
}  // namespace tarvok

extern "C" SEXP tarvok_sniff_raw(SEXP bytes, SEXP max_bytes, SEXP type, SEXP check_apache_bug,
                                 SEXP no_sniff, SEXP context) {
  uint64_t n = static_cast<uint64_t>(XLENGTH(bytes));
  double cap = REAL(max_bytes)[0];
  SniffOptions options = tarvok::sniff_options(type, check_apache_bug, no_sniff, context);
  if (cap > 0 && cap < static_cast<double>(n)) {
    n = static_cast<uint64_t>(cap);
    options.partial = 1;
  }
  SniffResult result;
  tarvok_sniff(RAW(bytes), n, &options, &result);
  return tarvok::result_list(result, options);
}

extern "C" SEXP tarvok_signature_rows(void) {
  const R_xlen_t n = tarvok_n_sigs;
  SEXP offset = PROTECT(Rf_allocVector(INTSXP, n));
  SEXP pattern = PROTECT(Rf_allocVector(VECSXP, n));
  SEXP mask = PROTECT(Rf_allocVector(VECSXP, n));
  SEXP type = PROTECT(Rf_allocVector(STRSXP, n));
  SEXP group = PROTECT(Rf_allocVector(INTSXP, n));
  SEXP flags = PROTECT(Rf_allocVector(INTSXP, n));
  for (R_xlen_t i = 0; i < n; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    INTEGER(offset)[i] = static_cast<int>(row.offset);
    SEXP p = Rf_allocVector(RAWSXP, row.length);
    SET_VECTOR_ELT(pattern, i, p);
    if (row.length) std::memcpy(RAW(p), row.pattern, row.length);
    SEXP m = Rf_allocVector(RAWSXP, row.length);
    SET_VECTOR_ELT(mask, i, m);
    if (row.mask) {
      if (row.length) std::memcpy(RAW(m), row.mask, row.length);
    } else if (row.length) {
      std::memset(RAW(m), 0xFF, row.length);
    }
    SET_STRING_ELT(type, i, tarvok_type_charsxp(row.type));
    INTEGER(group)[i] = row.group;
    INTEGER(flags)[i] = static_cast<int>(row.flags);
  }
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 6));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 6));
  const char* labels[] = {"offset", "pattern", "mask", "type", "group", "flags"};
  SEXP parts[] = {offset, pattern, mask, type, group, flags};
  for (int i = 0; i < 6; i++) {
    SET_VECTOR_ELT(out, i, parts[i]);
    SET_STRING_ELT(names, i, Rf_mkChar(labels[i]));
  }
  Rf_setAttrib(out, R_NamesSymbol, names);
  UNPROTECT(8);
  return out;
}
