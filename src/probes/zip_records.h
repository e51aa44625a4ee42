// ZIP record layout shared by the probe and the window functions (little-endian throughout).
#ifndef TARVOK_PROBES_ZIP_RECORDS_H
#define TARVOK_PROBES_ZIP_RECORDS_H
#include <cstdint>

namespace tarvok {

constexpr uint32_t kZipLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kZipCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kZipEndRecordSignature = 0x06054B50;
constexpr uint32_t kZipDescriptorSignature = 0x08074B50;
constexpr uint64_t kZipLocalHeaderSize = 30;
constexpr uint64_t kZipCentralHeaderSize = 46;
constexpr uint64_t kZipEndRecordSize = 22;
constexpr uint32_t kZipNoDirectory = 0xFFFFFFFF;  // the directory offset lives in ZIP64 records
// The longest end record: 22 bytes and a comment of 65535.
constexpr uint64_t kZipEndRecordReach = kZipEndRecordSize + 65535;

// End record fields (offsets from the record's start).
constexpr uint64_t kEndEntryCount = 10;
constexpr uint64_t kEndDirectorySize = 12;
constexpr uint64_t kEndDirectoryOffset = 16;
constexpr uint64_t kEndCommentLength = 20;

inline uint16_t zip_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t zip_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Position of the end of central directory record in buf, or -1. Prefers, nearest the end, the
// record whose comment ends exactly at the end of the buffer; else the signature nearest the end.
int64_t zip_find_end_record(const uint8_t* buf, uint64_t len);

}  // namespace tarvok
#endif
