// Result codes to R strings, the same for every entry point.
#include <cstring>

#include "r/charset_labels.h"
#include "r/routines.h"

namespace {
constexpr const char* kConfidenceNames[] = {"none", "extension", "probable", "definite"};
constexpr const char* kCharsetSources[] = {nullptr, "bom", "declared", "valid-utf8", "guessed"};
constexpr const char* kNewlineNames[] = {nullptr, "lf", "crlf", "cr", "mixed"};
constexpr size_t kLongestLabel = 32;

// The canonical name of a label (ASCII case ignored), or null when it names no encoding.
const char* canonical_charset(const char* label) {
  char lower[kLongestLabel + 1];
  size_t n = 0;
  for (; label[n] != '\0'; n++) {
    if (n == kLongestLabel) return nullptr;
    const char c = label[n];
    lower[n] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  lower[n] = '\0';
  int lo = 0, hi = tarvok::kCharsetLabelCount;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int order = std::strcmp(tarvok::kCharsetLabels[mid].label, lower);
    if (order == 0) return tarvok::kEncodingNames[tarvok::kCharsetLabels[mid].name];
    if (order < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}
}  // namespace

extern "C" SEXP tarvok_type_charsxp(TypeId id) {
  const char* name = tarvok_type_name(id);
  return name ? Rf_mkChar(name) : R_NaString;
}

extern "C" SEXP tarvok_confidence_charsxp(int32_t confidence) {
  if (confidence < kConfidenceNone || confidence > kConfidenceDefinite) return R_NaString;
  return Rf_mkChar(kConfidenceNames[confidence]);
}

extern "C" SEXP tarvok_charset_charsxp(const SniffResult* result) {
  const int32_t kind = result->charset;
  if (const char* fixed = tarvok::charset_code_name(kind)) return Rf_mkChar(fixed);
  if (kind != kCharsetNamed) return R_NaString;
  if (strnlen(result->charset_name, kCharsetNameSize) == kCharsetNameSize) return R_NaString;
  // A declared label that names no encoding is unknown.
  const char* name = canonical_charset(result->charset_name);
  return name ? Rf_mkChar(name) : R_NaString;
}

extern "C" SEXP tarvok_charset_from_charsxp(const SniffResult* result) {
  const int32_t from = result->charset_from;
  if (result->charset == kCharsetUnknown || from <= kCharsetFromNone || from > kCharsetFromGuess) {
    return R_NaString;
  }
  return Rf_mkChar(kCharsetSources[from]);
}

extern "C" SEXP tarvok_newline_charsxp(int32_t newline) {
  if (newline < kNewlineLf || newline > kNewlineMixed) return R_NaString;
  return Rf_mkChar(kNewlineNames[newline]);
}
