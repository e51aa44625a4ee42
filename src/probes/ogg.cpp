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

namespace {
struct OggReading {
  TypeId type;
  bool needs_more;  // the pages read so far end before the probe could settle
};

OggReading read_ogg_pages(const uint8_t* data, uint64_t len) {
  uint64_t page = 0;
  for (int pages = 0; pages < kMaxPages; ++pages) {
    if (page > len) return {tarvok::kNoType, true};
    const uint64_t rest = len - page;
    const uint64_t pattern_length = sizeof kCapturePattern - 1;
    const uint64_t compared = rest < pattern_length ? rest : pattern_length;
    if (compared > 0 && std::memcmp(data + page, kCapturePattern, compared) != 0) {
      return {tarvok::kNoType, false};  // a broken page ends the walk for good
    }
    if (rest < kPageHeaderSize) return {tarvok::kNoType, true};
    const uint64_t segments = data[page + kSegmentCountOffset];
    const uint64_t payload_start = page + kPageHeaderSize + segments;
    if (payload_start > len) return {tarvok::kNoType, true};
    uint64_t payload_size = 0;
    for (uint64_t s = 0; s < segments; ++s) payload_size += data[page + kPageHeaderSize + s];
    const uint64_t present = len - payload_start;
    if (segments > 0) {
      const uint64_t available = payload_size < present ? payload_size : present;
      for (const CodecHeader& codec : kCodecHeaders) {
        if (available >= codec.needed &&
            std::memcmp(data + payload_start, codec.bytes, codec.needed) == 0) {
          return {codec.type, false};
        }
      }
    }
    // A payload cut by the end may still open with a codec header, and the next page is
    // still to come.
    if (present < payload_size) return {tarvok::kNoType, true};
    page = payload_start + payload_size;
  }
  return {tarvok::kNoType, false};
}
}  // namespace

extern "C" TypeId tarvok_read_ogg(const uint8_t* data, uint64_t len) {
  return read_ogg_pages(data, len).type;
}

bool tarvok::ogg_needs_more(const uint8_t* data, uint64_t have) {
  return read_ogg_pages(data, have).needs_more;
}
