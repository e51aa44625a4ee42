// The one pass over byte text. Runs of bytes 20-7F need nothing: they are stepped over a block at
// a time (16 bytes with SSE2, else 8 bytes in a word), and only the bytes below 20 or above 7F
// are looked at one by one.
#include "text/text_scan.h"

#include <cstring>

#include "text/charset.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TARVOK_TEXT_SSE2 1
#endif

namespace tarvok {
namespace {
constexpr uint8_t kFirstPlain = 0x20;
constexpr uint8_t kFirstHigh = 0x80;
constexpr uint8_t kLastC1 = 0x9F;
constexpr uint64_t kUtf16BomLength = 2;

bool is_binary_byte(uint8_t b) {
  return b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F);
}

int lowest_bit(uint64_t x) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_ctzll(x);
#else
  int k = 0;
  while ((x & 1) == 0) {
    x >>= 1;
    k++;
  }
  return k;
#endif
}

#ifdef TARVOK_TEXT_SSE2
constexpr uint64_t kBlock = 16;
// The index of the first byte of the 16 at p that is below 20 or above 7F; kBlock when none.
uint64_t first_special(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Compared as signed bytes, 80-FF are negative and so below 20 as well.
  const int mask = _mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(kFirstPlain)));
  return mask == 0 ? kBlock : static_cast<uint64_t>(lowest_bit(static_cast<uint64_t>(mask)));
}
#else
constexpr uint64_t kBlock = 8;
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
// The same over a word. A borrow can mark a byte above the first special one, never below it,
// so the lowest mark is exact.
uint64_t first_special(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  uint64_t marks = (((word - kOnes * kFirstPlain) & ~word) | word) & kHighBits;
  if (marks == 0) return kBlock;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  for (uint64_t k = 0; k < kBlock; k++) {
    if (p[k] < kFirstPlain || p[k] >= kFirstHigh) return k;
  }
  return kBlock;
#else
  return static_cast<uint64_t>(lowest_bit(marks)) / 8;
#endif
}
#endif

// The length of the UTF-8 sequence led by `b` and the range of its second byte; 0 when `b`
// leads none.
uint64_t utf8_lead(uint8_t b, uint8_t* second_lo, uint8_t* second_hi) {
  *second_lo = 0x80;
  *second_hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b == 0xE0) {
    *second_lo = 0xA0;
    return 3;
  }
  if (b == 0xED) {
    *second_hi = 0x9F;
    return 3;
  }
  if (b >= 0xE1 && b <= 0xEF) return 3;
  if (b == 0xF0) {
    *second_lo = 0x90;
    return 4;
  }
  if (b >= 0xF1 && b <= 0xF3) return 4;
  if (b == 0xF4) {
    *second_hi = 0x8F;
    return 4;
  }
  return 0;
}

int32_t newline_style_of(const TextScan& scan) {
  int kinds = int{scan.lf} + int{scan.crlf} + int{scan.cr};
  if (kinds == 0) return kNewlineUnknown;
  if (kinds > 1) return kNewlineMixed;
  return scan.lf ? kNewlineLf : (scan.crlf ? kNewlineCrlf : kNewlineCr);
}
}  // namespace

TextScan scan_text(const uint8_t* data, uint64_t len, bool partial) {
  TextScan scan = {false, true, false, false, false, false};
  bool validating = true;  // until the first fault, UTF-8 sequences are checked whole
  uint64_t i = 0;
  while (i < len) {
    if (len - i >= kBlock) {
      const uint64_t k = first_special(data + i);
      i += k;
      if (k == kBlock) continue;
    }
    const uint8_t b = data[i];
    if (b < kFirstPlain) {
      if (is_binary_byte(b)) {
        scan.binary = true;
        return scan;
      }
      if (b == '\n') {
        if (i > 0 && data[i - 1] == '\r') {
          scan.crlf = true;
        } else {
          scan.lf = true;
        }
      } else if (b == '\r' && i + 1 < len && data[i + 1] != '\n') {
        scan.cr = true;
      }
      i++;
      continue;
    }
    if (b < kFirstHigh) {
      i++;
      continue;
    }
    if (b <= kLastC1) scan.c1 = true;
    if (!validating) {
      i++;
      continue;
    }
    uint8_t lo, hi;
    const uint64_t need = utf8_lead(b, &lo, &hi);
    bool whole = need != 0;
    if (!whole) scan.utf8 = false;
    for (uint64_t k = 1; whole && k < need; k++) {
      if (i + k >= len) {
        scan.utf8 = partial;
        whole = false;
        break;
      }
      const uint8_t c = data[i + k];
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) {
        scan.utf8 = false;
        whole = false;
        break;
      }
      if (c <= kLastC1) scan.c1 = true;
    }
    if (whole) {
      i += need;
    } else {
      // From here on only the byte classes count; the bytes after the lead are looked at again.
      validating = false;
      i++;
    }
  }
  return scan;
}

void finish_text(const uint8_t* data, uint64_t len, bool partial, bool is_xml, bool is_html,
                 SniffResult* result) {
  const bool utf16_bom = len >= kUtf16BomLength && ((data[0] == 0xFE && data[1] == 0xFF) ||
                                                    (data[0] == 0xFF && data[1] == 0xFE));
  if (utf16_bom) {
    // UTF-16 text is full of 00 bytes; only its byte order mark lets it past the binary test,
    // and its line breaks are code units, not bytes.
    tarvok_charset(data, len, partial, is_xml, is_html, result);
    result->newline = tarvok_newline_style(data, len);
    return;
  }
  const TextScan scan = scan_text(data, len, partial);
  if (scan.binary) return;
  if (!charset_by_marks(data, len, is_xml, is_html, result)) {
    charset_by_bytes(scan.utf8, scan.c1, result);
  }
  result->newline = newline_style_of(scan);
}
}  // namespace tarvok
