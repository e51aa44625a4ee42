// Reads at chosen places of an open file: the byte source of the sniff's deep reads (the ZIP
// windows and content types, the OLE2 probe's sectors) and the gzip test's input.
#include <cstdint>
#include <cstdlib>

#include "files/files.h"
#include "files/host.h"
#include "files/platform.h"

namespace tarvok {
const uint8_t* file_read_at(void* source, uint64_t offset, uint64_t length, uint8_t* destination) {
  const FileSource* src = static_cast<const FileSource*>(source);
  if (src->size < 0) return nullptr;
  const uint64_t size = static_cast<uint64_t>(src->size);
  if (offset > size || length > size - offset) return nullptr;
  if (length == 0) return destination;
  return read_at(src->fd, offset, destination, length) == static_cast<int64_t>(length) ? destination
                                                                                     : nullptr;
}

uint64_t gzip_file_refill(void* source, uint8_t* buffer, uint64_t capacity) {
  GzipFileSource* src = static_cast<GzipFileSource*>(source);
  if (src->interrupted) return 0;
  // Counted by what is asked for, not by what arrives: with 64 KiB requests this polls on every
  // 64th one.
  if (src->bytes_since_check + capacity > kInterruptThreshold) {
    src->bytes_since_check = 0;
    if (!keep_reading()) {
      src->interrupted = 1;
      return 0;
    }
  } else {
    src->bytes_since_check += capacity;
  }
  const int64_t got = read_at(src->fd, src->offset, buffer, capacity);
  if (got <= 0) return 0;
  src->offset += static_cast<uint64_t>(got);
  return static_cast<uint64_t>(got);
}

}  // namespace tarvok
