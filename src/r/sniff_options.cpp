// The one converter from the R options record (a named list, built by sniff_options() in R) to
// the options the routines use. A field the record leaves out keeps its default.
#include <cmath>
#include <cstring>

#include "files/batch.h"
#include "files/files.h"
#include "r/routines.h"

namespace tarvok {
namespace {
// A largest declared total: beyond what a raw vector can hold it is as good as unknown.
constexpr double kLargestTotal = 4503599627370496.0;  // 2^52, R's longest vector

enum Field : int {
  kFieldType,
  kFieldMaxBytes,
  kFieldContext,
  kFieldNoSniff,
  kFieldCheckApacheBug,
  kFieldExtra,
  kFieldComplete,
  kFieldThreads,
  kFieldMinConfidence,
  kFieldTotal,
  kFieldHold,
  kFieldCount,
};

// The record's field names, in the order of Field.
const char* const kFieldNames[kFieldCount] = {
    "type",     "max_bytes", "context",        "no_sniff", "check_apache_bug", "extra",
    "complete", "threads",   "min_confidence", "total",    "hold",
};

int field_of(const char* name) {
  for (int i = 0; i < kFieldCount; i++) {
    if (std::strcmp(name, kFieldNames[i]) == 0) return i;
  }
  return -1;
}

// A context code outside 0 to 4 reads as 4 (font), as the core treats it.
int32_t context_code(double code) {
  return std::isfinite(code) && code >= 0 && code <= 4 ? static_cast<int32_t>(code) : 4;
}

// A TRUE/FALSE field: 1 or 0, or `otherwise` for a value of another kind or NA.
int32_t flag(SEXP x, int32_t otherwise) {
  if (TYPEOF(x) != LGLSXP || XLENGTH(x) < 1 || LOGICAL(x)[0] == NA_LOGICAL) return otherwise;
  return LOGICAL(x)[0] != 0 ? 1 : 0;
}

// A declared total, truncated; 0 when unknown (not above 0, or NaN).
uint64_t total_bytes(double t) {
  if (!(t >= 1)) return 0;
  if (t > kLargestTotal) t = kLargestTotal;
  return static_cast<uint64_t>(t);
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

CallOptions call_options(SEXP record) {
  CallOptions out = default_call_options();
  if (TYPEOF(record) != VECSXP) return out;
  SEXP names = Rf_getAttrib(record, R_NamesSymbol);
  if (TYPEOF(names) != STRSXP) return out;
  const R_xlen_t n = XLENGTH(record);
  for (R_xlen_t i = 0; i < n && i < XLENGTH(names); i++) {
    SEXP value = VECTOR_ELT(record, i);
    switch (field_of(R_CHAR(STRING_ELT(names, i)))) {
      case kFieldType:
        if (TYPEOF(value) == STRSXP && XLENGTH(value) >= 1 && STRING_ELT(value, 0) != NA_STRING) {
          out.sniff.supplied_type = R_CHAR(STRING_ELT(value, 0));
          out.sniff.supplied_id = tarvok_type_lookup(out.sniff.supplied_type);
        }
        break;
      case kFieldMaxBytes:
        out.max_bytes = byte_limit(first_double(value, 0));  // 0, NaN or another kind: no limit
        break;
      case kFieldContext:
        out.sniff.context = context_code(first_double(value, 0));
        break;
      case kFieldNoSniff:
        out.sniff.no_sniff = flag(value, out.sniff.no_sniff);
        break;
      case kFieldCheckApacheBug:
        out.sniff.check_apache_bug = flag(value, out.sniff.check_apache_bug);
        break;
      case kFieldExtra:
        out.sniff.extra = flag(value, out.sniff.extra);
        break;
      case kFieldComplete:
        out.complete = flag(value, out.complete);
        break;
      case kFieldThreads: {
        const double threads = first_double(value, 1);
        out.threads = threads >= 1 && threads <= kMaxBatchThreads ? static_cast<int32_t>(threads)
                                                                : (threads > 1 ? kMaxBatchThreads : 1);
        break;
      }
      case kFieldMinConfidence: {
        const double level = first_double(value, 0);
        out.min_confidence = level >= kConfidenceNone && level <= kConfidenceDefinite
                                 ? static_cast<int32_t>(level)
                                 : kConfidenceNone;
        break;
      }
      case kFieldTotal:
        out.total = total_bytes(first_double(value, 0));
        break;
      case kFieldHold:
        if (TYPEOF(value) == STRSXP) out.hold = value;
        break;
      default:
        break;  // a field this build does not know
    }
  }
  return out;
}
}  // namespace tarvok
