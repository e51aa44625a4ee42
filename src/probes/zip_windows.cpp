// Finding the ZIP end record, and the windows a file reader fetches so that the probe sees the
// central directory without the middle of a large file.
#include "bytes.h"
#include "probes/zip_records.h"
#include "tarvok.h"

namespace tarvok {
namespace {
constexpr uint64_t kMaxDirectoryWindow = 8388608;  // 8 MiB: directory plus what follows it
}  // namespace

int64_t zip_find_end_record(const uint8_t* buf, uint64_t len) {
  if (buf == nullptr || len < kZipEndRecordSize) return -1;
  const uint64_t last = len - kZipEndRecordSize;
  const uint64_t lowest = len > kZipEndRecordReach ? len - kZipEndRecordReach : 0;
  int64_t nearest = -1;
  for (uint64_t pos = last + 1; pos-- > lowest;) {
    if (load_le32(buf + pos) != kZipEndRecordSignature) continue;
    if (nearest < 0) nearest = static_cast<int64_t>(pos);
    uint64_t comment = load_le16(buf + pos + kEndCommentLength);
    if (pos + kZipEndRecordSize + comment == len) return static_cast<int64_t>(pos);
  }
  return nearest;
}

}  // namespace tarvok

using namespace tarvok;

extern "C" void tarvok_zip_tail_window(uint64_t file_size, uint64_t* offset_out,
                                       uint64_t* length_out) {
  uint64_t length = file_size < kZipEndRecordReach ? file_size : kZipEndRecordReach;
  *length_out = length;
  *offset_out = file_size - length;
}

extern "C" int32_t tarvok_zip_cd_offset(const uint8_t* tail, uint64_t tail_len, uint64_t,
                                        uint64_t* offset_out) {
  int64_t end = zip_find_end_record(tail, tail_len);
  if (end < 0) return 0;
  uint32_t offset = load_le32(tail + end + kEndDirectoryOffset);
  if (offset == kZipNoDirectory) return 0;
  *offset_out = offset;
  return 1;
}

extern "C" int32_t tarvok_zip_cd_window(const uint8_t* tail, uint64_t tail_len,
                                        uint64_t tail_offset, uint64_t file_size, uint64_t head_len,
                                        uint64_t* window_offset_out, uint64_t* window_len_out) {
  int64_t end = zip_find_end_record(tail, tail_len);
  if (end < 0) return 0;
  const uint64_t offset = load_le32(tail + end + kEndDirectoryOffset);
  if (offset == kZipNoDirectory) return 0;
  // Inside the tail or the head, the caller already holds the directory's start.
  if (offset >= tail_offset || offset < head_len) return 0;
  if (offset > file_size || file_size - offset > kMaxDirectoryWindow) return 0;
  *window_offset_out = offset;
  *window_len_out = file_size - offset;
  return 1;
}
