// Turning the bytes of a string into code points for the media type parser.
#include "strings/media_type.h"

namespace tarvok {

namespace {
constexpr uint32_t kReplacement = 0xFFFD;
}  // namespace

uint64_t decode_utf8(const uint8_t* bytes, uint64_t length, uint32_t* out) {
  uint64_t n = 0;
  uint32_t code_point = 0;
  int needed = 0, seen = 0;
  uint8_t lower = 0x80, upper = 0xBF;
  uint64_t i = 0;
  while (i < length) {
    const uint8_t b = bytes[i];
    if (needed == 0) {
      i++;
      if (b <= 0x7F) {
        out[n++] = b;
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        code_point = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;  // no surrogates
        needed = 2;
        code_point = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
        needed = 3;
        code_point = b & 0x07;
      } else {
        out[n++] = kReplacement;
      }
      continue;
    }
    if (b < lower || b > upper) {
      // The bytes so far become one replacement; this byte starts afresh, unconsumed.
      code_point = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out[n++] = kReplacement;
      continue;
    }
    i++;
    lower = 0x80;
    upper = 0xBF;
    code_point = (code_point << 6) | (b & 0x3F);
    if (++seen == needed) {
      out[n++] = code_point;
      code_point = 0;
      needed = seen = 0;
    }
  }
  if (needed != 0) out[n++] = kReplacement;
  return n;
}

uint64_t decode_isomorphic(const uint8_t* bytes, uint64_t length, uint32_t* out) {
  for (uint64_t i = 0; i < length; i++) out[i] = bytes[i];
  return length;
}

}  // namespace tarvok
