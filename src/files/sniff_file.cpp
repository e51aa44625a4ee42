// Sniffing one file named by path: measure it, read its head, sniff that once with the file as
// the byte source (the sniff's deep reads go there), then check completeness.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "catalogue/type_ids.h"
#include "files/files.h"
#include "files/platform.h"

namespace types = tarvok::types;

namespace tarvok {
namespace {
// With no limit, a file is read this far first, then twice as far each time until more bytes
// cannot change the answer (or the file ends).
constexpr uint64_t kFirstGrowingRead = 65536;
void fail(FileSniffResult* result, const char* message) {
  result->failed = 1;
  std::snprintf(result->message, sizeof result->message, "%s", message);
}

void open_failed(FileSniffResult* result) {
  fail(result, errno != 0 ? std::strerror(errno) : "cannot open");
}

TypeId inode_type(FileKind kind) {
  switch (kind) {
    case kFileDirectory: return types::inode_directory;
    case kFileCharDevice: return types::inode_chardevice;
    case kFileFifo: return types::inode_fifo;
    case kFileBlockDevice: return types::inode_blockdevice;
    case kFileSocket: return types::inode_socket;
    default: return kNoType;
  }
}

// Names a path that is no regular file by its kind; false for a regular file.
bool answer_inode(FileKind kind, FileSniffResult* result) {
  const TypeId inode = inode_type(kind);
  if (inode == kNoType) return false;
  result->sniff.type = inode;
  result->sniff.confidence = kConfidenceDefinite;
  return true;
}

// The file opened for reading and its size; false with result failed (or answered by the kind
// of a directory or device, which opening could block on or have effects) when there is
// nothing to read. A path whose status query fails is not opened.
bool measure(const FileRequest& request, NativePath* native, FileCloser* file, uint64_t* size,
             FileSniffResult* result) {
  errno = 0;
  if (!native_path(request.path, native)) {
    open_failed(result);
    return false;
  }
  PathStatus status;
  if (stat_path(native->path, &status) != 0) {
    open_failed(result);
    return false;
  }
  if (answer_inode(status.kind, result)) return false;

  errno = 0;
  file->fd = open_for_reading(native->path);
  if (file->fd < 0) {
    open_failed(result);
    return false;
  }
  // The path may have been replaced since its status query (by a FIFO, say): the open
  // descriptor tells what was opened.
  if (stat_open(file->fd, &status) != 0) {
    open_failed(result);
    return false;
  }
  if (answer_inode(status.kind, result)) return false;
  *size = status.size < 0 ? 0 : static_cast<uint64_t>(status.size);
  return true;
}

// The first `limit` bytes into the call's buffer, of which the first `from` are in it already.
// False with result failed or interrupted.
bool read_head(const FileRequest& request, int fd, uint64_t size, uint64_t limit, uint64_t from,
               const uint8_t** head, FileBytes* got, FileSniffResult* result) {
  const bool note_misses = request.cache_missed != nullptr && from == 0;
  const FileRead outcome =
      read_file(fd, size, limit, request.buffer, got, note_misses, from);
  if (note_misses && got->missed) *request.cache_missed = 1;
  switch (outcome) {
    case kFileReadNoMemory: {
      char message[kFileMessageSize];
      std::snprintf(message, sizeof message, "cannot allocate %.0f bytes",
                    static_cast<double>(got->wanted));
      fail(result, message);
      return false;
    }
    case kFileReadInterrupted:
      result->interrupted = 1;
      return false;
    case kFileReadError:
      fail(result, "read error");
      return false;
    case kFileReadDone:
      break;
  }
  *head = request.buffer->data;
  return true;
}

}  // namespace

int32_t sniff_file(const FileRequest& request, FileSniffResult* result) {
  std::memset(result, 0, sizeof *result);
  result->complete = -1;
  result->sniff.encrypted = -1;
  result->size = -1;
  result->decided_at = -1;

  NativePath native;
  FileCloser file(-1);
  uint64_t size = 0;
  if (!measure(request, &native, &file, &size, result)) return 0;

  // "No limit" reads no further than the answer needs: a head, grown while the stream decision
  // says more bytes could still change the answer.
  const bool growing = request.limit == 0;
  uint64_t limit = growing ? kFirstGrowingRead : request.limit;
  const uint8_t* head = nullptr;
  FileBytes got;
  if (!read_head(request, file.fd, size, limit, 0, &head, &got, result)) return 0;

  // What the head cannot tell is read from the file where it lies.
  FileSource file_source = {file.fd, static_cast<int64_t>(size)};
  const ByteSource source = {file_read_at, &file_source, size};
  SniffOptions working = *request.options;
  SniffResult& sniff = result->sniff;
  for (bool first = true;; first = false) {
    const uint64_t n = got.count;
    // A file that measures 0 bytes (as those of /proc do) holds what a read to its end found.
    if (size > 0 || got.reached_end) result->size = static_cast<int64_t>(size > 0 ? size : n);
    // A file that measured 0 bytes is cut short when its read stopped before its end.
    working.partial = (size > 0 ? n < size : !got.reached_end) ? 1 : 0;
    if (first && request.predicate != nullptr) {
      // The quick answer: signatures only, no probes, no text classification, no charset.
      tarvok_sniff_signatures(head, n, &working, &sniff);
      if (request.predicate(request.predicate_context, sniff.type) == 0) return 1;
    }
    tarvok_sniff(head, n, &working, &sniff, &source);
    if (!working.partial || tarvok_can_decide(head, n, size, &working, &sniff, &source) != 0) {
      break;
    }
    if (!growing || n < limit) {
      // The answer of a prefix the rest could still change.
      result->decided_at = static_cast<int64_t>(n);
      break;
    }
    limit = limit <= UINT64_MAX / 2 ? limit * 2 : UINT64_MAX;
    if (!read_head(request, file.fd, size, limit, n, &head, &got, result)) return 0;
  }
  const uint64_t n = got.count;
  if (request.want_complete && sniff.type != kSuppliedStands) {
    result->complete = check_completeness(file.fd, size, head, n, &sniff, &result->interrupted);
  }
  return 0;
}
}  // namespace tarvok
