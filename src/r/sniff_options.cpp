// The one converter from the R options record (a named list, built by sniff_options() in R) to
// the options the routines use. A field the record leaves out (or sets to NULL) keeps its
// default; a record it cannot read is refused with a condition object that names the field.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/batch.h"
#include "files/files.h"
#include "r/routines.h"

namespace tarvok {
namespace {
// A largest declared total: beyond what a raw vector can hold it is as good as unknown.
constexpr double kLargestTotal = 4503599627370496.0;  // 2^52, R's longest vector
constexpr double kLastContext = 4;                     // the font context
// Room for a refusal's argument ("options$" and a field name cut at 40 bytes) and its message.
constexpr size_t kRefusalArgBytes = 64;
constexpr size_t kRefusalMessageBytes = 192;

// One value of length 1 that is a number (double or integer) and not missing.
bool scalar_number(SEXP x, double* out) {
  if (XLENGTH(x) != 1) return false;
  if (TYPEOF(x) == REALSXP) {
    *out = REAL(x)[0];
    return !std::isnan(*out);
  }
  if (TYPEOF(x) == INTSXP && INTEGER(x)[0] != NA_INTEGER) {
    *out = static_cast<double>(INTEGER(x)[0]);  // through double: an int above 2^24 keeps its value
    return true;
  }
  return false;
}

bool whole(double v) { return std::isfinite(v) && v == std::floor(v); }

// A TRUE/FALSE field: 1 or 0, or false when it is anything else.
bool read_flag(SEXP x, int32_t* out) {
  if (TYPEOF(x) != LGLSXP || XLENGTH(x) != 1 || LOGICAL(x)[0] == NA_LOGICAL) return false;
  *out = LOGICAL(x)[0] != 0 ? 1 : 0;
  return true;
}

// Each reader checks one field's value and stores it; it answers what the field must be when
// the value is not that, and nullptr when it was read.
using FieldReader = const char* (*)(SEXP value, CallOptions* out);

const char* read_type(SEXP x, CallOptions* out) {
  if (TYPEOF(x) != STRSXP || XLENGTH(x) != 1 || STRING_ELT(x, 0) == NA_STRING ||
      R_CHAR(STRING_ELT(x, 0))[0] == '\0') {
    return "NULL or a single media type string";
  }
  out->sniff.supplied_type = R_CHAR(STRING_ELT(x, 0));
  out->sniff.supplied_id = tarvok_type_lookup(out->sniff.supplied_type);
  return nullptr;
}

const char* read_max_bytes(SEXP x, CallOptions* out) {
  double v;
  if (!scalar_number(x, &v) || v < 0 || !(whole(v) || v == R_PosInf)) {
    return "a whole number of bytes, 0 or Inf for no limit";
  }
  out->max_bytes = byte_limit(v);
  return nullptr;
}

const char* read_context(SEXP x, CallOptions* out) {
  double v;
  if (!scalar_number(x, &v) || !whole(v) || v < 0 || v > kLastContext) {
    return "a context code from 0 to 4";
  }
  out->sniff.context = static_cast<int32_t>(v);
  return nullptr;
}

// The readers of the flags: of the sniff's options, and of the routines' own.
template <int32_t SniffOptions::*kFlag>
const char* read_sniff_flag(SEXP x, CallOptions* out) {
  return read_flag(x, &(out->sniff.*kFlag)) ? nullptr : "TRUE or FALSE";
}

template <int32_t CallOptions::*kFlag>
const char* read_call_flag(SEXP x, CallOptions* out) {
  return read_flag(x, &(out->*kFlag)) ? nullptr : "TRUE or FALSE";
}

static_assert(kMaxBatchThreads == 64, "the message of read_threads names the limit");
const char* read_threads(SEXP x, CallOptions* out) {
  double v;
  if (!scalar_number(x, &v) || !whole(v) || v < 1 || v > kMaxBatchThreads) {
    return "a whole number of threads from 1 to 64";
  }
  out->threads = static_cast<int32_t>(v);
  return nullptr;
}

const char* read_min_confidence(SEXP x, CallOptions* out) {
  double v;
  if (!scalar_number(x, &v) || !whole(v) || v < kConfidenceNone || v > kConfidenceDefinite) {
    return "a confidence code from 0 to 3";
  }
  out->min_confidence = static_cast<int32_t>(v);
  return nullptr;
}

const char* read_total(SEXP x, CallOptions* out) {
  double v;
  if (!scalar_number(x, &v) || !whole(v) || v < 0) {
    return "a whole number of bytes, 0 when unknown";
  }
  out->total = static_cast<uint64_t>(v > kLargestTotal ? kLargestTotal : v);
  return nullptr;
}

const char* read_hold(SEXP x, CallOptions* out) {
  if (TYPEOF(x) != STRSXP) return "a character vector of media type names";
  for (R_xlen_t i = 0; i < XLENGTH(x); i++) {
    if (STRING_ELT(x, i) == NA_STRING) return "a character vector of media type names";
  }
  out->hold = x;
  return nullptr;
}

// The fields of the options record: adding an option is a row here (with a reader above, unless
// it is a flag), its field in CallOptions and its argument in R.
struct Field {
  const char* name;
  FieldReader read;
};
constexpr Field kFields[] = {
    {"type", read_type},
    {"max_bytes", read_max_bytes},
    {"context", read_context},
    {"no_sniff", read_sniff_flag<&SniffOptions::no_sniff>},
    {"check_apache_bug", read_sniff_flag<&SniffOptions::check_apache_bug>},
    {"extra", read_sniff_flag<&SniffOptions::extra>},
    {"complete", read_call_flag<&CallOptions::complete>},
    {"threads", read_threads},
    {"min_confidence", read_min_confidence},
    {"total", read_total},
    {"hold", read_hold},
};
constexpr int kFieldCount = static_cast<int>(sizeof kFields / sizeof kFields[0]);
static_assert(kFieldCount <= 32, "a field's bit in the seen mask");

int field_of(const char* name) {
  for (int i = 0; i < kFieldCount; i++) {
    if (std::strcmp(name, kFields[i].name) == 0) return i;
  }
  return -1;
}

// The refusal: a condition object of class "tarvok_error_options" (an error of the package) with
// the message "`<arg>` must be <expected>.", and `arg` and `expected` as fields for R to name
// the argument the record came from.
SEXP refusal(const char* field, const char* expected) {
  char arg[kRefusalArgBytes];
  std::snprintf(arg, sizeof arg, field == nullptr ? "options" : "options$%.40s",
                field == nullptr ? "" : field);
  char message[kRefusalMessageBytes];
  std::snprintf(message, sizeof message, "`%s` must be %s.", arg, expected);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 4));
  SET_VECTOR_ELT(out, 0, Rf_mkString(message));
  SET_VECTOR_ELT(out, 1, R_NilValue);
  SET_VECTOR_ELT(out, 2, Rf_mkString(arg));
  SET_VECTOR_ELT(out, 3, Rf_mkString(expected));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 4));
  const char* labels[] = {"message", "call", "arg", "expected"};
  for (int i = 0; i < 4; i++) SET_STRING_ELT(names, i, Rf_mkChar(labels[i]));
  Rf_setAttrib(out, R_NamesSymbol, names);
  SEXP klass = PROTECT(Rf_allocVector(STRSXP, 4));
  const char* classes[] = {"tarvok_error_options", "tarvok_error", "error", "condition"};
  for (int i = 0; i < 4; i++) SET_STRING_ELT(klass, i, Rf_mkChar(classes[i]));
  Rf_setAttrib(out, R_ClassSymbol, klass);
  UNPROTECT(3);
  return out;
}
}  // namespace

double first_double(SEXP x, double otherwise) {
  if (TYPEOF(x) == REALSXP && XLENGTH(x) >= 1) return REAL(x)[0];
  if (TYPEOF(x) == INTSXP && XLENGTH(x) >= 1) {
    // Through double, never float (NAN is a float): an int above 2^24 keeps its value.
    return INTEGER(x)[0] == NA_INTEGER ? static_cast<double>(NAN)
                                       : static_cast<double>(INTEGER(x)[0]);
  }
  return otherwise;
}

bool first_true(SEXP x) {
  if (TYPEOF(x) == LGLSXP && XLENGTH(x) >= 1) return LOGICAL(x)[0] == TRUE;
  if (TYPEOF(x) == INTSXP && XLENGTH(x) >= 1) {
    return INTEGER(x)[0] != NA_INTEGER && INTEGER(x)[0] != 0;
  }
  return false;
}

CallOptions default_call_options() {
  CallOptions out;
  out.sniff = default_options();
  out.max_bytes = 0;
  out.complete = 0;
  out.threads = 1;
  out.min_confidence = kConfidenceNone;
  out.total = 0;
  out.hold = R_NilValue;
  return out;
}

SEXP call_options(SEXP record, CallOptions* out) {
  *out = default_call_options();
  constexpr const char* kRecord = "a named list of options, as sniff_options() makes";
  if (TYPEOF(record) != VECSXP) return refusal(nullptr, kRecord);
  const R_xlen_t n = XLENGTH(record);
  if (n == 0) return R_NilValue;
  SEXP names = Rf_getAttrib(record, R_NamesSymbol);
  if (TYPEOF(names) != STRSXP || XLENGTH(names) != n) return refusal(nullptr, kRecord);
  uint32_t seen = 0;
  for (R_xlen_t i = 0; i < n; i++) {
    SEXP name = STRING_ELT(names, i);
    if (name == NA_STRING || R_CHAR(name)[0] == '\0') return refusal(nullptr, kRecord);
    const int field = field_of(R_CHAR(name));
    if (field < 0) return refusal(R_CHAR(name), "absent: no option has that name");
    if (seen & (1u << field)) return refusal(R_CHAR(name), "given once");
    seen |= 1u << field;
    SEXP value = VECTOR_ELT(record, i);
    if (TYPEOF(value) == NILSXP) continue;  // left out: the default
    const char* expected = kFields[field].read(value, out);
    if (expected != nullptr) return refusal(R_CHAR(name), expected);
  }
  return R_NilValue;
}
}  // namespace tarvok
