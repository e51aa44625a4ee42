// Reads at chosen places of an open file: the OLE2 probe's sectors, the gzip test's input, the
// two ZIP windows and the ZIP entry that declares an Office package's content type.
#include <cstdint>
#include <cstdlib>

#include "files/files.h"
#include "files/host.h"
#include "files/platform.h"
#include "probes/zip_records.h"

namespace tarvok {
const uint8_t* file_read_at(void* source, uint64_t offset, uint64_t length, uint8_t* destination) {
  const FileSource* src = static_cast<const FileSource*>(source);
  if (src->size < 0) return nullptr;
  const uint64_t size = static_cast<uint64_t>(src->size);
  if (offset > size || length > size - offset) return nullptr;
  if (seek_file(src->file, static_cast<int64_t>(offset), SEEK_SET) != 0) {
    return length == 0 ? destination : nullptr;
  }
  if (length == 0) return destination;
  size_t got = std::fread(destination, 1, static_cast<size_t>(length), src->file);
  return got == length ? destination : nullptr;
}

uint64_t gzip_file_refill(void* source, uint8_t* buffer, uint64_t capacity) {
  GzipFileSource* src = static_cast<GzipFileSource*>(source);
  if (src->interrupted) return 0;
  // Counted by what is asked for, not by what arrives: with 64 KiB requests this polls on every
  // 64th one.
  if (src->bytes_since_check + capacity > kInterruptThreshold) {
    src->bytes_since_check = 0;
    if (!check_interrupt_guarded()) {
      src->interrupted = 1;
      return 0;
    }
  } else {
    src->bytes_since_check += capacity;
  }
  return std::fread(buffer, 1, static_cast<size_t>(capacity), src->file);
}

namespace {
// Reads `length` bytes at `offset` into `buffer`; the count read, 0 when the seek fails.
uint64_t read_span(FILE* file, uint64_t offset, uint64_t length, uint8_t* buffer) {
  if (seek_file(file, static_cast<int64_t>(offset), SEEK_SET) != 0) return 0;
  return std::fread(buffer, 1, static_cast<size_t>(length), file);
}
}  // namespace

uint8_t* read_zip_window(FILE* file, uint64_t size, uint64_t head_len, SniffOptions* options) {
  uint64_t tail_offset = 0;
  uint64_t tail_len = 0;
  tarvok_zip_tail_window(size, &tail_offset, &tail_len);
  if (tail_len > SIZE_MAX) return nullptr;
  uint8_t* tail = static_cast<uint8_t*>(std::malloc(tail_len ? static_cast<size_t>(tail_len) : 1));
  if (tail == nullptr) return nullptr;
  options->window = tail;
  options->window_len = read_span(file, tail_offset, tail_len, tail);
  options->window_offset = tail_offset;

  uint64_t cd_offset = 0;
  uint64_t cd_len = 0;
  if (!tarvok_zip_cd_window(tail, options->window_len, tail_offset, size, head_len, &cd_offset,
                            &cd_len)) {
    return tail;
  }
  if (cd_len > SIZE_MAX) return tail;
  uint8_t* cd = static_cast<uint8_t*>(std::malloc(cd_len ? static_cast<size_t>(cd_len) : 1));
  if (cd == nullptr) return tail;
  std::free(tail);
  options->window = cd;
  options->window_len = read_span(file, cd_offset, cd_len, cd);
  options->window_offset = cd_offset;
  return cd;
}

TypeId read_zip_content_types(FILE* file, int64_t size, const uint8_t* head, uint64_t head_len,
                              const SniffOptions& options, TypeId current) {
  if (size < 0) return kNoType;
  FileSource source = {file, size};
  return zip_content_types_at(current, head, head_len, options.window, options.window_len,
                              options.window_offset, static_cast<uint64_t>(size), file_read_at,
                              &source);
}
}  // namespace tarvok
