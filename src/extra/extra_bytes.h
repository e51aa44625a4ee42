// Byte loads the binary readers need beyond the probes' own; callers check the bounds first.
#ifndef TARVOK_EXTRA_EXTRA_BYTES_H
#define TARVOK_EXTRA_EXTRA_BYTES_H
#include <cstdint>
#include <cstring>

namespace tarvok {
namespace extra_bytes {
inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

inline uint64_t le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; i--) v = (v << 8) | p[i];
  return v;
}

// The `len` bytes of `literal` are at data[at..] (which the caller knows to hold them).
inline bool same(const uint8_t* data, uint64_t at, const char* literal, uint64_t len) {
  return std::memcmp(data + at, literal, len) == 0;
}
}  // namespace extra_bytes
}  // namespace tarvok
#endif
