// The attribute reader of the HTML meta prescan, shared with its tests.
#ifndef TARVOK_TEXT_META_PRESCAN_H
#define TARVOK_TEXT_META_PRESCAN_H
#include <cstdint>

namespace tarvok {
constexpr uint64_t kAttributeNameMax = 64;
constexpr uint64_t kAttributeValueMax = 256;

// Attribute names and values are stored with A-Z lowered and cut to their buffers.
struct AttributeCursor {
  const uint8_t* data;
  uint64_t bound;  // bytes that may be read: min(len, 1024)
  uint64_t position;
  uint8_t name[kAttributeNameMax];
  uint64_t name_length;
  uint8_t value[kAttributeValueMax];
  uint64_t value_length;
  uint64_t value_start;  // where the value's bytes begin in data, as written (case kept)
};

// Reads one attribute at the cursor; false when there is none (or the bytes ran out inside it).
bool get_attribute(AttributeCursor* cursor);
// The charset named in a meta element's content value ("text/html; charset=..."); the length
// of the name found, 0 when none of 1 to 63 bytes is there.
uint64_t extract_content_charset(const uint8_t* value, uint64_t len, uint64_t* start_out);
}  // namespace tarvok
#endif
