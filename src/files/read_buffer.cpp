// The head buffer shared by the paths of one call, and whole-file reads.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "files/files.h"
#include "files/host.h"
#include "files/platform.h"

namespace tarvok {
namespace {
constexpr uint64_t kWholeFileChunk = 1048576;
constexpr double kTwoTo64 = 18446744073709551616.0;

void take_transient(ReadBuffer* buffer, uint64_t bytes) {
  void* data = transient_alloc(bytes);
  if (data == nullptr) return;  // keep what there is
  buffer->data = static_cast<uint8_t*>(data);
  buffer->capacity = bytes;
}

// The file's size when the path names a regular file the platform can measure, else -1. The
// converted path is released here, before any host allocation that might not return.
int64_t regular_file_size(const char* path, PathQuery* query) {
  query->ok = 0;
  NativePath native;
  if (!native_path(path, &native)) return -1;
  if (stat_path(native.path, &query->status) != 0) return -1;
  query->ok = 1;
  if (query->status.kind != kFileRegular || query->status.size < 0) return -1;
  return query->status.size;
}
}  // namespace

uint64_t byte_limit(double value) {
  if (!(value > 0)) return 0;
  if (value >= kTwoTo64) return UINT64_MAX;
  return static_cast<uint64_t>(value);
}

void ensure_read_buffer(ReadBuffer* buffer, const char* path, uint64_t limit, PathQuery* query) {
  PathQuery own;
  int64_t size = regular_file_size(path, query ? query : &own);
  if (size < 0) {
    if (buffer->capacity == 0) {
      take_transient(buffer, limit < kDefaultHeadBuffer ? limit : kDefaultHeadBuffer);
    }
    return;
  }
  uint64_t need = static_cast<uint64_t>(size) < limit ? static_cast<uint64_t>(size) : limit;
  if (need == 0) need = 1;
  if (buffer->capacity >= need) return;
  // Double from the current size so that a list of growing files allocates a few times only,
  // but never past the limit.
  uint64_t c = buffer->capacity ? buffer->capacity : kDefaultHeadBuffer;
  while (c < need) c = (limit / 2 >= c) ? c * 2 : limit;
  take_transient(buffer, c < limit ? c : limit);
}

WholeRead read_whole_file(FILE* file, uint64_t size, uint8_t** data, uint64_t* count) {
  if (size > SIZE_MAX) return kWholeReadNoMemory;
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size ? static_cast<size_t>(size) : 1));
  if (buffer == nullptr) return kWholeReadNoMemory;
  uint64_t total = 0;
  uint64_t since_check = 0;
  while (total < size) {
    uint64_t chunk = size - total < kWholeFileChunk ? size - total : kWholeFileChunk;
    since_check += chunk;
    if (since_check > kInterruptThreshold) {
      if (!check_interrupt_guarded()) {
        std::free(buffer);
        return kWholeReadInterrupted;
      }
      since_check = 0;
    }
    size_t got = std::fread(buffer + total, 1, static_cast<size_t>(chunk), file);
    total += got;
    if (got < chunk) break;
  }
  *data = buffer;
  *count = total;
  return kWholeReadDone;
}
}  // namespace tarvok
