// tarvok_gzip_complete through a refill callback that hands the bytes over in pieces of sizes the
// input chooses, or over gzip files the input asks to be made first.
// Invariants: the answer is 0 or 1 and does not depend on the piece sizes; every gzip file that
// an independent decoder accepts whole (CRC included) is complete; a file made here is complete,
// and cut inside its last member it is not.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_support.h"

namespace {
constexpr size_t kOptionBytes = 8;
constexpr uint64_t kRefillCapacity = 65536;

// Option byte 0: bit 0 makes gzip members of the data first, bit 1 two members, bit 2 names
// them, bit 3 adds a comment, bit 4 an extra field, bit 5 a header CRC.
constexpr uint8_t kMakeGzip = 0x01;

struct Pieces {
  const uint8_t* data;
  uint64_t len;
  uint64_t position;
  const uint8_t* sizes;  // piece sizes, used in turn; 0 means as much as fits
  size_t size_count;
  size_t calls;
  bool touched;
};

uint64_t refill(void* user, uint8_t* buffer, uint64_t capacity) {
  Pieces* p = static_cast<Pieces*>(user);
  FUZZ_CHECK(capacity == kRefillCapacity, "refill not offered the whole 64 KiB buffer");
  // Touch the whole buffer the decoder offers once, so that a smaller buffer shows up.
  if (!p->touched) std::memset(buffer, 0xEE, capacity);
  p->touched = true;
  if (p->position >= p->len) return 0;  // and 0 again on every later call
  uint64_t n = p->size_count ? p->sizes[p->calls++ % p->size_count] : 0;
  if (n == 0 || n > capacity) n = capacity;
  if (n > p->len - p->position) n = p->len - p->position;
  std::memcpy(buffer, p->data + p->position, n);
  p->position += n;
  return n;
}

int32_t complete_in_pieces(const uint8_t* data, uint64_t len, const uint8_t* sizes,
                           size_t size_count) {
  Pieces pieces{data, len, 0, sizes, size_count, 0, false};
  const int32_t result = tarvok_gzip_complete(refill, &pieces);
  FUZZ_CHECK(result == 0 || result == 1, "gzip completeness not 0 or 1");
  return result;
}

// Whether zlib decodes the bytes as gzip members (CRC and length checked), each followed by
// nothing but zero bytes up to the next member or the end.
bool reference_complete(const uint8_t* data, uint64_t len) {
  uint64_t at = 0;
  std::vector<uint8_t> sink(1 << 16);
  bool any = false;
  while (true) {
    while (any && at < len && data[at] == 0) ++at;
    if (at == len) return any;
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, 16 + 15) != Z_OK) std::abort();
    z.next_in = const_cast<uint8_t*>(data + at);
    z.avail_in = static_cast<uInt>(len - at);
    int status;
    do {
      z.next_out = sink.data();
      z.avail_out = static_cast<uInt>(sink.size());
      status = inflate(&z, Z_NO_FLUSH);
    } while (status == Z_OK);
    at += z.total_in;
    inflateEnd(&z);
    if (status != Z_STREAM_END) return false;
    any = true;
  }
}

void append_member(const uint8_t* data, uint64_t len, uint8_t flags, std::vector<uint8_t>* out) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (deflateInit2(&z, 6, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  gz_header header;
  std::memset(&header, 0, sizeof header);
  static char name[] = "member.txt";
  static char comment[] = "made by the fuzz target";
  static unsigned char extra[] = {'A', 'B', 2, 0, 'x', 'y'};
  if (flags & 0x04) header.name = reinterpret_cast<Bytef*>(name);
  if (flags & 0x08) header.comment = reinterpret_cast<Bytef*>(comment);
  if (flags & 0x10) {
    header.extra = extra;
    header.extra_len = sizeof extra;
  }
  header.hcrc = (flags & 0x20) != 0;
  deflateSetHeader(&z, &header);
  std::vector<uint8_t> buffer(deflateBound(&z, len) + 64);
  z.next_in = const_cast<uint8_t*>(data);
  z.avail_in = static_cast<uInt>(len);
  z.next_out = buffer.data();
  z.avail_out = static_cast<uInt>(buffer.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  out->insert(out->end(), buffer.begin(), buffer.begin() + z.total_out);
  deflateEnd(&z);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  const fuzz::Input<kOptionBytes> in = fuzz::split_input<kOptionBytes>(raw, size);
  const uint8_t* o = in.option;
  const uint8_t* sizes = o + 3;
  const size_t size_count = 5;

  std::vector<uint8_t> bytes;
  uint64_t last_member_start = 0;
  const bool made = (o[0] & kMakeGzip) != 0;
  if (made) {
    const uint64_t split = (o[0] & 0x02) && in.len ? o[1] % in.len : in.len;
    append_member(in.data, split, o[0], &bytes);
    if (split < in.len) {
      bytes.insert(bytes.end(), o[2] % 4, 0);  // zero bytes may stand between members
      last_member_start = bytes.size();
      append_member(in.data + split, in.len - split, o[0], &bytes);
    }
  } else {
    bytes.assign(in.data, in.data + in.len);
  }
  const uint8_t* data = bytes.data();
  const uint64_t len = bytes.size();

  const int32_t whole = complete_in_pieces(data, len, nullptr, 0);
  FUZZ_CHECK(complete_in_pieces(data, len, sizes, size_count) == whole,
             "gzip completeness depends on the piece sizes");
  static const uint8_t kOneByte[] = {1};
  if (len <= 4096)
    FUZZ_CHECK(complete_in_pieces(data, len, kOneByte, 1) == whole,
               "gzip completeness differs when fed one byte at a time");

  if (reference_complete(data, len))
    FUZZ_CHECK(whole == 1, "a gzip file the reference decoder accepts is not complete");
  if (made) {
    FUZZ_CHECK(whole == 1, "a gzip file made here is not complete");
    const uint64_t cut = last_member_start + o[7] % (len - last_member_start);
    FUZZ_CHECK(complete_in_pieces(data, cut, sizes, size_count) == 0 || cut == last_member_start,
               "a gzip file cut inside its last member is complete");
  }
  return 0;
}
