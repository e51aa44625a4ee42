// Compressed R data: the first decoded bytes tell a saved workspace from a single serialized
// object. Gzip members are decoded with the project's own inflate; xz and bzip2 (the other two
// compressions of save() and saveRDS()) with liblzma and libbz2, which every R installation links.
#include "probes/rdata.h"

#include <bzlib.h>
#include <lzma.h>

#include <cstring>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "tarvok.h"

namespace types = tarvok::types;
using tarvok::kNoType;

namespace {

constexpr uint64_t kMinLength = 18;  // the 10-byte header and the shortest useful DEFLATE start
constexpr uint64_t kExtraLengthSize = 2;  // XLEN, before the extra field
constexpr uint64_t kDecodedPrefix = 16;

// Moves past a zero-terminated field; with no terminator, past the end of the input.
uint64_t skip_zero_terminated(const uint8_t* data, uint64_t len, uint64_t pos) {
  if (pos >= len) return pos;
  const void* zero = std::memchr(data + pos, 0, len - pos);
  if (zero == nullptr) return len + 1;
  return static_cast<uint64_t>(static_cast<const uint8_t*>(zero) - data) + 1;
}

bool is_version(uint8_t c) { return c == '2' || c == '3'; }

TypeId classify(const uint8_t* d, uint64_t n) {
  if (n < 4) return kNoType;
  if (n >= 5 && d[0] == 'R') {
    // Workspace image: "RD", the form (ASCII, native binary, XDR), the version, a line feed.
    bool workspace = d[1] == 'D' && (d[2] == 'A' || d[2] == 'B' || d[2] == 'X') &&
                     is_version(d[3]) && d[4] == '\n';
    return workspace ? types::application_x_rdata : kNoType;
  }
  if (n >= 6 && (d[0] == 'X' || d[0] == 'B')) {
    if (d[1] != '\n') return kNoType;
    uint32_t version = d[0] == 'X' ? tarvok::load_be32(d + 2) : tarvok::load_le32(d + 2);
    return (version == 2 || version == 3) ? types::application_x_rds : kNoType;
  }
  bool ascii = d[0] == 'A' && d[1] == '\n' && is_version(d[2]) && d[3] == '\n';
  return ascii ? types::application_x_rds : kNoType;
}

// --- xz: the stream header, then the first block's header (its filter chain), then LZMA2 data.
constexpr uint64_t kXzStreamHeaderSize = LZMA_STREAM_HEADER_SIZE;
// Only the first bytes are decoded, so a dictionary of the smallest size holds every distance
// they can reach; the decoder's memory then fits a fixed arena on the stack instead of the
// dictionary the stream asks for (64 MiB for R's default preset).
constexpr uint32_t kXzDictionary = LZMA_DICT_SIZE_MIN;
constexpr uint64_t kXzArenaSize = 96 * 1024;

// A bump allocator over a fixed buffer: liblzma's decoder state and filter options come from
// here, so reading an xz head allocates nothing.
struct Arena {
  alignas(16) uint8_t bytes[kXzArenaSize];
  uint64_t used;
};

void* arena_alloc(void* opaque, size_t count, size_t size) {
  Arena* arena = static_cast<Arena*>(opaque);
  if (size != 0 && count > (kXzArenaSize - arena->used) / size) return nullptr;
  const uint64_t want = (uint64_t{count} * size + 15) & ~uint64_t{15};
  if (want > kXzArenaSize - arena->used) return nullptr;
  void* p = arena->bytes + arena->used;
  arena->used += want;
  return p;
}

void arena_free(void*, void*) {}

// --- bzip2: "BZh", the block size digit, then blocks. A block is decoded as a whole, so only a
// head that holds the first block's end gives bytes.
constexpr uint64_t kBzipHeaderSize = 4;
constexpr uint64_t kBzipInputMax = uint64_t{1} << 20;  // libbz2 counts its input in unsigned int

}  // namespace

extern "C" TypeId tarvok_read_xz_rdata(const uint8_t* data, uint64_t len) {
  if (data == nullptr || len <= kXzStreamHeaderSize) return kNoType;
  lzma_stream_flags flags;
  if (lzma_stream_header_decode(&flags, data) != LZMA_OK) return kNoType;
  const uint8_t* block = data + kXzStreamHeaderSize;
  const uint64_t rest = len - kXzStreamHeaderSize;
  if (block[0] == 0) return kNoType;  // an index: the stream holds no data
  const uint64_t header_size = lzma_block_header_size_decode(block[0]);
  if (header_size >= rest) return kNoType;

  Arena arena;
  arena.used = 0;
  const lzma_allocator allocator = {arena_alloc, arena_free, &arena};
  lzma_filter filters[LZMA_FILTERS_MAX + 1];
  lzma_block header;
  std::memset(&header, 0, sizeof header);
  header.version = 1;
  header.check = flags.check;
  header.header_size = static_cast<uint32_t>(header_size);
  header.filters = filters;
  if (lzma_block_header_decode(&header, &allocator, block) != LZMA_OK) return kNoType;
  for (lzma_filter* f = filters; f->id != LZMA_VLI_UNKNOWN; f++) {
    if (f->id == LZMA_FILTER_LZMA2 && f->options != nullptr) {
      lzma_options_lzma* options = static_cast<lzma_options_lzma*>(f->options);
      if (options->dict_size > kXzDictionary) options->dict_size = kXzDictionary;
    }
  }
  lzma_stream stream = LZMA_STREAM_INIT;
  stream.allocator = &allocator;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return kNoType;
  uint8_t decoded[kDecodedPrefix];
  stream.next_in = block + header_size;
  stream.avail_in = static_cast<size_t>(rest - header_size);
  stream.next_out = decoded;
  stream.avail_out = kDecodedPrefix;
  lzma_ret ret = LZMA_OK;
  while (ret == LZMA_OK && stream.avail_out > 0 && stream.avail_in > 0) {
    ret = lzma_code(&stream, LZMA_RUN);
  }
  const uint64_t n = kDecodedPrefix - stream.avail_out;
  lzma_end(&stream);  // returns its memory to the arena, which drops it with the frame
  return classify(decoded, n);
}

extern "C" TypeId tarvok_read_bzip2_rdata(const uint8_t* data, uint64_t len) {
  if (data == nullptr || len <= kBzipHeaderSize || data[0] != 'B' || data[1] != 'Z' ||
      data[2] != 'h' || data[3] < '1' || data[3] > '9') {
    return kNoType;
  }
  bz_stream stream;
  std::memset(&stream, 0, sizeof stream);
  // The small-memory decoder: about 2.5 bytes per byte of block instead of 5.
  if (BZ2_bzDecompressInit(&stream, 0, 1) != BZ_OK) return kNoType;
  char decoded[kDecodedPrefix];
  stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
  stream.avail_in = static_cast<unsigned int>(len < kBzipInputMax ? len : kBzipInputMax);
  stream.next_out = decoded;
  stream.avail_out = kDecodedPrefix;
  int ret = BZ_OK;
  while (ret == BZ_OK && stream.avail_out > 0 && stream.avail_in > 0) {
    ret = BZ2_bzDecompress(&stream);
  }
  const uint64_t n = kDecodedPrefix - stream.avail_out;
  BZ2_bzDecompressEnd(&stream);
  return classify(reinterpret_cast<const uint8_t*>(decoded), n);
}

uint64_t tarvok::gzip_data_offset(const uint8_t* data, uint64_t len) {
  if (data == nullptr || len < tarvok::kGzipFixedHeaderSize || data[0] != tarvok::kGzipId1 ||
      data[1] != tarvok::kGzipId2 || data[2] != tarvok::kGzipMethodDeflate) {
    return len;
  }
  const uint8_t flags = data[3];
  uint64_t pos = tarvok::kGzipFixedHeaderSize;
  if (flags & tarvok::kGzipFlagExtra) {
    if (len < tarvok::kGzipFixedHeaderSize + kExtraLengthSize) return len;
    pos = tarvok::kGzipFixedHeaderSize + kExtraLengthSize +
          tarvok::load_le16(data + tarvok::kGzipFixedHeaderSize);
  }
  if (flags & tarvok::kGzipFlagName) pos = skip_zero_terminated(data, len, pos);
  if (flags & tarvok::kGzipFlagComment) pos = skip_zero_terminated(data, len, pos);
  if (flags & tarvok::kGzipFlagHeaderCrc) pos += 2;
  return pos < len ? pos : len;
}

extern "C" TypeId tarvok_read_gzip_rdata(const uint8_t* data, uint64_t len) {
  if (data == nullptr || len < kMinLength) return kNoType;
  const uint64_t pos = tarvok::gzip_data_offset(data, len);
  if (pos >= len) return kNoType;
  uint8_t decoded[kDecodedPrefix];
  uint64_t n = tarvok_inflate(data + pos, len - pos, decoded, kDecodedPrefix);
  return classify(decoded, n);
}
