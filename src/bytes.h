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
// when its name begins with "text/". The names only the extra rules bring are unknown without
// them: the published rules know no such name.
inline bool supplied_is_text(const SniffOptions& options) {
  const TypeId id = options.supplied_id;
  const bool known = id >= 0 && (options.extra || id < kExtraFirst || id >= kTypeIdLimit);
  if (known) return tarvok_type_is(id, types::text_plain) != 0;
  return options.supplied_type != nullptr && starts_with(options.supplied_type, "text/");
}

// Types a browser renders as a document or runs: markup, XML (SVG among it), scripts, style
// sheets and PDF. With no-sniff, no reading of the content may name one of them.
inline bool browser_renders_or_runs(TypeId type) {
  constexpr TypeId kRendered[] = {types::text_html, types::application_xml, types::application_pdf,
                                  types::text_javascript, types::text_css};
  if (type < 0) return false;
  for (TypeId kind : kRendered) {
    if (tarvok_type_is(type, kind)) return true;
  }
  return false;
}

inline bool no_sniff_refuses(const SniffOptions& options, TypeId answer) {
  return options.no_sniff != 0 && browser_renders_or_runs(answer);
}

// No supplied type, or one of the names that mean "none known": the content alone decides.
inline bool content_decides(const SniffOptions& options) {
  const char* supplied = options.supplied_type;
  return supplied == nullptr || std::strcmp(supplied, "unknown/unknown") == 0 ||
         std::strcmp(supplied, "application/unknown") == 0 || std::strcmp(supplied, "*/*") == 0;
}
}  // namespace tarvok
#endif
