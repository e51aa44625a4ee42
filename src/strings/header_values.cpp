// Splitting an HTTP header value list at its commas.
#include "strings/media_type.h"

namespace tarvok {
uint64_t header_value_end(const uint8_t* bytes, uint64_t length, uint64_t from) {
  bool quoted = false;
  for (uint64_t i = from; i < length; i++) {
    const uint8_t b = bytes[i];
    if (quoted && b == '\\') {
      i++;  // the escaped byte, whatever it is
    } else if (b == '"') {
      quoted = !quoted;
    } else if (!quoted && b == ',') {
      return i;
    }
  }
  return length;
}
}  // namespace tarvok
