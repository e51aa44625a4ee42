// The OLE2 probe over memory and over a read-at callback that copies every request into the
// probe's scratch. Invariants: both ways give the same type and encryption answer, encryption is
// never reported as 0, and no request reaches outside the bytes.
#include <cstring>

#include "fuzz_support.h"

namespace {
struct Source {
  const uint8_t* data;
  uint64_t len;
};

// Answers from the scratch buffer, never from the source, so that a request larger than the
// probe's scratch shows up as a write past it.
const uint8_t* copying_read_at(void* user, uint64_t offset, uint64_t length, uint8_t* scratch) {
  const Source* source = static_cast<const Source*>(user);
  if (offset > source->len || length > source->len - offset) return nullptr;
  if (length) std::memcpy(scratch, source->data + offset, length);
  return scratch;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t encrypted_memory = 99;
  const TypeId in_memory = tarvok_read_ole2(data, size, &encrypted_memory);
  FUZZ_CHECK(fuzz::valid_type(in_memory), "OLE2 answer out of range");
  FUZZ_CHECK(encrypted_memory == -1 || encrypted_memory == 1, "OLE2 encryption not -1 or 1");

  Source source{data, size};
  int32_t encrypted_callback = 99;
  const TypeId through_callback =
      tarvok_read_ole2_at(copying_read_at, &source, &encrypted_callback);
  FUZZ_CHECK(through_callback == in_memory, "OLE2 answer depends on how the bytes are read");
  FUZZ_CHECK(encrypted_callback == encrypted_memory,
             "OLE2 encryption depends on how the bytes are read");
  return 0;
}
