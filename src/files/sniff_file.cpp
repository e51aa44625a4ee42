// Sniffing one file named by path: status, head read, quick pre-filter, the ZIP windows, the
// sniff, the deep reads a head cannot replace, finishing and the completeness check.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "catalogue/type_ids.h"
#include "extra/extra.h"
#include "files/files.h"
#include "files/platform.h"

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

// Reads exactly `length` bytes at `offset`; false on a failed seek or a short read.
bool read_exact(FILE* file, uint64_t offset, uint64_t length, uint8_t* out) {
  if (seek_file(file, static_cast<int64_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, static_cast<size_t>(length), file) == length;
}

// Extension signatures whose bytes lie beyond the head: a small positioned read each.
TypeId match_beyond_head(FILE* file, uint64_t size, uint64_t n) {
  uint8_t scratch[kScratchSize];
  for (int32_t i = 0; i < tarvok_n_sigs; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    if (row.group != kExtensionGroup || row.disabled >= 0) continue;
    const uint64_t end = static_cast<uint64_t>(row.offset) + row.length;
    if (row.flags & kTarChecksum) {
      // The checksum covers the whole header block, so the block is read from the start.
      const uint64_t need = end > kTarBlock ? end : kTarBlock;
      if (n >= need || need > size || need > kScratchSize) continue;
      if (!read_exact(file, 0, need, scratch)) continue;
      if (tarvok_match_row(&row, scratch, need)) return row.type;
    } else if (row.offset != 0 && row.length != 0) {
      if (end > size || n >= end) continue;
      if (!read_exact(file, row.offset, row.length, scratch)) continue;
      SignatureRow at_start = row;
      at_start.offset = 0;
      if (tarvok_match_row(&at_start, scratch, row.length)) return row.type;
    }
  }
  return kNoType;
}
// The file opened for reading and its size; false with result failed (or answered by the kind
// of a directory or device, which reading could block on) when there is nothing to read.
bool measure(const FileRequest& request, NativePath* native, FileCloser* file, uint64_t* size,
             FileSniffResult* result) {
  errno = 0;
  if (!native_path(request.path, native)) {
    open_failed(result);
    return false;
  }
  PathQuery own;
  const PathQuery* query = request.query;
  if (query == nullptr) {
    own.ok = stat_path(native->path, &own.status) == 0;
    query = &own;
  }
  const PathStatus& status = query->status;
  if (query->ok) {
    TypeId inode = inode_type(status.kind);
    if (inode != kNoType) {
      result->sniff.type = inode;
      result->sniff.confidence = kConfidenceDefinite;
      return false;
    }
  }

  errno = 0;
  file->file = open_for_reading(native->path);
  if (file->file == nullptr) {
    open_failed(result);
    return false;
  }
  // Reads go straight to the file: a stdio buffer would cost a status call to set up, and its
  // block-aligned seeks read bytes that are thrown away. Every read here is a large one or a
  // positioned one anyway.
  std::setvbuf(file->file, nullptr, _IONBF, 0);

  if (query->ok && status.kind == kFileRegular && status.size >= 0) {
    // The status of a regular file already gives its size; the seeks would give the same.
    *size = static_cast<uint64_t>(status.size);
    return true;
  }
  if (seek_file(file->file, 0, SEEK_END) != 0) {
    fail(result, "cannot seek");
    return false;
  }
  const int64_t end = tell_file(file->file);
  if (end < 0 || seek_file(file->file, 0, SEEK_SET) != 0) {
    fail(result, "cannot seek");
    return false;
  }
  *size = static_cast<uint64_t>(end);
  return true;
}

// The head: at most min(limit, capacity) bytes into the caller's buffer, or with no limit the
// whole file into `whole`. False with result failed or interrupted.
bool read_head(const FileRequest& request, FILE* file, uint64_t size, HeapBuffer* whole,
               const uint8_t** head, uint64_t* n, FileSniffResult* result) {
  *head = request.head;
  *n = 0;
  if (request.limit != 0) {
    uint64_t want = request.limit < request.head_capacity ? request.limit : request.head_capacity;
    // No more than the file holds, so that one read call answers and none is spent on finding
    // the end. Files that measure as empty (those of /proc among them) are read as before.
    if (size > 0 && want > size) want = size;
    if (request.head != nullptr && want != 0) {
      *n = std::fread(request.head, 1, static_cast<size_t>(want), file);
    }
  } else {
    switch (read_whole_file(file, size, &whole->data, n)) {
      case kWholeReadNoMemory: {
        char message[kFileMessageSize];
        std::snprintf(message, sizeof message, "cannot allocate %.0f bytes",
                      static_cast<double>(size));
        fail(result, message);
        return false;
      }
      case kWholeReadInterrupted:
        result->interrupted = 1;
        return false;
      case kWholeReadDone:
        *head = whole->data;
        break;
    }
  }
  if (std::ferror(file)) {
    fail(result, "read error");
    return false;
  }
  return true;
}

// The reads a head cannot replace, after the sniff of the head: the content types of a ZIP
// package beyond the head, extension rows beyond it, and the directory of a compound file
// wherever it lies.
void deep_reads(FILE* file, uint64_t size, const uint8_t* head, uint64_t n,
                const SniffOptions& working, bool zip_window, SniffResult* sniff) {
  if (zip_window) {
    // Macro-enabled and template packages declare themselves in "[Content_Types].xml".
    TypeId declared = read_zip_content_types(file, static_cast<int64_t>(size), head, n, working,
                                             sniff->type);
    if (declared >= 0) sniff->type = declared;
  }
  if (sniff->type == types::application_octet_stream) {
    TypeId found = match_beyond_head(file, size, n);
    if (found != kNoType) {
      sniff->type = found;
      sniff->confidence = kConfidenceDefinite;
    }
  }
  if (sniff->type == types::application_x_ole_storage) {
    FileSource source = {file, static_cast<int64_t>(size)};
    int32_t encrypted = -1;
    TypeId found = tarvok_read_ole2_at(file_read_at, &source, &encrypted);
    if (found >= 0) sniff->type = found;
    sniff->encrypted = encrypted;
  }
}
}  // namespace

int32_t sniff_file(const FileRequest& request, FileSniffResult* result) {
  std::memset(result, 0, sizeof *result);
  result->complete = -1;
  result->sniff.encrypted = -1;

  NativePath native;
  FileCloser file(nullptr);
  uint64_t size = 0;
  if (!measure(request, &native, &file, &size, result)) return 0;

  HeapBuffer whole;
  const uint8_t* head = nullptr;
  uint64_t n = 0;
  if (!read_head(request, file.file, size, &whole, &head, &n, result)) return 0;

  const SniffOptions* options = request.options;
  SniffOptions working = *options;
  working.partial = n < size ? 1 : 0;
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
    window.data = read_zip_window(file.file, size, n, &working);
  }

  tarvok_sniff(head, n, &working, &result->sniff);
  SniffResult& sniff = result->sniff;
  if (deep && sniff.type != kSuppliedStands) {
    deep_reads(file.file, size, head, n, working, window.data != nullptr, &sniff);
  }
  tarvok_sniff_finish(head, n, &working, &sniff);
  extra_refine(head, n, &working, &sniff);

  if (request.want_complete && sniff.type != kSuppliedStands) {
    result->complete = check_completeness(file.file, size, head, n, &sniff, &result->interrupted);
  }
  return 0;
}
}  // namespace tarvok
