// Readers of archives and packages: cpio (binary and ASCII headers), ARJ and compiled HTML help.
#include <cstring>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "extra/binary/binary.h"
#include "extra/extra_bytes.h"

namespace tarvok {
namespace {
namespace t = types;
using extra_bytes::same;

// --- cpio: a header, then the member's name ending in a NUL at the place namesize gives.
constexpr uint16_t kCpioBinaryMagic = 070707;
constexpr uint64_t kCpioBinaryHeader = 26;
constexpr uint64_t kCpioBinaryNameSize = 20;
// Six magic characters and thirteen fields of eight hex digits: 6 + 13 * 8 = 110. The name size is
// the twelfth field, at 6 + 11 * 8 = 94.
constexpr uint64_t kCpioNewcHeader = 110;
constexpr uint64_t kCpioNewcNameSize = 94;
constexpr uint64_t kCpioNewcField = 8;
constexpr uint64_t kCpioOdcHeader = 76;
constexpr uint64_t kCpioOdcNameSize = 59;
constexpr uint64_t kCpioOdcField = 6;
constexpr uint64_t kCpioMagicLength = 6;
constexpr uint64_t kCpioNameMax = 4096;

// --- Compiled HTML help: "ITSF", version 2 or 3 and the header length that goes with it, the
// format's GUID, then two header sections, the second the directory ("ITSP").
constexpr uint64_t kItsfGuidOffset = 0x18;
// Two entries of 16 bytes, each an offset and a length, start here and end at 0x58, exactly the
// version 2 header size.
constexpr uint64_t kItsfSectionsOffset = 0x38;
constexpr uint64_t kItsfV2HeaderSize = 0x58;
constexpr uint64_t kItsfV3HeaderSize = 0x60;
constexpr uint64_t kItsfSection0Size = 0x18;
constexpr uint8_t kItsfGuid[16] = {0x10, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11,
                                   0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
constexpr uint8_t kItsfSecondGuidFirstBytes[] = {0x10, 0x11};  // writers use either
constexpr uint64_t kItspVersionOffset = 4;

// Reads a fixed-width number in either letter case, so "0000000B" gives 11. One character that is
// not a digit fails the whole field and leaves *value untouched. The caller must have checked that
// len bytes are there; up to 16 digits fit the result.
bool hex_field(const uint8_t* p, uint64_t len, uint64_t* value) {
  uint64_t v = 0;
  for (uint64_t i = 0; i < len; i++) {
    const uint8_t c = p[i];
    uint64_t d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      return false;
    }
    v = v * 16 + d;
  }
  *value = v;
  return true;
}

// Follows the same contract as hex_field in base 8: "000013" gives 1 * 8 + 3 = 11.
bool octal_field(const uint8_t* p, uint64_t len, uint64_t* value) {
  uint64_t v = 0;
  for (uint64_t i = 0; i < len; i++) {
    if (p[i] < '0' || p[i] > '7') return false;
    v = v * 8 + (p[i] - '0');
  }
  *value = v;
  return true;
}

// The name of namesize bytes at `at` ends in its only NUL.
bool cpio_name_ends(const uint8_t* data, uint64_t n, uint64_t at, uint64_t name_size) {
  // The size is capped before it is added to `at`, so a huge size from a header cannot wrap the
  // sum past the bounds test.
  if (name_size < 1 || name_size > kCpioNameMax || at + name_size > n) return false;
  // Stops one byte short of the end, since the size counts the closing NUL. With size 1 the loop
  // does not run and a lone NUL passes.
  for (uint64_t i = at; i + 1 < at + name_size; i++) {
    if (data[i] == 0x00) return false;
  }
  return data[at + name_size - 1] == 0x00;
}

// --- ARJ: 60 EA, the basic header's size, the header, its CRC-32.
constexpr uint64_t kArjSizeOffset = 2;
constexpr uint64_t kArjHeaderStart = 4;
constexpr uint64_t kArjBasicMax = 2600;
constexpr uint64_t kArjFirstHeaderMin = 30;
// This offset and the type offset count from the start of the data, not of the header: 7 is byte 3
// of the basic header and 10 is byte 6.
constexpr uint64_t kArjHostOffset = 7;
constexpr uint8_t kArjHostMax = 11;
constexpr uint64_t kArjTypeOffset = 10;
constexpr uint8_t kArjMainHeader = 2;
constexpr uint32_t kCrc32Polynomial = 0xEDB88320;

// Bit-by-bit CRC-32 in the reflected form, with all ones at the start and an inversion at the end;
// empty input gives 0.
uint32_t crc32(const uint8_t* p, uint64_t len) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint64_t i = 0; i < len; i++) {
    crc ^= p[i];
    // The subtraction yields all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (kCrc32Polynomial & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace

// Tries the binary header first, then the ASCII ones by their sixth character. There is no
// probable answer here: a name that runs past the bytes in hand gives kNoType.
TypeId read_cpio(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n >= kCpioBinaryHeader &&
      (load_le16(data) == kCpioBinaryMagic || load_be16(data) == kCpioBinaryMagic)) {
    // The magic is 0x71C7 as a number, so bytes C7 71 mean little-endian and 71 C7 big-endian. The
    // name size must be read in that same order.
    const bool little = load_le16(data) == kCpioBinaryMagic;
    const uint64_t name_size = little ? load_le16(data + kCpioBinaryNameSize)
                                      : load_be16(data + kCpioBinaryNameSize);
    if (!cpio_name_ends(data, n, kCpioBinaryHeader, name_size)) return kNoType;
    return reader_answer(confidence, t::application_x_cpio, true);
  }
  if (n < kCpioOdcHeader || !same(data, n, 0, "07070", 5)) return kNoType;
  uint64_t name_size = 0;
  if (data[5] == '1' || data[5] == '2') {
    if (n < kCpioNewcHeader) return kNoType;
    // Every one of the thirteen fields must be hex, though only the name size is used; the values
    // are dropped.
    for (uint64_t at = kCpioMagicLength; at < kCpioNewcHeader; at += kCpioNewcField) {
      uint64_t ignored;
      if (!hex_field(data + at, kCpioNewcField, &ignored)) return kNoType;
    }
    // The result can go unchecked because the loop above has already accepted this very field.
    hex_field(data + kCpioNewcNameSize, kCpioNewcField, &name_size);
    if (!cpio_name_ends(data, n, kCpioNewcHeader, name_size)) return kNoType;
  } else if (data[5] == '7') {
    // The fields here differ in width, so the digits are checked as one run, which also covers the
    // name size read below.
    for (uint64_t at = kCpioMagicLength; at < kCpioOdcHeader; at++) {
      if (data[at] < '0' || data[at] > '7') return kNoType;
    }
    octal_field(data + kCpioOdcNameSize, kCpioOdcField, &name_size);
    if (!cpio_name_ends(data, n, kCpioOdcHeader, name_size)) return kNoType;
  } else {
    return kNoType;
  }
  return reader_answer(confidence, t::application_x_cpio, true);
}

TypeId read_arj(const uint8_t* data, uint64_t n, int32_t* confidence) {
  // At least 34 bytes are required, which covers every fixed offset read before the checksum.
  if (n < kArjHeaderStart + kArjFirstHeaderMin || data[0] != 0x60 || data[1] != 0xEA) {
    return kNoType;
  }
  const uint64_t size = load_le16(data + kArjSizeOffset);
  if (size < kArjFirstHeaderMin || size > kArjBasicMax) return kNoType;
  const uint64_t first = data[kArjHeaderStart];
  // The first header is part of the basic header, so its own size cannot exceed the basic size.
  if (first < kArjFirstHeaderMin || first > size) return kNoType;
  if (data[kArjHostOffset] > kArjHostMax || data[kArjTypeOffset] != kArjMainHeader) return kNoType;
  // With the checksum out of reach the fields alone give a probable answer. A size of 100 needs 4
  // + 100 + 4 = 108 bytes; once they are there, a CRC that disagrees rejects the file instead of
  // lowering the confidence.
  if (kArjHeaderStart + size + 4 > n) return reader_answer(confidence, t::application_x_arj, false);
  const bool crc_agrees =
      crc32(data + kArjHeaderStart, size) == load_le32(data + kArjHeaderStart + size);
  return crc_agrees ? reader_answer(confidence, t::application_x_arj, true) : kNoType;
}

TypeId read_chm(const uint8_t* data, uint64_t n, int32_t* confidence) {
  // These 0x58 bytes cover both GUIDs and both section entries, so the loads down to offset1 need
  // no further bounds test.
  if (n < kItsfV2HeaderSize || !same(data, n, 0, "ITSF", 4)) return kNoType;
  const uint32_t version = load_le32(data + 4);
  const uint64_t header = load_le32(data + 8);
  if (!((version == 2 && header == kItsfV2HeaderSize) ||
        (version == 3 && header == kItsfV3HeaderSize))) {
    return kNoType;
  }
  // The second GUID follows the first at 0x28 and must share its last 15 bytes; only the first
  // byte may be either of two values.
  const uint8_t* second = data + kItsfGuidOffset + sizeof kItsfGuid;
  if (std::memcmp(data + kItsfGuidOffset, kItsfGuid, sizeof kItsfGuid) != 0 ||
      std::memcmp(second + 1, kItsfGuid + 1, sizeof kItsfGuid - 1) != 0 ||
      (second[0] != kItsfSecondGuidFirstBytes[0] && second[0] != kItsfSecondGuidFirstBytes[1])) {
    return kNoType;
  }
  // Section 0 follows the header and its length is fixed; the directory follows section 0.
  const uint64_t offset0 = load_le64(data + kItsfSectionsOffset);
  const uint64_t length0 = load_le64(data + kItsfSectionsOffset + 8);
  const uint64_t offset1 = load_le64(data + kItsfSectionsOffset + 16);
  // Order matters: the first two tests pin the offset and length to small known values, so the sum
  // cannot wrap. In version 3 the directory must start at 0x60 + 0x18 = 0x78.
  if (offset0 != header || length0 != kItsfSection0Size || offset1 != offset0 + length0) {
    return kNoType;
  }
  // Signature and version take eight bytes, so version 3 needs 0x80 bytes for a definite answer.
  // With fewer, the header checks alone make it probable.
  if (offset1 + kItspVersionOffset + 4 > n) {
    return reader_answer(confidence, t::application_vnd_ms_htmlhelp, false);
  }
  if (!same(data, n, offset1, "ITSP", 4) || load_le32(data + offset1 + kItspVersionOffset) != 1) {
    return kNoType;
  }
  return reader_answer(confidence, t::application_vnd_ms_htmlhelp, true);
}

}  // namespace tarvok
