// The encoding pseudo-attribute of an XML declaration, read from the first 1024 bytes.
#include "tarvok.h"
#include "text/ascii.h"
#include "text/charset.h"

namespace tarvok {
namespace {
constexpr uint64_t kXmlOpenLength = 5;  // "<?xml"
constexpr uint64_t kEncodingLength = 8;

bool is_encoding_at(const uint8_t* data, uint64_t window, uint64_t p) {
  static const uint8_t kWord[kEncodingLength] = {'e', 'n', 'c', 'o', 'd', 'i', 'n', 'g'};
  // The caller keeps p below window, so the subtraction cannot wrap, and the compares below stay
  // inside the window.
  if (window - p < kEncodingLength) return false;
  for (uint64_t k = 0; k < kEncodingLength; k++) {
    if (data[p + k] != kWord[k]) return false;
  }
  return true;
}

// kKeepWalking sends the caller on to the next byte; the other two end its walk, with false for
// kAbandon and true for kFound.
enum class ValueRead { kKeepWalking, kAbandon, kFound };

// Reads `= "value"` after the word encoding at p.
ValueRead read_encoding_value(const uint8_t* data, uint64_t window, uint64_t p,
                              SniffResult* result) {
  uint64_t q = p + kEncodingLength;
  if (q >= window) return ValueRead::kKeepWalking;
  while (q < window && is_ascii_whitespace(data[q])) q++;
  if (q >= window) return ValueRead::kKeepWalking;
  // Without "=" this was some other use of the word; a later one may still follow.
  if (data[q] != '=') return ValueRead::kKeepWalking;
  q++;
  while (q < window && is_ascii_whitespace(data[q])) q++;
  if (q >= window) return ValueRead::kAbandon;
  uint8_t quote = data[q];
  if (quote != '"' && quote != '\'') return ValueRead::kAbandon;
  uint64_t start = q + 1;
  // For encoding="UTF-8" with the word at p, start is p + 10 and end stops at p + 15, a length of
  // 5.
  uint64_t end = start;
  while (end < window && data[end] != quote) end++;
  // A value whose closing quote lies past the window is dropped, not passed on cut short.
  if (end >= window) return ValueRead::kAbandon;
  return declare_charset(result, data + start, end - start) ? ValueRead::kFound
                                                            : ValueRead::kAbandon;
}
}  // namespace

bool read_xml_declaration_charset(const uint8_t* data, uint64_t len, SniffResult* result) {
  uint64_t window = len < kDeclarationScanLimit ? len : kDeclarationScanLimit;
  // The extra byte makes data[5] readable; requiring whitespace there turns away longer names such
  // as "<?xml-stylesheet".
  if (window < kXmlOpenLength + 1 || !match_lower_at(data, window, 0, "<?xml") ||
      !is_ascii_whitespace(data[kXmlOpenLength])) {
    return false;
  }
  for (uint64_t p = kXmlOpenLength; p + 2 <= window; p++) {
    // Tested before the word at each position, so an "encoding" that starts after the
    // declaration's end is not matched.
    if (data[p] == '?' && data[p + 1] == '>') return false;
    if (!is_encoding_at(data, window, p)) continue;
    ValueRead read = read_encoding_value(data, window, p, result);
    if (read == ValueRead::kFound) return true;
    // A malformed or refused value is final: no later "encoding" is tried.
    if (read == ValueRead::kAbandon) return false;
  }
  return false;
}
}  // namespace tarvok
