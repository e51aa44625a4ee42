// JPEG: a start-of-frame marker for JPEG-LS at byte 3 names the lossless variant.
#include "catalogue/type_ids.h"
#include "probes/reach.h"
#include "tarvok.h"

namespace {
constexpr uint64_t kMarkerPosition = 3;
constexpr uint8_t kJpegLsStartOfFrame = 0xF7;
}  // namespace

namespace tarvok {
TypeId read_jpeg_ls(const uint8_t* data, uint64_t len) {
  return len > kMarkerPosition && data[kMarkerPosition] == kJpegLsStartOfFrame ? types::image_jls
                                                                               : kNoType;
}

bool jpeg_needs_more(const uint8_t*, uint64_t have) { return have <= kMarkerPosition; }
}  // namespace tarvok
