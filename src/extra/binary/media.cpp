// Readers of images and media: MPEG program and video streams, ASF, binary netpbm, Truevision
// TGA, PCX, GIMP's XCF and JBIG.
#include "bytes.h"
#include "catalogue/type_ids.h"
#include "extra/binary/binary.h"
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

// --- Truevision TGA: an 18-byte header with no magic number, so every field must be in range
// and agree with the image type; the answer is never more than probable.
constexpr uint64_t kTgaHeaderSize = 18;
constexpr uint8_t kTgaColorMapped = 1;
constexpr uint8_t kTgaTrueColor = 2;
constexpr uint8_t kTgaGray = 3;
constexpr uint8_t kTgaRleFlag = 8;  // types 9 to 11 are 1 to 3, run-length encoded
constexpr uint8_t kTgaAlphaMask = 0x0F;
constexpr uint8_t kTgaReservedMask = 0xC0;  // interleaving: no writer in use sets it
constexpr uint16_t kTgaMaxSide = 32768;
constexpr uint32_t kTgaMaxColorMap = 65536;

// --- PCX: manufacturer 10, a version, RLE, then the bounds, planes and bytes per line, which
// must describe the same image.
constexpr uint64_t kPcxHeaderSize = 128;
constexpr uint8_t kPcxManufacturer = 0x0A;
constexpr uint8_t kPcxRle = 1;
constexpr uint64_t kPcxReservedOffset = 64;
constexpr uint64_t kPcxPlanesOffset = 65;
constexpr uint64_t kPcxBytesPerLineOffset = 66;
constexpr uint64_t kPcxPaletteInfoOffset = 68;
constexpr uint16_t kPcxLinePaddingMax = 4;  // writers round a line up to 2 or 4 bytes
constexpr uint16_t kPcxMaxSide = 32768;

// --- GIMP XCF: "gimp xcf " and a version tag, the image size and colour model, then a list of
// properties (type, length, payload) ended by property 0 of length 0.
constexpr char kXcfMagic[] = "gimp xcf ";
constexpr uint64_t kXcfMagicSize = sizeof kXcfMagic - 1;
constexpr uint64_t kXcfTagSize = 5;  // "file" or "vNNN", then NUL
constexpr uint64_t kXcfSizeOffset = kXcfMagicSize + kXcfTagSize;
constexpr uint32_t kXcfMaxSide = 524288;
constexpr uint32_t kXcfLastBaseType = 2;  // RGB, gray, indexed
constexpr uint32_t kXcfFirstPrecisionVersion = 4;
constexpr uint32_t kXcfMaxProperty = 64;
constexpr uint32_t kXcfMaxPropertySize = 1 << 24;

// --- JBIG: a 20-byte header (resolution layers, bit planes, size, stripe height, the template's
// reach, then two flag bytes whose top bits no version sets).
constexpr uint64_t kJbigHeaderSize = 20;
constexpr uint8_t kJbigMaxLayers = 31;
constexpr uint8_t kJbigMaxAdaptiveShift = 127;
constexpr uint8_t kJbigOrderReserved = 0xF0;
constexpr uint8_t kJbigOptionsReserved = 0x80;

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

// Whether a TGA pixel depth and alpha bit count suit the image type (1 to 3).
bool tga_depth_fits(uint8_t base, uint8_t depth, uint8_t alpha) {
  switch (base) {
    case kTgaColorMapped:
      return (depth == 8 || depth == 16) && alpha == 0;
    case kTgaTrueColor:
      return (depth == 15 && alpha == 0) || (depth == 16 && alpha <= 1) ||
             (depth == 24 && alpha == 0) || (depth == 32 && (alpha == 0 || alpha == 8));
    case kTgaGray:
      return (depth == 8 || depth == 16) && (alpha == 0 || alpha == 8);
    default:
      return false;
  }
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
      !same(data, n, 0, reinterpret_cast<const char*>(kAsfHeaderGuid), sizeof kAsfHeaderGuid)) {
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

TypeId read_tga(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kTgaHeaderSize) return kNoType;
  const uint8_t map_type = data[1];
  const uint8_t type = data[2];
  const uint8_t base = type & static_cast<uint8_t>(~kTgaRleFlag);
  if (type == 0 || base < kTgaColorMapped || base > kTgaGray) return kNoType;
  const uint16_t map_first = load_le16(data + 3);
  const uint16_t map_length = load_le16(data + 5);
  const uint8_t map_depth = data[7];
  if (base == kTgaColorMapped) {
    // A colour-mapped image has a map, of a depth a colour can have, that holds its first entry.
    if (map_type != 1 || map_length == 0 || uint32_t{map_first} + map_length > kTgaMaxColorMap ||
        (map_depth != 15 && map_depth != 16 && map_depth != 24 && map_depth != 32)) {
      return kNoType;
    }
  } else if (map_type != 0 || map_first != 0 || map_length != 0 || map_depth != 0) {
    return kNoType;  // a map that nothing uses is a sign of other data
  }
  const uint16_t width = load_le16(data + 12);
  const uint16_t height = load_le16(data + 14);
  if (width == 0 || height == 0 || width > kTgaMaxSide || height > kTgaMaxSide) return kNoType;
  const uint8_t descriptor = data[17];
  if ((descriptor & kTgaReservedMask) != 0) return kNoType;
  if (!tga_depth_fits(base, data[16], descriptor & kTgaAlphaMask)) return kNoType;
  return reader_answer(confidence, t::image_x_tga, false);
}

TypeId read_pcx(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kPcxHeaderSize || data[0] != kPcxManufacturer) return kNoType;
  const uint8_t version = data[1];
  if (version != 0 && (version < 2 || version > 5)) return kNoType;
  if (data[2] != kPcxRle || data[kPcxReservedOffset] != 0) return kNoType;
  const uint8_t bits = data[3];
  const uint8_t planes = data[kPcxPlanesOffset];
  // The layouts writers use: 1 bit in 1 to 4 planes, 2 or 4 bits in one, 8 bits in 1, 3 or 4.
  const bool layout = (bits == 1 && planes >= 1 && planes <= 4) ||
                      ((bits == 2 || bits == 4) && planes == 1) ||
                      (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
  if (!layout) return kNoType;
  const uint16_t x_min = load_le16(data + 4);
  const uint16_t y_min = load_le16(data + 6);
  const uint16_t x_max = load_le16(data + 8);
  const uint16_t y_max = load_le16(data + 10);
  if (x_max < x_min || y_max < y_min || x_max - x_min >= kPcxMaxSide ||
      y_max - y_min >= kPcxMaxSide) {
    return kNoType;
  }
  // Bytes per line hold one plane's row of the width, rounded up to a small padding.
  const uint32_t row_bytes = ((uint32_t{x_max} - x_min + 1) * bits + 7) / 8;
  const uint16_t line = load_le16(data + kPcxBytesPerLineOffset);
  if (line < row_bytes || line > row_bytes + kPcxLinePaddingMax) return kNoType;
  if (load_le16(data + kPcxPaletteInfoOffset) > 2) return kNoType;
  return reader_answer(confidence, t::image_x_pcx, false);
}

TypeId read_xcf(const uint8_t* data, uint64_t n, int32_t* confidence) {
  constexpr uint64_t kHeaderEnd = kXcfSizeOffset + 12;
  if (n < kHeaderEnd || !same(data, n, 0, kXcfMagic, kXcfMagicSize)) return kNoType;
  const uint8_t* tag = data + kXcfMagicSize;
  uint32_t version = 0;
  if (same(data, n, kXcfMagicSize, "file", 4)) {
    version = 0;
  } else if (tag[0] == 'v' && tag[1] >= '0' && tag[1] <= '9' && tag[2] >= '0' && tag[2] <= '9' &&
             tag[3] >= '0' && tag[3] <= '9') {
    version = (tag[1] - '0') * 100u + (tag[2] - '0') * 10u + (tag[3] - '0');
  } else {
    return kNoType;
  }
  if (tag[4] != 0) return kNoType;
  const uint32_t width = load_be32(data + kXcfSizeOffset);
  const uint32_t height = load_be32(data + kXcfSizeOffset + 4);
  if (width == 0 || height == 0 || width > kXcfMaxSide || height > kXcfMaxSide ||
      load_be32(data + kXcfSizeOffset + 8) > kXcfLastBaseType) {
    return kNoType;
  }
  uint64_t at = kHeaderEnd + (version >= kXcfFirstPrecisionVersion ? 4 : 0);
  // The property list: each one in range, until its end (definite) or the end of the head.
  while (at + 8 <= n) {
    const uint32_t type = load_be32(data + at);
    const uint32_t size = load_be32(data + at + 4);
    if (type == 0) {
      if (size != 0) return kNoType;
      return reader_answer(confidence, t::image_x_xcf, true);
    }
    if (type > kXcfMaxProperty || size > kXcfMaxPropertySize) return kNoType;
    at += 8 + uint64_t{size};
  }
  return reader_answer(confidence, t::image_x_xcf, false);
}

TypeId read_jbig(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kJbigHeaderSize) return kNoType;
  const uint8_t lowest = data[0];
  const uint8_t layers = data[1];
  if (lowest > layers || layers > kJbigMaxLayers || data[2] == 0 || data[3] != 0) return kNoType;
  if (load_be32(data + 4) == 0 || load_be32(data + 8) == 0 || load_be32(data + 12) == 0) {
    return kNoType;
  }
  if (data[16] > kJbigMaxAdaptiveShift || (data[18] & kJbigOrderReserved) != 0 ||
      (data[19] & kJbigOptionsReserved) != 0) {
    return kNoType;
  }
  return reader_answer(confidence, t::image_jbig, false);
}

}  // namespace tarvok
