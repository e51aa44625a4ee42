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
}  // namespace

void sniff_file(const char* path, uint64_t limit, int32_t want_complete,
                const SniffOptions* options, uint8_t* buffer, uint64_t capacity,
                FileSniffResult* result, TypePredicate predicate, void* predicate_context,
                int32_t* rejected, const PathQuery* query) {
  std::memset(result, 0, sizeof *result);
  result->complete = -1;
  result->sniff.encrypted = -1;
  errno = 0;

  NativePath native;
  if (!native_path(path, &native)) {
    open_failed(result);
    return;
  }

  // Directories and devices are answered by their kind; reading them could block or fail.
  PathQuery own;
  if (query == nullptr) {
    own.ok = stat_path(native.path, &own.status) == 0;
    query = &own;
  }
  const PathStatus& status = query->status;
  if (query->ok) {
    TypeId inode = inode_type(status.kind);
    if (inode != kNoType) {
      result->sniff.type = inode;
      result->sniff.confidence = kConfidenceDefinite;
      return;
    }
  }

  errno = 0;
  FileCloser file(open_for_reading(native.path));
  if (file.file == nullptr) {
    open_failed(result);
    return;
  }
  // Reads go straight to the file: a stdio buffer would cost a status call to set up, and its
  // block-aligned seeks read bytes that are thrown away. Every read here is a large one or a
  // positioned one anyway.
  std::setvbuf(file.file, nullptr, _IONBF, 0);

  int64_t end = -1;
  if (query->ok && status.kind == kFileRegular && status.size >= 0) {
    // The status of a regular file already gives its size; the seeks would give the same.
    end = status.size;
  } else {
    if (seek_file(file.file, 0, SEEK_END) != 0) {
      fail(result, "cannot seek");
      return;
    }
    end = tell_file(file.file);
    if (end < 0 || seek_file(file.file, 0, SEEK_SET) != 0) {
      fail(result, "cannot seek");
      return;
    }
  }
  const uint64_t size = static_cast<uint64_t>(end);

  HeapBuffer whole;
  const uint8_t* head = buffer;
  uint64_t n = 0;
  if (limit != 0) {
    uint64_t want = limit < capacity ? limit : capacity;
    // No more than the file holds, so that one read call answers and none is spent on finding
    // the end. Files that measure as empty (those of /proc among them) are read as before.
    if (size > 0 && want > size) want = size;
    if (buffer != nullptr && want != 0) {
      n = std::fread(buffer, 1, static_cast<size_t>(want), file.file);
    }
  } else {
    switch (read_whole_file(file.file, size, &whole.data, &n)) {
      case kWholeReadNoMemory: {
        char message[kFileMessageSize];
        std::snprintf(message, sizeof message, "cannot allocate %.0f bytes",
                      static_cast<double>(size));
        fail(result, message);
        return;
      }
      case kWholeReadInterrupted:
        result->interrupted = 1;
        return;
      case kWholeReadDone:
        head = whole.data;
        break;
    }
  }
  if (std::ferror(file.file)) {
    fail(result, "read error");
    return;
  }

  SniffOptions working = *options;
  working.partial = n < size ? 1 : 0;
  working.skip_finish = 1;

  if (predicate != nullptr) {
    // The quick answer: signatures only, no probes, no text classification, no charset.
    SniffOptions quick = working;
    quick.skip_refine = 1;
    tarvok_sniff(head, n, &quick, &result->sniff);
    if (predicate(predicate_context, result->sniff.type) == 0) {
      *rejected = 1;
      return;
    }
  }

  const bool deep = options->context == 0 && !options->skip_refine && working.partial;
  HeapBuffer window;
  if (deep && n > 3 && std::memcmp(head, kZipLocalHeader, sizeof kZipLocalHeader) == 0) {
    window.data = read_zip_window(file.file, size, n, &working);
  }

  tarvok_sniff(head, n, &working, &result->sniff);
  SniffResult& sniff = result->sniff;

  if (deep && sniff.type != kSuppliedStands) {
    if (window.data != nullptr) {
      // Macro-enabled and template packages declare themselves in "[Content_Types].xml".
      TypeId declared = read_zip_content_types(file.file, end, head, n, working, sniff.type);
      if (declared >= 0) sniff.type = declared;
    }
    if (sniff.type == types::application_octet_stream) {
      TypeId found = match_beyond_head(file.file, size, n);
      if (found != kNoType) {
        sniff.type = found;
        sniff.confidence = kConfidenceDefinite;
      }
    }
    if (sniff.type == types::application_x_ole_storage) {
      // The directory of a compound file may lie anywhere; read it where it is.
      FileSource source = {file.file, end};
      int32_t encrypted = -1;
      TypeId found = tarvok_read_ole2_at(file_read_at, &source, &encrypted);
      if (found >= 0) sniff.type = found;
      sniff.encrypted = encrypted;
    }
  }

  tarvok_sniff_finish(head, n, &working, &sniff);
  extra_refine(head, n, &working, &sniff);

  if (want_complete && sniff.type != kSuppliedStands) {
    result->complete = check_completeness(file.file, size, head, n, &sniff, &result->interrupted);
  }
}
}  // namespace tarvok
