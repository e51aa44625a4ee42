// Bytes held in memory, served through the ReadAtCallback interface so that a probe written for
// files reads them the same way.
#ifndef TARVOK_PROBES_MEMORY_SOURCE_H
#define TARVOK_PROBES_MEMORY_SOURCE_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
struct MemorySource {
  const uint8_t* data;
  uint64_t len;
};

// A ReadAtCallback over a MemorySource: points into the bytes, copies nothing, ignores scratch.
const uint8_t* memory_read_at(void* user, uint64_t offset, uint64_t length, uint8_t* scratch);
}  // namespace tarvok
#endif
