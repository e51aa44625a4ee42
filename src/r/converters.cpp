// Result codes to R strings, the same for every entry point.
#include <cstring>

#include "r/routines.h"
#include "text/charset.h"

namespace {
// Each table is indexed directly by its result code, so the strings must stay in the order of the
// codes.
constexpr const char* kConfidenceNames[] = {"none", "extension", "probable", "definite"};
constexpr const char* kCharsetSources[] = {nullptr, "bom", "declared", "valid-utf8", "guessed"};
constexpr const char* kNewlineNames[] = {nullptr, "lf", "crlf", "cr", "mixed"};
}  // namespace

// The CHARSXP comes back unprotected, as from the other converters here, so a caller must protect
// or store it before allocating again.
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
  // Kinds with a fixed name end here; only kCharsetNamed goes on to the label held in the result.
  if (const char* fixed = tarvok::charset_code_name(kind)) return Rf_mkChar(fixed);
  if (kind != kCharsetNamed) return R_NaString;
  // strnlen gives the full field size when no zero byte is found, so an unterminated label becomes
  // NA.
  if (strnlen(result->charset_name, kCharsetNameSize) == kCharsetNameSize) return R_NaString;
  // The text analysis names a charset only by a label that names an encoding.
  const uint64_t n = strnlen(result->charset_name, kCharsetNameSize);
  const char* name =
      tarvok::encoding_of_label(reinterpret_cast<const uint8_t*>(result->charset_name), n);
  return name ? Rf_mkChar(name) : R_NaString;
}

extern "C" SEXP tarvok_charset_from_charsxp(const SniffResult* result) {
  const int32_t from = result->charset_from;
  // A source is reported only beside a known charset, and the lower bound keeps the null entry
  // away from Rf_mkChar.
  if (result->charset == kCharsetUnknown || from <= kCharsetFromNone || from > kCharsetFromGuess) {
    return R_NaString;
  }
  return Rf_mkChar(kCharsetSources[from]);
}

extern "C" SEXP tarvok_newline_charsxp(int32_t newline) {
  if (newline < kNewlineLf || newline > kNewlineMixed) return R_NaString;
  return Rf_mkChar(kNewlineNames[newline]);
}
