// The byte comparison the binary readers share; the loads are those of bytes.h.
#ifndef TARVOK_EXTRA_EXTRA_BYTES_H
#define TARVOK_EXTRA_EXTRA_BYTES_H
#include <cstdint>
#include <cstring>

namespace tarvok {
namespace extra_bytes {
// The `len` bytes of `literal` are at data[at..], within the n bytes there are: a reader's own
// length check before it cannot then be one byte short.
inline bool same(const uint8_t* data, uint64_t n, uint64_t at, const char* literal,
                 uint64_t len) {
  return at <= n && len <= n - at && std::memcmp(data + at, literal, len) == 0;
}
}  // namespace extra_bytes
}  // namespace tarvok
#endif
