// Fixed-width integer loads for the probes. Callers check the bounds first; these only assemble
// bytes, so they work on any alignment and any host byte order.
#ifndef TARVOK_PROBES_BYTE_READERS_H
#define TARVOK_PROBES_BYTE_READERS_H
#include <cstdint>

namespace tarvok {
inline uint16_t load_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t load_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint32_t load_be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
}  // namespace tarvok
#endif
