// tarvok_inflate over raw DEFLATE bytes, or over bytes the input asks to be deflated first.
// Invariants: the output never passes its capacity (guard bytes after it stay untouched); a
// smaller capacity gives a prefix of the output of a larger one; a cut stream gives a prefix of
// the whole stream's output; the output agrees with an independent decoder on every byte both
// produce, is complete where that decoder finds the stream complete, and reproduces exactly
// what was deflated.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_support.h"

namespace {
constexpr size_t kOptionBytes = 6;
constexpr uint64_t kLargeCapacity = 1 << 18;
constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0xA5;

// Option byte 0: bit 0 deflates the data first; bits 1-4 the level, bits 5-6 the strategy.
constexpr uint8_t kDeflateFirst = 0x01;

// Decodes into a buffer of capacity + kGuardBytes and checks that the guard stays as it was.
uint64_t guarded_inflate(const uint8_t* src, uint64_t len, uint64_t capacity,
                         std::vector<uint8_t>* out) {
  // One buffer for every call (fresh large blocks each time cost more than the decoding).
  static uint8_t* const buffer = new uint8_t[kLargeCapacity + kGuardBytes];
  std::memset(buffer + capacity, kGuard, kGuardBytes);
  const uint64_t n = tarvok_inflate(src, len, buffer, capacity);
  FUZZ_CHECK(n <= capacity, "inflate reported more than its capacity");
  for (size_t k = 0; k < kGuardBytes; ++k)
    FUZZ_CHECK(buffer[capacity + k] == kGuard, "inflate wrote past its capacity");
  out->assign(buffer, buffer + n);
  return n;
}

bool is_prefix(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The output of zlib's raw decoder, and whether it found the final block's end.
bool reference_inflate(const uint8_t* src, uint64_t len, std::vector<uint8_t>* out) {
  static uint8_t* const buffer = new uint8_t[kLargeCapacity];
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, -15) != Z_OK) std::abort();
  z.next_in = const_cast<uint8_t*>(src);
  z.avail_in = static_cast<uInt>(len);
  z.next_out = buffer;
  z.avail_out = static_cast<uInt>(kLargeCapacity);
  const int status = inflate(&z, Z_SYNC_FLUSH);
  out->assign(buffer, buffer + z.total_out);
  inflateEnd(&z);
  return status == Z_STREAM_END;
}

bool deflate_bytes(const uint8_t* data, uint64_t len, int level, int strategy,
                   std::vector<uint8_t>* out) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) return false;
  out->assign(deflateBound(&z, len), 0);
  z.next_in = const_cast<uint8_t*>(data);
  z.avail_in = static_cast<uInt>(len);
  z.next_out = out->data();
  z.avail_out = static_cast<uInt>(out->size());
  const int status = deflate(&z, Z_FINISH);
  out->resize(z.total_out);
  deflateEnd(&z);
  return status == Z_STREAM_END;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  const fuzz::Input<kOptionBytes> in = fuzz::split_input<kOptionBytes>(raw, size);
  const uint8_t* o = in.option;
  const uint64_t small_capacity = fuzz::u16(o + 1) % 1024;
  const uint64_t mid_capacity = fuzz::u16(o + 3);

  std::vector<uint8_t> deflated;
  const bool deflate_first = (o[0] & kDeflateFirst) != 0;
  if (deflate_first) {
    static const int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_FIXED};
    if (!deflate_bytes(in.data, in.len, (o[0] >> 1) % 10, kStrategies[(o[0] >> 5) & 3],
                       &deflated))
      return 0;
  } else {
    deflated.assign(in.data, in.data + in.len);
  }
  fuzz::Copy src(deflated.data(), deflated.size());
  const uint64_t len = deflated.size();

  std::vector<uint8_t> full, part, cut, reference;
  guarded_inflate(src.get(), len, kLargeCapacity, &full);

  FUZZ_CHECK(tarvok_inflate(src.get(), len, nullptr, 0) == 0, "capacity 0 decoded something");
  for (uint64_t capacity : {small_capacity, mid_capacity, uint64_t{1}}) {
    guarded_inflate(src.get(), len, capacity, &part);
    FUZZ_CHECK(part.size() == std::min<uint64_t>(capacity, full.size()),
               "a smaller capacity stopped early");
    FUZZ_CHECK(is_prefix(part, full), "a smaller capacity gave other bytes");
  }
  // Exactly sized, so that AddressSanitizer sees a write one past the end.
  if (small_capacity) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[small_capacity]);
    tarvok_inflate(src.get(), len, exact.get(), small_capacity);
  }

  const uint64_t cut_len = len ? fuzz::u16(o + 4) % (len + 1) : 0;
  fuzz::Copy cut_src(src.get(), cut_len);
  guarded_inflate(cut_src.get(), cut_len, kLargeCapacity, &cut);
  FUZZ_CHECK(is_prefix(cut, full), "a cut stream is not a prefix of the whole");

  const bool complete = reference_inflate(src.get(), len, &reference);
  const size_t common = std::min(reference.size(), full.size());
  FUZZ_CHECK(std::equal(full.begin(), full.begin() + common, reference.begin()),
             "inflate disagrees with the reference decoder");
  if (full.size() < kLargeCapacity)
    FUZZ_CHECK(full.size() >= reference.size(), "inflate stopped before the reference decoder");
  if (complete)
    FUZZ_CHECK(full.size() == std::min<uint64_t>(reference.size(), kLargeCapacity),
               "inflate did not finish a stream the reference decoder finished");
  if (deflate_first && in.len <= kLargeCapacity)
    FUZZ_CHECK(full.size() == in.len && std::equal(full.begin(), full.end(), in.data),
               "inflate did not give back what was deflated");
  return 0;
}
