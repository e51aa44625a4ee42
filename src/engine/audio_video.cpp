// MP4, WebM and MP3 (without ID3) checks, and the audio/video matching that combines them with
// the group 3 signature rows.
#include <cstring>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "engine/engine.h"
#include "tarvok.h"

namespace types = tarvok::types;

namespace {
constexpr uint64_t kMp4MinLength = 12;
constexpr uint64_t kBoxTypeOffset = 4;
// Up to this many bytes the WebM check depends on the length itself (size field clipping and
// the room left after it); beyond it only a run of zero padding still reaching the end can.
constexpr uint64_t kWebmShortPrefix = 63;
constexpr uint64_t kWebmLastScanPosition = 37;
constexpr uint64_t kVintMaxSize = 8;
constexpr uint32_t kMpeg1FrameScale = 144;
constexpr uint32_t kOtherFrameScale = 72;

constexpr uint32_t kSampleRates[4] = {44100, 48000, 32000, 0};
constexpr uint32_t kMpeg1BitRates[16] = {0,      32000,  40000,  48000,  56000,  64000,
                                         80000,  96000,  112000, 128000, 160000, 192000,
                                         224000, 256000, 320000, 0};
constexpr uint32_t kMpeg2BitRates[16] = {0,     8000,  16000, 24000,  32000,  40000,
                                         48000, 56000, 64000, 80000,  96000,  112000,
                                         128000, 144000, 160000, 0};

const uint8_t kWebm[4] = {'w', 'e', 'b', 'm'};
const uint8_t kFtyp[4] = {'f', 't', 'y', 'p'};
const uint8_t kEbmlMagic[4] = {0x1A, 0x45, 0xDF, 0xA3};

bool is_mp4_brand(const uint8_t* p) { return p[0] == 'm' && p[1] == 'p' && p[2] == '4'; }
}  // namespace

extern "C" int tarvok_match_mp4(const uint8_t* data, uint64_t len) {
  if (len < kMp4MinLength) return 0;
  uint64_t box_size = tarvok::load_be32(data);
  if (len < box_size || box_size % 4 != 0) return 0;
  if (std::memcmp(data + kBoxTypeOffset, kFtyp, sizeof kFtyp) != 0) return 0;
  if (is_mp4_brand(data + 8)) return 1;
  // box_size <= len, so p + 2 < box_size keeps every read inside the buffer
  for (uint64_t p = 16; p < box_size; p += 4) {
    if (p + 3 <= len && is_mp4_brand(data + p)) return 1;
  }
  return 0;
}

namespace tarvok {
// The WebM scan over len bytes. Skipping the zero padding before "webm" is a look-ahead: a failed
// test goes on one byte after the size field. *open, when given, says whether a DocType value
// is still zero padding up to len (or "webm" cut by len), so that more bytes could complete it.
bool scan_webm(const uint8_t* data, uint64_t len, bool* open) {
  if (open) *open = false;
  if (len < 5 || std::memcmp(data, kEbmlMagic, sizeof kEbmlMagic) != 0) return false;
  uint64_t iter = 4;
  while (iter + 1 < len && iter <= kWebmLastScanPosition) {
    if (data[iter] == 0x42 && data[iter + 1] == 0x82) {
      iter += 2;
      if (iter >= len) return false;
      uint8_t first = data[iter];
      uint64_t size = 1;
      for (uint8_t mask = 0x80; size <= kVintMaxSize && !(first & mask) && mask; mask >>= 1) size++;
      if (size > kVintMaxSize) size = kVintMaxSize;
      uint64_t remaining = len - iter;
      if (size > remaining - 1) size = remaining - 1;
      iter += size;
      if (iter + 4 >= len) return false;
      uint64_t value = iter;
      while (value < len && data[value] == 0x00) value++;
      if (len - value >= sizeof kWebm && std::memcmp(data + value, kWebm, sizeof kWebm) == 0) {
        return true;
      }
      if (open && len - value < sizeof kWebm &&
          std::memcmp(data + value, kWebm, len - value) == 0) {
        *open = true;
      }
    }
    iter++;
  }
  return false;
}
}  // namespace tarvok

extern "C" int tarvok_match_webm(const uint8_t* data, uint64_t len) {
  return tarvok::scan_webm(data, len, nullptr) ? 1 : 0;
}

namespace tarvok {
bool is_mp3_frame_header(const uint8_t* data) {
  if (data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) return false;
  uint8_t layer = (data[1] >> 1) & 0x03;
  if (layer == 0) return false;
  if ((data[2] >> 4) == 15) return false;
  if (((data[2] >> 2) & 0x03) == 3) return false;
  return layer == 1;
}
}  // namespace tarvok

extern "C" int tarvok_match_mp3(const uint8_t* data, uint64_t len) {
  if (len < 4 || !tarvok::is_mp3_frame_header(data)) return 0;
  uint8_t version = (data[1] >> 3) & 0x03;
  uint8_t bitrate_index = data[2] >> 4;
  uint8_t samplerate_index = (data[2] >> 2) & 0x03;
  uint32_t padding = (data[2] >> 1) & 0x01;
  uint32_t sample_rate = kSampleRates[samplerate_index];
  if (version == 2) sample_rate /= 2;
  if (version == 0) sample_rate /= 4;
  if (sample_rate == 0) return 0;
  uint32_t bit_rate = (version & 1) ? kMpeg1BitRates[bitrate_index] : kMpeg2BitRates[bitrate_index];
  uint32_t scale = version == 3 ? kMpeg1FrameScale : kOtherFrameScale;
  uint64_t frame_size = static_cast<uint64_t>(scale) * bit_rate / sample_rate + padding;
  if (frame_size <= 3 || len < frame_size + 4) return 0;
  return tarvok::is_mp3_frame_header(data + frame_size) ? 1 : 0;
}

namespace tarvok {
TypeId match_audio_video(const uint8_t* data, uint64_t len) {
  const TypeId hit = scan_group(kGroupAudioVideo, data, len);
  return hit >= 0 ? hit : audio_video_checks(data, len);
}

TypeId audio_video_checks(const uint8_t* data, uint64_t len) {
  if (len > 11 && tarvok_match_mp4(data, len)) return types::video_mp4;
  if (tarvok_match_webm(data, len)) return types::video_webm;
  if (tarvok_match_mp3(data, len)) return types::audio_mpeg;
  return kNoType;
}
}  // namespace tarvok

namespace tarvok {
bool audio_video_checks_may_match(const uint8_t* data, uint64_t have, uint64_t limit) {
  const uint64_t lim = limit < kHeaderSize ? limit : kHeaderSize;
  const uint64_t n = have < lim ? have : lim;
  if (n <= kBoxTypeOffset) return true;
  if (n < kBoxTypeOffset + sizeof kFtyp) {
    if (std::memcmp(data + kBoxTypeOffset, kFtyp, n - kBoxTypeOffset) == 0) return true;
  } else if (std::memcmp(data + kBoxTypeOffset, kFtyp, sizeof kFtyp) == 0) {
    // The check reads 12 bytes even for a shorter box: a box of 0, 4 or 8 bytes can still match
    // at 12. Any other size below 12 is not a multiple of 4 and never matches.
    uint64_t need = load_be32(data);
    if (need < kMp4MinLength && need % 4 == 0) need = kMp4MinLength;
    if (need >= kMp4MinLength && n < need && lim >= need) return true;
  }
  if (std::memcmp(data, kEbmlMagic, sizeof kEbmlMagic) == 0 && n < lim) {
    if (n <= kWebmShortPrefix) return true;
    bool open = false;
    scan_webm(data, n, &open);
    if (open) return true;
  }
  // A Layer III header whose second frame has not arrived.
  return data[0] == 0xFF && !tarvok_match_mp3(data, n) && (data[1] & 0xE0) == 0xE0 &&
         ((data[1] >> 1) & 0x03) == 1 && n < lim;
}
}  // namespace tarvok
