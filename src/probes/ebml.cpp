// EBML: tell WebM from other Matroska files by the DocType of the EBML header. A byte scan for
// the DocType element rather than a parse of the element tree: the header is small and the
// first DocType found decides.
#include <cstring>

#include "catalogue/type_ids.h"
#include "tarvok.h"

namespace {
constexpr uint64_t kMinLength = 8;
constexpr uint64_t kSearchLimit = 4096;
constexpr uint64_t kFirstSearchPosition = 4;  // past the EBML magic
constexpr uint8_t kDocTypeId[] = {0x42, 0x82};
constexpr char kWebm[] = "webm";
constexpr char kMatroska[] = "matroska";
constexpr uint64_t kWebmSize = sizeof kWebm - 1;
constexpr uint64_t kMatroskaSize = sizeof kMatroska - 1;

// The length in bytes of the variable-length integer whose first byte is `first`; 0 when none.
uint64_t vint_length(uint8_t first) {
  for (uint64_t length = 1; length <= 8; ++length) {
    if (first & (0x80u >> (length - 1))) return length;
  }
  return 0;
}
}  // namespace

extern "C" TypeId tarvok_read_ebml(const uint8_t* data, uint64_t len) {
  if (len < kMinLength) return tarvok::kNoType;
  const uint64_t limit = len < kSearchLimit ? len : kSearchLimit;
  for (uint64_t i = kFirstSearchPosition; i + 3 < limit; ++i) {
    if (data[i] != kDocTypeId[0] || data[i + 1] != kDocTypeId[1]) continue;
    const uint64_t size_length = vint_length(data[i + 2]);
    if (size_length == 0) continue;
    const uint64_t start = i + 2 + size_length;
    if (start + kWebmSize <= limit && std::memcmp(data + start, kWebm, kWebmSize) == 0) {
      return tarvok::types::video_webm;
    }
    if (start + kMatroskaSize <= limit &&
        std::memcmp(data + start, kMatroska, kMatroskaSize) == 0) {
      return tarvok::kNoType;  // plain Matroska: the container type already says it
    }
  }
  return tarvok::kNoType;
}
