// The SSE2 check of UTF-16 units. A unit's tests are compares on 16-bit lanes (made unsigned by
// flipping the top bit); surrogate pairs compare the low-surrogate lanes with the high-surrogate
// lanes moved one lane on, the last block's last lane carried in. One mask test a block.
#include "text/wide_units.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TARVOK_WIDE_SSE2 1
#endif

namespace tarvok {
#ifdef TARVOK_WIDE_SSE2
namespace {
constexpr uint64_t kBlock = kUtf16Block;
// Each 16-bit lane counts its narrow units, one a block: flushed before a lane could overflow.
constexpr uint64_t kBlocksPerFlush = 0x7FFF;

__m128i lanes_equal(__m128i v, uint16_t x) {
  return _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(x)));
}

__m128i load_units(const uint8_t* p, bool big) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return big ? _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)) : v;
}

uint64_t lane_sum(__m128i counts) {
  alignas(16) uint16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counts);
  uint64_t sum = 0;
  for (uint16_t c : lanes) sum += c;
  return sum;
}
}  // namespace

WideRun check_utf16_blocks(const uint8_t* data, uint64_t n, uint64_t start, bool big) {
  WideRun run = {start, 0, false, true};
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i first_plain = _mm_set1_epi16(static_cast<short>(0x20 ^ 0x8000));
  const __m128i kind_bits = _mm_set1_epi16(static_cast<short>(0xFC00));
  const __m128i high_byte = _mm_set1_epi16(static_cast<short>(0xFF00));
  __m128i carry = _mm_setzero_si128();  // lane 0 set: the last block ended on a high surrogate
  __m128i narrow = _mm_setzero_si128();
  uint64_t blocks = 0;
  for (uint64_t i = start; n >= kBlock && i <= n - kBlock; i += kBlock) {
    const __m128i v = load_units(data + i, big);
    // Controls (0000 among them) but tab, line feed, form feed and CR; FFFE and FFFF.
    const __m128i below_plain = _mm_cmplt_epi16(_mm_xor_si128(v, flip), first_plain);
    const __m128i allowed = _mm_or_si128(_mm_or_si128(lanes_equal(v, 0x09), lanes_equal(v, 0x0A)),
                                         _mm_or_si128(lanes_equal(v, 0x0C), lanes_equal(v, 0x0D)));
    __m128i fault = _mm_or_si128(_mm_andnot_si128(allowed, below_plain),
                                 _mm_or_si128(lanes_equal(v, 0xFFFE), lanes_equal(v, 0xFFFF)));
    // A low surrogate exactly after each high one, the last block's last unit included.
    const __m128i kind = _mm_and_si128(v, kind_bits);
    const __m128i high = lanes_equal(kind, 0xD800);
    const __m128i low = lanes_equal(kind, 0xDC00);
    fault = _mm_or_si128(fault, _mm_xor_si128(low, _mm_or_si128(_mm_slli_si128(high, 2), carry)));
    if (_mm_movemask_epi8(fault) != 0) {
      run.ok = false;
      return run;
    }
    carry = _mm_srli_si128(high, 14);
    // Narrow lanes are all ones: subtracting counts them.
    narrow = _mm_sub_epi16(narrow, _mm_cmpeq_epi16(_mm_and_si128(v, high_byte), _mm_setzero_si128()));
    if (++blocks == kBlocksPerFlush) {
      run.narrow += lane_sum(narrow);
      narrow = _mm_setzero_si128();
      blocks = 0;
    }
    run.end = i + kBlock;
  }
  run.narrow += lane_sum(narrow);
  run.high_surrogate = _mm_movemask_epi8(carry) != 0;
  return run;
}

uint64_t next_utf16_break_block(const uint8_t* data, uint64_t n, uint64_t from, bool big) {
  uint64_t i = from;
  for (; n >= kBlock && i <= n - kBlock; i += kBlock) {
    const __m128i v = load_units(data + i, big);
    if (_mm_movemask_epi8(_mm_or_si128(lanes_equal(v, '\n'), lanes_equal(v, '\r'))) != 0) break;
  }
  return i;
}
#else
WideRun check_utf16_blocks(const uint8_t*, uint64_t, uint64_t start, bool) {
  return {start, 0, false, true};
}

uint64_t next_utf16_break_block(const uint8_t*, uint64_t, uint64_t from, bool) { return from; }
#endif
}  // namespace tarvok
