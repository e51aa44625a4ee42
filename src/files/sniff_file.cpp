// Sniffing one file named by path: status, head read, quick pre-filter, the ZIP windows, the
// sniff, the deep reads a head cannot replace, finishing and the completeness check.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue/type_ids.h"
#include "extra/extra.h"
#include "files/files.h"
#include "files/platform.h"
#include "probes/compressed.h"

namespace types = tarvok::types;

namespace tarvok {
namespace {
constexpr uint8_t kExtensionGroup = 6;
constexpr uint64_t kTarBlock = 512;
// The largest deep read: a tar header block (other rows read at most 255 bytes).
constexpr uint64_t kScratchSize = 512;
constexpr uint8_t kZipLocalHeader[] = {0x50, 0x4B, 0x03, 0x04};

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

// Reads exactly `length` bytes at `offset`; false on a read error or a short read.
bool read_exact(int fd, uint64_t offset, uint64_t length, uint8_t* out) {
  return read_at(fd, offset, out, length) == static_cast<int64_t>(length);
}

// Extension signatures whose bytes lie beyond the head: a small positioned read each.
TypeId match_beyond_head(int fd, uint64_t size, uint64_t n) {
  uint8_t scratch[kScratchSize];
  for (int32_t i = 0; i < tarvok_n_sigs; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    if (row.group != kExtensionGroup || row.disabled >= 0) continue;
    const uint64_t end = static_cast<uint64_t>(row.offset) + row.length;
    if (row.flags & kTarChecksum) {
      // The checksum covers the whole header block, so the block is read from the start.
      const uint64_t need = end > kTarBlock ? end : kTarBlock;
      if (n >= need || need > size || need > kScratchSize) continue;
      if (!read_exact(fd, 0, need, scratch)) continue;
      if (tarvok_match_row(&row, scratch, need)) return row.type;
    } else if (row.offset != 0 && row.length != 0) {
      if (end > size || n >= end) continue;
      if (!read_exact(fd, row.offset, row.length, scratch)) continue;
      SignatureRow at_start = row;
      at_start.offset = 0;
      if (tarvok_match_row(&at_start, scratch, row.length)) return row.type;
    }
  }
  return kNoType;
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

// The head, or with no limit the whole file, into the call's buffer. False with result failed
// or interrupted.
bool read_head(const FileRequest& request, int fd, uint64_t size, const uint8_t** head,
               FileBytes* got, FileSniffResult* result) {
  const bool note_misses = request.cache_missed != nullptr;
  const FileRead outcome = read_file(fd, size, request.limit, request.buffer, got, note_misses);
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

// The reads a head cannot replace, after the sniff of the head: the content types of a ZIP
// package beyond the head, extension rows beyond it, and the directory of a compound file
// wherever it lies.
void deep_reads(int fd, uint64_t size, const uint8_t* head, uint64_t n,
                const SniffOptions& working, bool zip_window, SniffResult* sniff) {
  if (zip_window) {
    // Macro-enabled and template packages declare themselves in "[Content_Types].xml".
    TypeId declared = read_zip_content_types(fd, static_cast<int64_t>(size), head, n, working,
                                             sniff->type);
    if (declared >= 0) sniff->type = declared;
  }
  if (sniff->type == types::application_octet_stream) {
    TypeId found = match_beyond_head(fd, size, n);
    if (found != kNoType) {
      sniff->type = found;
      sniff->confidence = kConfidenceDefinite;
    }
  }
  if (sniff->type == types::application_x_ole_storage) {
    FileSource source = {fd, static_cast<int64_t>(size)};
    int32_t encrypted = -1;
    TypeId found = tarvok_read_ole2_at(file_read_at, &source, &encrypted);
    if (found >= 0) sniff->type = found;
    sniff->encrypted = encrypted;
  }
}
// A bzip2 head that decoded to nothing: its first block is decoded only whole, and may be 900 kB
// long. The inner sniff again over the first kInnerInputMax bytes of the file, in a buffer of
// this call. (The other compressors decode from their first bytes: a caller's short head stays
// short.)
void inner_deep_read(int fd, uint64_t size, const uint8_t* head, uint64_t n, uint64_t limit,
                     const SniffOptions& working, const SniffResult& sniff, InnerResult* inner) {
  if (inner->sniff.type != kNoType || inner->settled || n >= kInnerInputMax || size <= n) return;
  if (compression_of(head, n) != Compression::kBzip2) return;
  const uint64_t want = size < kInnerInputMax ? size : kInnerInputMax;
  HeapBuffer more;
  more.data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(want)));
  if (more.data == nullptr) return;
  const int64_t got = read_at(fd, 0, more.data, want);
  if (got <= static_cast<int64_t>(n)) return;
  SniffOptions options = working;
  options.partial = static_cast<uint64_t>(got) < size ? 1 : 0;
  sniff_inner(more.data, static_cast<uint64_t>(got), limit, options, sniff, inner);
}
}  // namespace

int32_t sniff_file(const FileRequest& request, FileSniffResult* result) {
  std::memset(result, 0, sizeof *result);
  result->complete = -1;
  result->sniff.encrypted = -1;
  result->size = -1;
  result->inner.sniff.type = kNoType;
  result->inner.sniff.encrypted = -1;
  result->inner.member = kNoType;

  NativePath native;
  FileCloser file(-1);
  uint64_t size = 0;
  if (!measure(request, &native, &file, &size, result)) return 0;

  const uint8_t* head = nullptr;
  FileBytes got;
  if (!read_head(request, file.fd, size, &head, &got, result)) return 0;
  const uint64_t n = got.count;
  // A file that measures 0 bytes (as those of /proc do) holds what a read to its end found.
  if (size > 0 || got.reached_end) result->size = static_cast<int64_t>(size > 0 ? size : n);

  const SniffOptions* options = request.options;
  SniffOptions working = *options;
  // A file that measured 0 bytes is cut short when its read stopped before its end.
  working.partial = (size > 0 ? n < size : !got.reached_end) ? 1 : 0;
  working.skip_finish = 1;

  if (request.predicate != nullptr) {
    // The quick answer: signatures only, no probes, no text classification, no charset.
    SniffOptions quick = working;
    quick.skip_refine = 1;
    tarvok_sniff(head, n, &quick, &result->sniff);
    if (request.predicate(request.predicate_context, result->sniff.type) == 0) return 1;
  }

  const bool deep = options->context == 0 && !options->skip_refine && working.partial;
  HeapBuffer window;
  if (deep && n > 3 && std::memcmp(head, kZipLocalHeader, sizeof kZipLocalHeader) == 0) {
    window.data = read_zip_window(file.fd, size, n, &working);
  }

  tarvok_sniff(head, n, &working, &result->sniff);
  SniffResult& sniff = result->sniff;
  if (deep && sniff.type != kSuppliedStands) {
    deep_reads(file.fd, size, head, n, working, window.data != nullptr, &sniff);
  }
  tarvok_sniff_finish(head, n, &working, &sniff);
  extra_refine(head, n, &working, &sniff);
  // What compressed data holds, from the head read: at most as many decoded bytes as the caller
  // reads of a file. The declared-type check (a pre-filter is set) reports no inner type.
  if (request.predicate == nullptr) {
    sniff_inner(head, n, request.limit, working, sniff, &result->inner);
    inner_deep_read(file.fd, size, head, n, request.limit, working, sniff, &result->inner);
  }

  if (request.want_complete && sniff.type != kSuppliedStands) {
    result->complete = check_completeness(file.fd, size, head, n, &sniff, &result->interrupted,
                                          result->message, sizeof result->message);
  }
  return 0;
}
}  // namespace tarvok
