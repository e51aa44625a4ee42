// The SSE2 check of UTF-16 units. A unit's tests are lane compares on 16-bit lanes (made
// unsigned by flipping the top bit); surrogate pairs are checked on the byte masks, each unit
// holding two bits, with the last unit's high surrogate carried into the next block.
#include "text/wide_units.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TARVOK_WIDE_SSE2 1
#endif

namespace tarvok {
#ifdef TARVOK_WIDE_SSE2
namespace {
constexpr uint64_t kBlock = 16;
constexpr uint32_t kLastUnitBits = 0xC000;
constexpr uint32_t kFirstUnitBits = 0x0003;
constexpr uint32_t kBlockBits = 0xFFFF;
constexpr int kBitsPerUnit = 2;

int count_bits(uint32_t x) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_popcount(x);
#else
  int k = 0;
  for (; x != 0; x &= x - 1) k++;
  return k;
#endif
}

uint32_t mask_of(__m128i lanes) { return static_cast<uint32_t>(_mm_movemask_epi8(lanes)); }

__m128i lanes_equal(__m128i v, uint16_t x) {
  return _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(x)));
}
}  // namespace

WideRun check_utf16_blocks(const uint8_t* data, uint64_t n, uint64_t start, bool big) {
  WideRun run = {start, 0, false, true};
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i first_plain = _mm_set1_epi16(static_cast<short>(0x20 ^ 0x8000));
  uint32_t carry = 0;  // the two bits of a high surrogate that ended the last block
  for (uint64_t i = start; n >= kBlock && i <= n - kBlock; i += kBlock) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    if (big) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    // Controls (0000 among them) but tab, line feed, form feed and CR; FFFE and FFFF.
    const __m128i below_plain = _mm_cmplt_epi16(_mm_xor_si128(v, flip), first_plain);
    const __m128i allowed = _mm_or_si128(_mm_or_si128(lanes_equal(v, 0x09), lanes_equal(v, 0x0A)),
                                         _mm_or_si128(lanes_equal(v, 0x0C), lanes_equal(v, 0x0D)));
    const __m128i not_characters = _mm_or_si128(_mm_andnot_si128(allowed, below_plain),
                                                _mm_or_si128(lanes_equal(v, 0xFFFE),
                                                             lanes_equal(v, 0xFFFF)));
    const __m128i kind = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFC00)));
    const uint32_t high = mask_of(lanes_equal(kind, 0xD800));
    const uint32_t low = mask_of(lanes_equal(kind, 0xDC00));
    // A low surrogate exactly after each high one.
    if (mask_of(not_characters) != 0 || low != (((high << kBitsPerUnit) | carry) & kBlockBits)) {
      run.ok = false;
      return run;
    }
    carry = (high & kLastUnitBits) ? kFirstUnitBits : 0;
    const __m128i narrow = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF00))),
                                           _mm_setzero_si128());
    run.narrow += static_cast<uint64_t>(count_bits(mask_of(narrow)) / kBitsPerUnit);
    run.end = i + kBlock;
  }
  run.high_surrogate = carry != 0;
  return run;
}
#else
WideRun check_utf16_blocks(const uint8_t*, uint64_t, uint64_t start, bool) {
  return {start, 0, false, true};
}
#endif
}  // namespace tarvok
