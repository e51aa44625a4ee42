// The deep-read step: reads at chosen places of the resource, through its byte source, for what
// the bytes in hand cannot tell. Only sniffs with a byte source allocate here (a ZIP window).
#include "engine/deep.h"

#include <cstdlib>
#include <cstring>

#include "catalogue/type_ids.h"
#include "probes/zip_records.h"

namespace types = tarvok::types;

namespace tarvok {
namespace {
constexpr uint8_t kExtensionGroup = 6;
constexpr uint64_t kTarBlock = 512;
// The largest read of an extension row: a tar header block (other rows read at most 255 bytes).
constexpr uint64_t kScratchSize = 512;
constexpr uint8_t kZipLocalHeader[] = {0x50, 0x4B, 0x03, 0x04};

// Extension signatures whose bytes lie beyond the head: a small positioned read each.
TypeId match_beyond_head(const ByteSource& source, uint64_t n) {
  uint8_t scratch[kScratchSize];
  for (int32_t i = 0; i < tarvok_n_sigs; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    if (row.group != kExtensionGroup || row.disabled >= 0) continue;
    const uint64_t end = static_cast<uint64_t>(row.offset) + row.length;
    if (row.flags & kTarChecksum) {
      // The checksum covers the whole header block, so the block is read from the start.
      const uint64_t need = end > kTarBlock ? end : kTarBlock;
      if (n >= need || need > source.size || need > kScratchSize) continue;
      const uint8_t* block = source.read_at(source.user, 0, need, scratch);
      if (block != nullptr && tarvok_match_row(&row, block, need)) return row.type;
    } else if (row.offset != 0 && row.length != 0) {
      if (end > source.size || n >= end) continue;
      const uint8_t* bytes = source.read_at(source.user, row.offset, row.length, scratch);
      if (bytes == nullptr) continue;
      SignatureRow at_start = row;
      at_start.offset = 0;
      if (tarvok_match_row(&at_start, bytes, row.length)) return row.type;
    }
  }
  return kNoType;
}

// Reads `length` bytes at `offset` into a fresh heap buffer held by `window` (the source may
// answer from memory of its own); null when they cannot be had.
const uint8_t* read_window(const ByteSource& source, uint64_t offset, uint64_t length,
                           DeepWindow* window) {
  if (length > SIZE_MAX) return nullptr;
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(length ? static_cast<size_t>(length) : 1));
  if (buffer == nullptr) return nullptr;
  std::free(window->data);
  window->data = buffer;
  return source.read_at(source.user, offset, length, buffer);
}
}  // namespace

DeepWindow::~DeepWindow() { std::free(data); }

bool deep_reads_apply(const SniffOptions& options, const ByteSource* source) {
  return source != nullptr && source->read_at != nullptr && options.partial &&
         options.context == 0;
}

bool read_zip_window(const ByteSource& source, const uint8_t* head, uint64_t n,
                     SniffOptions* options, DeepWindow* window) {
  if (n <= sizeof kZipLocalHeader ||
      std::memcmp(head, kZipLocalHeader, sizeof kZipLocalHeader) != 0) {
    return false;
  }
  uint64_t tail_offset = 0;
  uint64_t tail_len = 0;
  tarvok_zip_tail_window(source.size, &tail_offset, &tail_len);
  const uint8_t* tail = read_window(source, tail_offset, tail_len, window);
  if (tail == nullptr) return false;
  options->window = tail;
  options->window_len = tail_len;
  options->window_offset = tail_offset;

  uint64_t cd_offset = 0;
  uint64_t cd_len = 0;
  if (!tarvok_zip_cd_window(tail, tail_len, tail_offset, source.size, n, &cd_offset, &cd_len)) {
    return true;
  }
  DeepWindow directory;
  const uint8_t* cd = read_window(source, cd_offset, cd_len, &directory);
  if (cd == nullptr) return true;  // the tail stays the window
  std::free(window->data);
  window->data = directory.data;
  directory.data = nullptr;
  options->window = cd;
  options->window_len = cd_len;
  options->window_offset = cd_offset;
  return true;
}

void deep_reads(const ByteSource& source, const uint8_t* head, uint64_t n,
                const SniffOptions& options, bool zip_window, SniffResult* result) {
  if (zip_window) {
    // Macro-enabled and template packages declare themselves in "[Content_Types].xml".
    const TypeId declared =
        zip_content_types_at(result->type, head, n, options.window, options.window_len,
                             options.window_offset, source.size, source.read_at, source.user);
    if (declared >= 0) result->type = declared;
  }
  if (result->type == types::application_octet_stream) {
    const TypeId found = match_beyond_head(source, n);
    if (found != kNoType) {
      result->type = found;
      result->confidence = kConfidenceDefinite;
    }
  }
  if (result->type == types::application_x_ole_storage) {
    int32_t encrypted = -1;
    const TypeId found = tarvok_read_ole2_at(source.read_at, source.user, &encrypted);
    if (found >= 0) result->type = found;
    result->encrypted = encrypted;
  }
}
}  // namespace tarvok
