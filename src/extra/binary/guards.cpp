// Structure checks behind two short signatures that other data also starts with: 00 01 00 00
// (a TrueType font, but also a GTK icon cache) and 00 00 01 00 (an icon, but also a JBIG image).
// They judge only the fields present: bytes that end before a field (a prefix, or a file cut
// short) leave the signature's answer standing, so a prefix never demotes it.
#include "bytes.h"
#include "extra/binary/binary.h"

namespace tarvok {
namespace {
constexpr uint64_t kSfntHeaderSize = 12;
constexpr uint64_t kSfntNumTablesOffset = 4;
constexpr uint64_t kSfntSearchRangeOffset = 6;
constexpr uint64_t kSfntRecordSize = 16;
constexpr uint64_t kSfntRecordOffsetField = 8;
constexpr uint64_t kSfntRecordLengthField = 12;
constexpr uint16_t kSfntMaxTables = 64;
constexpr uint8_t kTagFirst = 0x20;
constexpr uint8_t kTagLast = 0x7E;

constexpr uint64_t kIconHeaderSize = 6;
constexpr uint64_t kIconCountOffset = 4;
constexpr uint64_t kIconEntrySize = 16;
constexpr uint64_t kIconReservedField = 3;
constexpr uint64_t kIconPlanesField = 4;
constexpr uint64_t kIconBitsField = 6;
constexpr uint64_t kIconSizeField = 8;
constexpr uint64_t kIconOffsetField = 12;
constexpr uint16_t kIconMaxEntries = 256;
constexpr uint8_t kIconTypeCursor = 2;
constexpr uint64_t kIconTypeOffset = 2;
}  // namespace

bool truetype_directory_holds(const uint8_t* data, uint64_t n) {
  if (n < kSfntNumTablesOffset + 2) return true;
  const uint16_t tables = load_be16(data + kSfntNumTablesOffset);
  if (tables == 0 || tables > kSfntMaxTables) return false;
  if (n < kSfntSearchRangeOffset + 2) return true;
  // searchRange is 16 times the largest power of two not above the table count.
  uint32_t power = 1;
  while (power * 2 <= tables) power *= 2;
  if (load_be16(data + kSfntSearchRangeOffset) != power * kSfntRecordSize) return false;
  const uint64_t directory_end = kSfntHeaderSize + tables * kSfntRecordSize;
  for (uint64_t i = 0; i < tables; i++) {
    const uint64_t at = kSfntHeaderSize + i * kSfntRecordSize;
    if (at + kSfntRecordSize > n) break;  // the records present must hold up
    for (uint64_t k = 0; k < 4; k++) {
      if (data[at + k] < kTagFirst || data[at + k] > kTagLast) return false;
    }
    const uint64_t offset = load_be32(data + at + kSfntRecordOffsetField);
    const uint64_t length = load_be32(data + at + kSfntRecordLengthField);
    if (offset < directory_end && length != 0) return false;
  }
  return true;
}

bool icon_directory_holds(const uint8_t* data, uint64_t n) {
  if (n < kIconHeaderSize) return true;
  const uint16_t count = load_le16(data + kIconCountOffset);
  if (count == 0 || count > kIconMaxEntries) return false;
  const bool cursor = data[kIconTypeOffset] == kIconTypeCursor;
  const uint64_t directory_end = kIconHeaderSize + count * kIconEntrySize;
  for (uint64_t i = 0; i < count; i++) {
    const uint64_t at = kIconHeaderSize + i * kIconEntrySize;
    if (at + kIconEntrySize > n) break;
    const uint8_t reserved = data[at + kIconReservedField];
    if (reserved != 0x00 && reserved != 0xFF) return false;
    if (!cursor) {
      const uint16_t planes = load_le16(data + at + kIconPlanesField);
      const uint16_t bits = load_le16(data + at + kIconBitsField);
      if (planes > 1) return false;
      if (bits != 0 && bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 &&
          bits != 32) {
        return false;
      }
    }
    if (load_le32(data + at + kIconSizeField) == 0) return false;
    if (load_le32(data + at + kIconOffsetField) < directory_end) return false;
  }
  return true;
}
}  // namespace tarvok
