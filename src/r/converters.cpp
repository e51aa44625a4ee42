// Result codes to R strings, the same for every entry point.
#include "r/routines.h"

namespace {
constexpr const char* kConfidenceNames[] = {"none", "extension", "probable", "definite"};
constexpr const char* kCharsetNames[] = {nullptr, "UTF-8", "UTF-16BE", "UTF-16LE",
                                         "windows-1252", "ISO-8859-1"};
constexpr const char* kNewlineNames[] = {nullptr, "lf", "crlf", "cr", "mixed"};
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
  int32_t kind = result->charset;
  if (kind >= kCharsetUtf8 && kind <= kCharsetIso88591) return Rf_mkChar(kCharsetNames[kind]);
  if (kind != kCharsetNamed) return R_NaString;
  // A declared name is reported only when it is printable ASCII; anything else is unknown.
  size_t n = 0;
  for (; n < kCharsetNameSize && result->charset_name[n] != '\0'; n++) {
    unsigned char c = static_cast<unsigned char>(result->charset_name[n]);
    if (c < 0x20 || c > 0x7E) return R_NaString;
  }
  if (n == kCharsetNameSize) return R_NaString;
  return Rf_mkChar(result->charset_name);
}

extern "C" SEXP tarvok_newline_charsxp(int32_t newline) {
  if (newline < kNewlineLf || newline > kNewlineMixed) return R_NaString;
  return Rf_mkChar(kNewlineNames[newline]);
}
