// Names the format of a text: byte order marks, XML roots, "#!" scripts, marker lines, JSON.
#include <cstring>

#include "catalogue/type_ids.h"
#include "tarvok.h"
#include "text/ascii.h"
#include "text/text_rules.h"
#include "text/xml_root.h"

namespace {
namespace t = tarvok::types;
using tarvok::kNoType;

constexpr uint64_t kUtf16BomLength = 2;
constexpr uint64_t kUtf8BomLength = 3;
// "<?xml" in UTF-16 after the byte order mark.
constexpr uint64_t kUtf16XmlLength = 12;
constexpr uint8_t kUtf16BeXml[] = {0x00, 0x3C, 0x00, 0x3F, 0x00, 0x78, 0x00, 0x6D, 0x00, 0x6C};
constexpr uint8_t kUtf16LeXml[] = {0x3C, 0x00, 0x3F, 0x00, 0x78, 0x00, 0x6D, 0x00, 0x6C, 0x00};

// UTF-16 text is only told apart as XML or not: the other rules read ASCII-compatible bytes.
TypeId classify_utf16(const uint8_t* data, uint64_t len, const uint8_t* xml_open) {
  if (len < kUtf16XmlLength) return kNoType;
  return std::memcmp(data + kUtf16BomLength, xml_open, sizeof kUtf16BeXml) == 0 ? t::application_xml
                                                                                : kNoType;
}

TypeId first_character_rule(const uint8_t* text, uint64_t len, bool partial) {
  uint64_t p = 0;
  while (p < len && tarvok::is_ascii_whitespace(text[p])) p++;
  if (p >= len) return kNoType;
  if (text[p] == '<') return tarvok::classify_xml_root(text + p, len - p, false);
  if (text[p] == '[' || text[p] == '{')
    return tarvok::classify_json_text(text + p, len - p, partial);
  return kNoType;
}
}  // namespace

extern "C" TypeId tarvok_read_text(const uint8_t* data, uint64_t len, TypeId type, int partial,
                                   char* interpreter) {
  if (len >= kUtf16BomLength && data[0] == 0xFE && data[1] == 0xFF) {
    return classify_utf16(data, len, kUtf16BeXml);
  }
  if (len >= kUtf16BomLength && data[0] == 0xFF && data[1] == 0xFE) {
    return classify_utf16(data, len, kUtf16LeXml);
  }
  const uint8_t* text = data;
  uint64_t n = len;
  if (len >= kUtf8BomLength && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    text += kUtf8BomLength;
    n -= kUtf8BomLength;
  }
  if (type == t::application_xml) return tarvok::classify_xml_root(text, n, true);
  if (n >= 5 && std::memcmp(text, "<?xml", 5) == 0) {
    TypeId root = tarvok::classify_xml_root(text, n, true);
    return root != kNoType ? root : t::application_xml;
  }
  if (n >= 2 && text[0] == '#' && text[1] == '!') {
    return tarvok::read_script_line(text, n, interpreter);
  }
  TypeId marker = tarvok::match_text_marker(text, n);
  if (marker != kNoType) return marker;
  return first_character_rule(text, n, partial != 0);
}
