// Ogg: name the codec by the identification header that opens the first packet of a page.
#include <cstring>

#include "catalogue/type_ids.h"
#include "probes/reach.h"
#include "tarvok.h"

namespace types = tarvok::types;

namespace {
constexpr uint64_t kPageHeaderSize = 27;
constexpr uint64_t kSegmentCountOffset = 26;
constexpr char kCapturePattern[] = "OggS";
constexpr int kMaxPages = 4;

struct CodecHeader {
  const char* bytes;
  uint64_t needed;
  TypeId type;
};

// Tried in this order; each only when the payload present holds `needed` bytes.
constexpr CodecHeader kCodecHeaders[] = {
    {"\x01vorbis", 7, types::audio_ogg},
    {"OpusHead", 8, types::audio_opus},
    {"\x7F"
     "FLAC",
     5, types::audio_ogg},
    {"Speex   ", 8, types::audio_ogg},
    {"\x80theora", 7, types::video_ogg},
    {"\x01video", 6, types::video_ogg},
};
}  // namespace

extern "C" TypeId tarvok_read_ogg(const uint8_t* data, uint64_t len) {
  uint64_t page = 0;
  for (int pages = 0; pages < kMaxPages; ++pages) {
    if (page > len || len - page < kPageHeaderSize) return tarvok::kNoType;
    if (std::memcmp(data + page, kCapturePattern, sizeof kCapturePattern - 1) != 0) {
      return tarvok::kNoType;
    }
    const uint64_t segments = data[page + kSegmentCountOffset];
    const uint64_t payload_start = page + kPageHeaderSize + segments;
    if (payload_start > len) return tarvok::kNoType;
    uint64_t payload_size = 0;
    for (uint64_t s = 0; s < segments; ++s) payload_size += data[page + kPageHeaderSize + s];
    if (segments > 0) {
      const uint64_t present = len - payload_start;
      const uint64_t available = payload_size < present ? payload_size : present;
      for (const CodecHeader& codec : kCodecHeaders) {
        if (available >= codec.needed &&
            std::memcmp(data + payload_start, codec.bytes, codec.needed) == 0) {
          return codec.type;
        }
      }
    }
    page = payload_start + payload_size;
  }
  return tarvok::kNoType;
}

bool tarvok::ogg_needs_more(const uint8_t* data, uint64_t have) {
  return tarvok_read_ogg(data, have) == tarvok::kNoType;
}
