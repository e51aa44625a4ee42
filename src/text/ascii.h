// Byte classes shared by the text readers. Each reader names the whitespace set it uses, since
// the formats disagree on form feed.
#ifndef TARVOK_TEXT_ASCII_H
#define TARVOK_TEXT_ASCII_H
#include <cstdint>
#include <cstring>

#include "bytes.h"

namespace tarvok {
// TAB, LF, FF, CR, SPACE: the HTML and XML sense of whitespace.
inline bool is_ascii_whitespace(uint8_t b) { return is_sniff_whitespace(b); }
// TAB, LF, CR, SPACE: JSON has no form feed.
inline bool is_json_whitespace(uint8_t b) {
  return b == 0x09 || b == 0x0A || b == 0x0D || b == 0x20;
}
inline bool is_ascii_digit(uint8_t b) { return b >= '0' && b <= '9'; }
inline bool is_ascii_letter(uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
inline uint8_t ascii_lower(uint8_t b) { return (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b; }
// Bytes ASCII text is stepped over at a time, and whether the ones at p (that many of them,
// which the caller has) are all ASCII.
constexpr uint64_t kAsciiRun = 8;
inline bool is_ascii_run(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ull) == 0;
}
}  // namespace tarvok
#endif
