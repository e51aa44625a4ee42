// Readers of images and media: MPEG program and video streams, ASF and binary netpbm.
#include "bytes.h"
#include "catalogue/type_ids.h"
#include "extra/extra_binary.h"
#include "extra/extra_bytes.h"

namespace tarvok {
namespace {
namespace t = types;
using extra_bytes::same;

bool start_code(const uint8_t* data, uint64_t n, uint64_t at) {
  return at + 4 <= n && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1;
}

// --- MPEG program stream: a pack header, then the next start code right after it.
constexpr uint8_t kPackStart = 0xBA;
constexpr uint8_t kSequenceHeader = 0xB3;
constexpr uint8_t kFirstStreamCode = 0xB9;  // end code, pack, system header, then PES streams
constexpr uint64_t kMpeg1PackSize = 12;
constexpr uint64_t kMpeg2PackSize = 14;
constexpr uint8_t kMpeg2StuffingMask = 0x07;
constexpr uint64_t kSequenceHeaderSize = 8;

// --- ASF: the header object's GUID, its size and child count, then its first child.
constexpr uint8_t kAsfHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                        0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint64_t kAsfHeaderSize = 30;
constexpr uint64_t kAsfObjectSize = 24;  // a GUID and a 64-bit size
constexpr uint64_t kAsfReservedOffset = 28;

// --- netpbm: "P4", "P5" or "P6", then width, height and (but for P4) the largest value, as
// decimal numbers between whitespace and comments.
constexpr uint64_t kPnmNumberDigitsMax = 10;
constexpr uint64_t kPnmMaxValue = 65535;

bool pnm_space(uint8_t b) {
  return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f' || b == '\v';
}

// Reads the next number of the header at *at; false when it is not there or not a number.
bool pnm_number(const uint8_t* data, uint64_t n, uint64_t* at, uint64_t* value) {
  uint64_t p = *at;
  for (;;) {
    while (p < n && pnm_space(data[p])) p++;
    if (p < n && data[p] == '#') {
      while (p < n && data[p] != '\n' && data[p] != '\r') p++;
      continue;
    }
    break;
  }
  uint64_t v = 0;
  uint64_t digits = 0;
  while (p < n && data[p] >= '0' && data[p] <= '9' && digits < kPnmNumberDigitsMax) {
    v = v * 10 + (data[p] - '0');
    p++;
    digits++;
  }
  if (digits == 0 || p >= n || !pnm_space(data[p])) return false;
  *at = p;
  *value = v;
  return true;
}

}  // namespace

TypeId read_mpeg_stream(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (!start_code(data, n, 0)) return kNoType;
  if (data[3] == kPackStart) {
    if (n < kMpeg1PackSize) return kNoType;
    uint64_t next;
    if ((data[4] & 0xC4) == 0x44) {
      if (n < kMpeg2PackSize) return kNoType;
      next = kMpeg2PackSize + (data[13] & kMpeg2StuffingMask);
    } else if ((data[4] & 0xF1) == 0x21) {
      next = kMpeg1PackSize;
    } else {
      return kNoType;
    }
    if (next + 4 > n) return reader_answer(confidence, t::video_mpeg, false);
    if (!start_code(data, n, next) || data[next + 3] < kFirstStreamCode) return kNoType;
    return reader_answer(confidence, t::video_mpeg, true);
  }
  if (data[3] == kSequenceHeader && n >= kSequenceHeaderSize) {
    const uint32_t width = (uint32_t{data[4]} << 4) | (data[5] >> 4);
    const uint32_t height = ((uint32_t{data[5]} & 0x0F) << 8) | data[6];
    const uint8_t aspect = data[7] >> 4;
    const uint8_t rate = data[7] & 0x0F;
    if (width == 0 || height == 0 || aspect == 0 || aspect > 14 || rate == 0 || rate > 8) {
      return kNoType;
    }
    return reader_answer(confidence, t::video_mpeg, false);
  }
  return kNoType;
}

TypeId read_asf(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kAsfHeaderSize ||
      !same(data, 0, reinterpret_cast<const char*>(kAsfHeaderGuid), sizeof kAsfHeaderGuid)) {
    return kNoType;
  }
  const uint64_t size = load_le64(data + 16);
  if (size < kAsfHeaderSize || data[kAsfReservedOffset] != 0x01 ||
      data[kAsfReservedOffset + 1] != 0x02) {
    return kNoType;
  }
  if (kAsfHeaderSize + kAsfObjectSize > n || load_le32(data + 24) == 0) {
    return reader_answer(confidence, t::video_x_ms_asf, false);
  }
  // The first child object must fit inside the header object.
  const uint64_t child = load_le64(data + kAsfHeaderSize + 16);
  if (child < kAsfObjectSize || child > size - kAsfHeaderSize) return kNoType;
  return reader_answer(confidence, t::video_x_ms_asf, true);
}

TypeId read_netpbm(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < 3 || data[0] != 'P' || data[1] < '4' || data[1] > '6' || !pnm_space(data[2])) {
    return kNoType;
  }
  uint64_t at = 2;
  uint64_t width = 0;
  uint64_t height = 0;
  if (!pnm_number(data, n, &at, &width) || !pnm_number(data, n, &at, &height)) return kNoType;
  if (width == 0 || height == 0) return kNoType;
  if (data[1] == '4') return reader_answer(confidence, t::image_x_portable_bitmap, false);
  uint64_t max_value = 0;
  if (!pnm_number(data, n, &at, &max_value) || max_value == 0 || max_value > kPnmMaxValue) {
    return kNoType;
  }
  return reader_answer(confidence,
                data[1] == '5' ? t::image_x_portable_graymap : t::image_x_portable_pixmap, false);
}

}  // namespace tarvok
