// Whether a whole gzip file, pulled through a callback, is made of complete, well-formed members
// with only zero padding between and after them. Structure and ISIZE decide; CRCs are not checked.
#include <cstdlib>

#include "bytes.h"
#include "probes/inflate.h"
#include "tarvok.h"

namespace tarvok {
namespace {

constexpr uint64_t kRefillCapacity = 65536;

bool skip_bytes(InflateState* s, uint64_t n) {
  uint8_t byte = 0;
  for (uint64_t i = 0; i < n; ++i) {
    if (!inflate_read_byte(s, &byte)) return false;
  }
  return true;
}

bool skip_zero_terminated(InflateState* s) {
  uint8_t byte = 0;
  do {
    if (!inflate_read_byte(s, &byte)) return false;
  } while (byte != 0);
  return true;
}

// One member whose first byte the caller has already read.
bool member_is_valid(InflateState* s, uint8_t first) {
  uint8_t header[kGzipFixedHeaderSize] = {first};
  for (uint64_t i = 1; i < kGzipFixedHeaderSize; ++i) {
    if (!inflate_read_byte(s, &header[i])) return false;
  }
  if (header[0] != kGzipId1 || header[1] != kGzipId2 || header[2] != kGzipMethodDeflate) return false;
  const uint8_t flags = header[3];
  if (flags & kGzipFlagExtra) {
    uint8_t xlen[2] = {};
    if (!inflate_read_byte(s, &xlen[0]) || !inflate_read_byte(s, &xlen[1])) return false;
    if (!skip_bytes(s, load_le16(xlen))) return false;
  }
  if ((flags & kGzipFlagName) && !skip_zero_terminated(s)) return false;
  if ((flags & kGzipFlagComment) && !skip_zero_terminated(s)) return false;
  if ((flags & kGzipFlagHeaderCrc) && !skip_bytes(s, 2)) return false;

  s->bit_buffer = 0;
  s->bit_count = 0;
  s->output_before += s->output_count;
  s->output_count = 0;
  if (inflate_blocks(s) == 0) return false;

  // The bits left over belong to the last byte fetched; the trailer starts at the next byte.
  uint8_t trailer[8] = {};
  for (uint8_t& byte : trailer) {
    if (!inflate_read_byte(s, &byte)) return false;
  }
  const uint32_t isize = load_le32(trailer + 4);
  return isize == static_cast<uint32_t>(s->output_count);
}

}  // namespace
}  // namespace tarvok

extern "C" int32_t tarvok_gzip_complete(RefillCallback refill, void* user) {
  return tarvok::gzip_complete_polled(refill, user, nullptr, nullptr);
}

int32_t tarvok::gzip_complete_polled(RefillCallback refill, void* user, InflateWorkPoll poll,
                                     void* poll_user) {
  using tarvok::InflateState;
  auto* s = static_cast<InflateState*>(std::calloc(1, sizeof(InflateState)));
  auto* buffer = static_cast<uint8_t*>(std::malloc(tarvok::kRefillCapacity));
  if (s == nullptr || buffer == nullptr) {
    std::free(buffer);
    std::free(s);
    return -1;
  }
  s->refill = refill;
  s->refill_user = user;
  s->refill_buffer = buffer;
  s->refill_capacity = tarvok::kRefillCapacity;
  s->work_poll = poll;
  s->work_user = poll_user;
  s->work_next = kInflatePollBytes;

  int32_t result = 0;
  uint8_t byte = 0;
  if (refill != nullptr && tarvok::inflate_read_byte(s, &byte)) {
    for (;;) {
      if (!tarvok::member_is_valid(s, byte)) {
        result = 0;
        break;
      }
      bool more = false;
      while (tarvok::inflate_read_byte(s, &byte)) {
        if (byte != 0) {
          more = true;
          break;
        }
      }
      if (!more) {
        result = 1;
        break;
      }
    }
  }
  std::free(buffer);
  std::free(s);
  return result;
}
