// Sniffing R raw vectors, one or a list of them, and the signature table as R vectors.
#include <cstring>

#include "r/frame.h"
#include "r/routines.h"

namespace {
// Bytes of buffers sniffed between two interrupt polls (nothing is held that could leak).
constexpr uint64_t kPollBytes = 16 * 1024 * 1024;

// Sniffs the bytes, or their first `cap`; returns the bytes the answer was made from when that
// prefix could still be changed by the rest, else -1.
int64_t sniff_buffer(SEXP bytes, uint64_t cap, const SniffOptions& base, SniffResult* result) {
  const uint64_t size = static_cast<uint64_t>(XLENGTH(bytes));
  uint64_t n = size;
  SniffOptions options = base;
  if (cap != 0 && cap < n) {
    n = cap;
    options.partial = 1;
  }
  tarvok_sniff(RAW(bytes), n, &options, result);
  if (n == size || tarvok_can_decide(RAW(bytes), n, size, &options, result) != 0) return -1;
  return static_cast<int64_t>(n);
}
}  // namespace

// `x` is a raw vector (one row) or a list of raw vectors (one row each; NULL is a missing value).
// For a list holding anything else, nothing is sniffed: the answer is the 1-based position of the
// first such element.
extern "C" SEXP tarvok_sniff_raw(SEXP x, SEXP record) {
  tarvok::CallOptions call;
  SEXP refused = tarvok::call_options(record, &call);
  if (refused != R_NilValue) return refused;
  const uint64_t cap = call.max_bytes;
  const SniffOptions& options = call.sniff;
  SniffResult result;
  if (TYPEOF(x) == RAWSXP) {
    tarvok::Frame frame = tarvok::frame_new(1);
    const int64_t decided_at = sniff_buffer(x, cap, options, &result);
    tarvok::frame_put(frame, 0, result, options, -1);
    tarvok::frame_put_decided_at(frame, 0, decided_at);
    SEXP out = tarvok::frame_finish(frame);
    UNPROTECT(1);
    return out;
  }
  const R_xlen_t n = XLENGTH(x);
  for (R_xlen_t i = 0; i < n; i++) {
    const SEXPTYPE kind = TYPEOF(VECTOR_ELT(x, i));
    if (kind != RAWSXP && kind != NILSXP) return Rf_ScalarReal(static_cast<double>(i + 1));
  }
  tarvok::Frame frame = tarvok::frame_new(n);
  uint64_t since_poll = 0;
  for (R_xlen_t i = 0; i < n; i++) {
    SEXP element = VECTOR_ELT(x, i);
    if (TYPEOF(element) == NILSXP) {
      tarvok::frame_put_failed(frame, i, "missing value");
      continue;
    }
    const int64_t decided_at = sniff_buffer(element, cap, options, &result);
    tarvok::frame_put(frame, i, result, options, -1);
    tarvok::frame_put_decided_at(frame, i, decided_at);
    since_poll += static_cast<uint64_t>(XLENGTH(element));
    if (since_poll >= kPollBytes) {
      since_poll = 0;
      R_CheckUserInterrupt();
    }
  }
  SEXP out = tarvok::frame_finish(frame);
  UNPROTECT(1);
  return out;
}

// The engine alone over a list of raw vectors, `times` times, for the benchmarks: no result is
// kept, so this is the floor the R layer is measured against.
extern "C" SEXP tarvok_sniff_only(SEXP x, SEXP record, SEXP times) {
  tarvok::CallOptions call;
  SEXP refused = tarvok::call_options(record, &call);
  if (refused != R_NilValue) return refused;
  const uint64_t cap = call.max_bytes;
  const SniffOptions& options = call.sniff;
  const double reps = tarvok::first_double(times, 1);
  SniffResult result;
  int32_t sink = 0;
  for (double r = 0; r < reps; r++) {
    for (R_xlen_t i = 0; i < XLENGTH(x); i++) {
      SEXP element = VECTOR_ELT(x, i);
      if (TYPEOF(element) != RAWSXP) continue;
      sniff_buffer(element, cap, options, &result);
      sink += result.type;
    }
  }
  return Rf_ScalarInteger(sink);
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
