// ZIP record layout shared by the probe and the window functions (little-endian throughout).
#ifndef TARVOK_PROBES_ZIP_RECORDS_H
#define TARVOK_PROBES_ZIP_RECORDS_H
#include <cstdint>

#include "bytes.h"
#include "tarvok.h"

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

// Position of the end of central directory record in buf, or -1. Prefers, nearest the end, the
// record whose comment ends exactly at the end of the buffer; else the signature nearest the end.
int64_t zip_find_end_record(const uint8_t* buf, uint64_t len);

// For an archive held only in part: when the probe named it `current` by its part names alone,
// because "[Content_Types].xml" was not in the head, the content type that entry declares. The
// entry is taken from the extra buffer when it holds it, else read through `read_at` (its local
// header, then at most the bytes the content type search decodes). -1 when none applies.
TypeId zip_content_types_at(TypeId current, const uint8_t* head, uint64_t head_len,
                            const uint8_t* extra, uint64_t extra_len, uint64_t extra_offset,
                            uint64_t file_size, ReadAtCallback read_at, void* user);

}  // namespace tarvok
#endif
