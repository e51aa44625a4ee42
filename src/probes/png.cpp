// PNG: an animation control chunk before the image data makes the file an animated PNG.
#include <cstring>

#include "catalogue/type_ids.h"
#include "bytes.h"
#include "probes/reach.h"
#include "tarvok.h"

namespace {
constexpr uint64_t kSignatureSize = 8;
constexpr uint64_t kChunkHeaderSize = 8;  // data length and chunk type
constexpr uint64_t kChunkCrcSize = 4;
constexpr uint64_t kChunkTypeOffset = 4;
constexpr int kMaxChunks = 64;

// The chunks up to the image data; *cut says whether the walk ran out of bytes first.
TypeId walk_chunks(const uint8_t* data, uint64_t len, bool* cut) {
  *cut = false;
  uint64_t chunk = kSignatureSize;
  for (int chunks = 0; chunks < kMaxChunks; ++chunks) {
    if (chunk > len || len - chunk < kChunkHeaderSize) {
      *cut = true;
      return tarvok::kNoType;
    }
    const uint8_t* type = data + chunk + kChunkTypeOffset;
    // The animation control chunk decides even when its own data is cut off.
    if (std::memcmp(type, "acTL", 4) == 0) return tarvok::types::image_apng;
    if (std::memcmp(type, "IDAT", 4) == 0) return tarvok::kNoType;
    const uint64_t length = tarvok::load_be32(data + chunk);
    const uint64_t end = chunk + kChunkHeaderSize + length + kChunkCrcSize;
    if (end > len) {
      *cut = true;
      return tarvok::kNoType;
    }
    chunk = end;
  }
  return tarvok::kNoType;
}
}  // namespace

extern "C" TypeId tarvok_read_png(const uint8_t* data, uint64_t len) {
  bool cut = false;
  return walk_chunks(data, len, &cut);
}

bool tarvok::png_needs_more(const uint8_t* data, uint64_t have) {
  bool cut = false;
  walk_chunks(data, have, &cut);
  return cut;
}
