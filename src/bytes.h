// Small byte facts every room of the core shares: fixed-width loads, the prefix test, the sniff's
// whitespace, the gzip header, and whether a supplied type is text. Callers check bounds first;
// the loads only assemble bytes, so they work on any alignment and any host byte order.
#ifndef TARVOK_BYTES_H
#define TARVOK_BYTES_H
#include <cstdint>
#include <cstring>

#include "catalogue/type_ids.h"
#include "tarvok.h"

namespace tarvok {
inline uint16_t load_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint16_t load_be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

inline uint32_t load_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t load_le64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

inline uint16_t load_be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

inline uint32_t load_be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline bool starts_with(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// TAB, LF, FF, CR, SPACE: what signature rows skip, and the HTML and XML sense of whitespace.
inline bool is_sniff_whitespace(uint8_t b) {
  return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20;
}

// The gzip member header: magic, method, flags, and the 10 bytes before the optional fields.
constexpr uint8_t kGzipId1 = 0x1F;
constexpr uint8_t kGzipId2 = 0x8B;
constexpr uint8_t kGzipMethodDeflate = 8;
constexpr uint64_t kGzipFixedHeaderSize = 10;
constexpr uint8_t kGzipFlagHeaderCrc = 0x02;
constexpr uint8_t kGzipFlagExtra = 0x04;
constexpr uint8_t kGzipFlagName = 0x08;
constexpr uint8_t kGzipFlagComment = 0x10;

// A supplied type the catalogue knows is text when it is a kind of text/plain; an unknown one
// when its name begins with "text/".
inline bool supplied_is_text(const SniffOptions& options) {
  if (options.supplied_id >= 0) return tarvok_type_is(options.supplied_id, types::text_plain) != 0;
  return options.supplied_type != nullptr && starts_with(options.supplied_type, "text/");
}

// No supplied type, or one of the names that mean "none known": the content alone decides.
inline bool content_decides(const SniffOptions& options) {
  const char* supplied = options.supplied_type;
  return supplied == nullptr || std::strcmp(supplied, "unknown/unknown") == 0 ||
         std::strcmp(supplied, "application/unknown") == 0 || std::strcmp(supplied, "*/*") == 0;
}
}  // namespace tarvok
#endif
