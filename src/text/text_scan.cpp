// The one pass over byte text. Runs of bytes 20-7F need nothing: they are stepped over a block at
// a time (16 bytes with SSE2, which also settles line breaks and valid UTF-8; else 8 bytes in a
// word), and only the other bytes are looked at one by one.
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

constexpr uint64_t kWord = 8;
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The portable step over the 8 bytes at data + i: how many leading bytes need nothing (each in
// 20-7F), 8 when all. A borrow can mark a byte above the first one below 20, never below it, so
// the lowest mark is exact.
uint64_t word_step(const uint8_t* data, uint64_t i, uint64_t, bool, TextScan*) {
  uint64_t word;
  std::memcpy(&word, data + i, sizeof word);
  const uint64_t marks = (((word - kOnes * kFirstPlain) & ~word) | word) & kHighBits;
  if (marks == 0) return kWord;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  for (uint64_t k = 0; k < kWord; k++) {
    if (data[i + k] < kFirstPlain || data[i + k] >= kFirstHigh) return k;
  }
  return kWord;
#else
  return static_cast<uint64_t>(lowest_bit(marks)) / 8;
#endif
}

#ifdef TARVOK_TEXT_SSE2
constexpr uint64_t kVector = 16;
constexpr uint32_t kVectorBits = 0xFFFF;
constexpr uint32_t kLastBit = uint32_t{1} << (kVector - 1);  // the block's last byte

uint32_t bits_below(uint64_t k) { return k >= 32 ? ~uint32_t{0} : (uint32_t{1} << k) - 1; }

// The SSE2 step over the 16 bytes at data + i: how many leading bytes are settled. Line breaks
// and bytes from 80 up are settled here too, 16 at a time: UTF-8 sequences are checked by
// masks of their lead and continuation bytes while the text is still valid, and afterwards only
// bytes 80-9F count. A binary byte, a UTF-8 fault or a sequence that runs past the block stops
// the step, and the byte loop takes a closer look there.
uint64_t vector_step(const uint8_t* data, uint64_t i, uint64_t len, bool validating,
                     TextScan* scan) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
  // Compared as signed bytes, 80-FF are negative and so below 20 as well: one test finds every
  // byte that is not plain.
  const uint32_t special = static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(kFirstPlain))));
  if (special == 0) return kVector;
  const auto is = [&v](uint8_t c) {
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)))));
  };
  // Bytes from 80 up at or above `c` (signed, 80 is the lowest).
  const auto at_least = [&v](uint8_t c) {
    return static_cast<uint32_t>(_mm_movemask_epi8(
        _mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(c - 1)))));
  };
  const uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(v));
  const uint32_t low = special & ~high;
  uint32_t lf = 0, cr = 0;
  uint64_t stop = kVector;
  if (low != 0) {
    lf = is('\n');
    if (low == special && low == lf) {
      // Only line feeds, the common case: bare ones, unless the first follows a CR.
      if ((lf & 1) && i > 0 && data[i - 1] == '\r') {
        scan->crlf = true;
        if (lf & ~uint32_t{1}) scan->lf = true;
      } else {
        scan->lf = true;
      }
      return kVector;
    }
    cr = is('\r');
    const uint32_t other = low & ~(lf | cr);
    if (other != 0) {
      const uint32_t binary = other & ~(is('\t') | is('\x0C') | is('\x1B'));
      if (binary != 0) stop = static_cast<uint64_t>(lowest_bit(binary));
    }
  }
  if (high != 0) {
    const uint32_t from_a0 = at_least(0xA0) & high;
    if (validating) {
      const uint32_t from_c0 = at_least(0xC0) & high;
      const uint32_t from_c2 = at_least(0xC2) & high;
      const uint32_t from_e0 = at_least(0xE0) & high;
      // Text of two-byte characters alone (Latin, Greek, Cyrillic, ...) needs no more tests.
      const uint32_t from_f0 = from_e0 ? at_least(0xF0) & high : 0;
      const uint32_t from_f5 = from_f0 ? at_least(0xF5) & high : 0;
      const uint32_t cont = high & ~from_c0;
      const uint32_t lead2 = from_c2 & ~from_e0;
      const uint32_t lead3 = from_e0 & ~from_f0;
      const uint32_t lead4 = from_f0 & ~from_f5;
      // A sequence that would run past the block is left to the next step, which starts at
      // its lead.
      const uint32_t spills = (lead2 & kLastBit) | (lead3 & (kLastBit | kLastBit >> 1)) |
                              (lead4 & (kLastBit | kLastBit >> 1 | kLastBit >> 2));
      const uint64_t cut = spills ? static_cast<uint64_t>(lowest_bit(spills)) : kVector;
      const uint32_t in = bits_below(cut);
      // The continuation bytes the leads before the cut call for: exactly the continuation
      // bytes there, none of them at the cut or beyond.
      const uint32_t need = (((lead2 | lead3 | lead4) & in) << 1) | (((lead3 | lead4) & in) << 2) |
                            ((lead4 & in) << 3);
      // The second bytes with a narrower range: E0 A0-BF, ED 80-9F, F0 90-BF, F4 80-8F.
      uint32_t narrow = 0;
      if (from_e0 != 0) {
        narrow = ((is(0xE0) << 1) & ~from_a0) | ((is(0xED) << 1) & from_a0);
        if (from_f0 != 0) {
          const uint32_t from_90 = at_least(0x90) & high;
          narrow |= ((is(0xF0) << 1) & ~from_90) | ((is(0xF4) << 1) & from_90);
        }
      }
      const uint32_t bad = (from_c0 & ~from_c2) | from_f5;
      if (((cont & in) ^ need) != 0 || ((bad | narrow) & in) != 0) {
        // A fault in the block: the byte loop finds it from the first byte past ASCII.
        const uint64_t first = static_cast<uint64_t>(lowest_bit(high));
        if (first < stop) stop = first;
      } else if (cut < stop) {
        stop = cut;
      }
    }
    if (high & ~from_a0 & bits_below(stop)) scan->c1 = true;
  }
  if ((lf | cr) != 0) {
    const uint32_t settled = bits_below(stop);
    // A CR's partner is the next byte: in the block, or just past it, or none (the last byte of
    // the text is not counted).
    uint32_t cr_lf = (cr & (lf >> 1)) & kVectorBits;
    if ((cr & kLastBit) && i + kVector < len && data[i + kVector] == '\n') cr_lf |= kLastBit;
    uint32_t bare_cr = cr & ~cr_lf;
    if (i + kVector >= len) bare_cr &= ~kLastBit;
    const uint32_t after_cr = (cr << 1) | (i > 0 && data[i - 1] == '\r' ? 1u : 0u);
    if (bare_cr & settled) scan->cr = true;
    if (lf & after_cr & settled) scan->crlf = true;
    if (lf & ~after_cr & settled) scan->lf = true;
  }
  return stop;
}

// Any byte 00-08, 0B, 0E-1A or 1C-1F in the 16 bytes at p.
bool vector_has_binary(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  uint32_t low = static_cast<uint32_t>(
                     _mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(kFirstPlain)))) &
                 ~static_cast<uint32_t>(_mm_movemask_epi8(v));
  if (low == 0) return false;
  const auto is = [&v](char c) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
  };
  low &= ~is('\n');
  if (low == 0) return false;
  return (low & ~(is('\t') | is('\x0C') | is('\r') | is('\x1B'))) != 0;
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

// `kResumes`: a step that settles part of a block can be run again from where it stopped (the
// SSE2 step settles everything but faults and binary bytes); the word step stops at any byte
// that is not plain, which the byte loop takes.
template <uint64_t kBlock, uint64_t (*step)(const uint8_t*, uint64_t, uint64_t, bool, TextScan*),
          bool kResumes>
TextScan scan_with(const uint8_t* data, uint64_t len, bool partial, uint64_t* byte_steps) {
  TextScan scan = {false, true, false, false, false, false};
  bool validating = true;  // until the first fault, UTF-8 sequences are checked whole
  uint64_t i = 0;
  while (i < len) {
    if (len - i >= kBlock) {
      const uint64_t k = step(data, i, len, validating, &scan);
      i += k;
      if (k == kBlock || (kResumes && k != 0)) continue;
    }
    if (byte_steps != nullptr) ++*byte_steps;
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

}  // namespace

TextScan scan_text(const uint8_t* data, uint64_t len, bool partial) {
#ifdef TARVOK_TEXT_SSE2
  return scan_with<kVector, vector_step, true>(data, len, partial, nullptr);
#else
  return scan_with<kWord, word_step, false>(data, len, partial, nullptr);
#endif
}

TextScan scan_text_portable(const uint8_t* data, uint64_t len, bool partial) {
  return scan_with<kWord, word_step, false>(data, len, partial, nullptr);
}

uint64_t scan_text_byte_steps(const uint8_t* data, uint64_t len, bool partial) {
  uint64_t steps = 0;
#ifdef TARVOK_TEXT_SSE2
  scan_with<kVector, vector_step, true>(data, len, partial, &steps);
#else
  scan_with<kWord, word_step, false>(data, len, partial, &steps);
#endif
  return steps;
}

bool any_binary_byte(const uint8_t* data, uint64_t len) {
  uint64_t i = 0;
#ifdef TARVOK_TEXT_SSE2
  for (; len - i >= kVector; i += kVector) {
    if (vector_has_binary(data + i)) return true;
  }
#else
  // Every binary byte is below 20: eight bytes with none below 20 need no closer look.
  for (; len - i >= kWord; i += kWord) {
    uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    if (((word - kOnes * kFirstPlain) & ~word & kHighBits) == 0) continue;
    for (uint64_t k = 0; k < kWord; k++) {
      if (is_binary_byte(data[i + k])) return true;
    }
  }
#endif
  for (; i < len; i++) {
    if (is_binary_byte(data[i])) return true;
  }
  return false;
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
