/*
 * Serves each read from a memory block whole or, when it would pass the end, not at all.
 */
#include "probes/memory_source.h"

namespace tarvok {
const uint8_t* memory_read_at(void* user, uint64_t offset, uint64_t length, uint8_t* /*scratch*/) {
  const MemorySource* source = static_cast<const MemorySource*>(user);
  // Once offset <= len the subtraction cannot wrap, while offset + length could overflow and pass.
  if (offset > source->len || source->len - offset < length) return nullptr;
  return source->data + offset;
}
}  // namespace tarvok
