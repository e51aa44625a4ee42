// What compressed data holds. The first bytes are decoded with the libraries R installations
// link (zlib's format by the project's own inflate, liblzma, libbz2) and with libzstd and liblz4,
// into a buffer of at most kInnerOutputMax bytes, and sniffed as any bytes are. A decompression
// bomb costs what any other input costs: decoding stops when the buffer is full.
//
// The decoders that need memory take it from one scratch record per thread, allocated on the
// thread's first compressed input and kept (and reused) until the thread ends: a list of a
// million compressed files allocates once, not a million times.
#include "probes/compressed.h"

#include <bzlib.h>
#include <lz4.h>
#include <lz4frame.h>
#include <lzma.h>
#include <zstd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "engine/plan.h"
#include "probes/inflate.h"
#include "probes/rdata.h"

namespace types = tarvok::types;

namespace tarvok {
namespace {
constexpr uint8_t kXzMagic[] = {0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00};
constexpr uint8_t kBzipBlockMagic[] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
constexpr uint64_t kBzipHeaderSize = 4;  // "BZh" and the block size digit
constexpr uint32_t kZstdMagic = 0xFD2FB528;
constexpr uint32_t kZstdSkippableMagic = 0x184D2A50;  // the low four bits are free
constexpr uint32_t kZstdSkippableMask = 0xFFFFFFF0;
constexpr uint32_t kLz4FrameMagic = 0x184D2204;
constexpr uint32_t kLz4LegacyMagic = 0x184C2102;
// A legacy block decodes to at most 8 MiB, so its compressed size is bounded too.
constexpr uint64_t kLz4LegacyBlockInputMax = LZ4_COMPRESSBOUND(8 << 20);
constexpr uint64_t kGzipTrailerSize = 8;

// A frame whose window is larger is left unread: its decoder would hold the whole window. 8 MiB
// covers the levels up to 19 of the reference compressor; the long-distance modes go beyond.
constexpr int kZstdWindowLogMax = 23;

// Only the first kInnerOutputMax bytes are decoded, so no match reaches further back than that:
// a dictionary of that size decodes them exactly, whatever size the stream declares (64 MiB for
// the strongest preset).
constexpr uint32_t kXzDictionary = static_cast<uint32_t>(kInnerOutputMax);
// The LZMA2 decoder's state and its dictionary, with room to spare.
constexpr uint64_t kXzArenaSize = 256 * 1024;
// libbz2's decoder: its state (some 64 kB) and the block of at most 900,000 four-byte entries.
constexpr uint64_t kBzipArenaSize = 4 * 1024 * 1024;

constexpr uint64_t kTarBlock = 512;
constexpr uint64_t kTarSizeField = 124;
constexpr uint64_t kTarSizeLength = 12;
constexpr uint64_t kTarTypeField = 156;

// A bump allocator over a fixed buffer, emptied before each use.
struct Arena {
  uint8_t* bytes;
  uint64_t size;
  uint64_t used;
};

void* arena_take(Arena* arena, uint64_t count, uint64_t size) {
  if (size != 0 && count > (arena->size - arena->used) / size) return nullptr;
  const uint64_t want = (count * size + 15) & ~uint64_t{15};
  if (want > arena->size - arena->used) return nullptr;
  void* p = arena->bytes + arena->used;
  arena->used += want;
  return p;
}

// The scratch of one thread. Each part is allocated when first needed.
struct Scratch {
  uint8_t* output = nullptr;  // kInnerOutputMax bytes: the decoded head sniff_inner looks at
  uint8_t* xz_arena = nullptr;
  uint8_t* bzip_arena = nullptr;
  ZSTD_DCtx* zstd = nullptr;
  LZ4F_dctx* lz4 = nullptr;
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    std::free(output);
    std::free(xz_arena);
    std::free(bzip_arena);
    ZSTD_freeDCtx(zstd);
    if (lz4 != nullptr) LZ4F_freeDecompressionContext(lz4);
  }
};

Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// `*buffer`, allocated on first use; null when the memory cannot be had.
uint8_t* scratch_buffer(uint8_t** buffer, uint64_t size) {
  if (*buffer == nullptr) *buffer = static_cast<uint8_t*>(std::malloc(size));
  return *buffer;
}

// --- gzip: the project's inflate over the first member, its state on the stack.
uint64_t gzip_head(const uint8_t* data, uint64_t len, uint8_t* out, uint64_t cap, bool* ended) {
  const uint64_t start = gzip_data_offset(data, len);
  if (start >= len) return 0;
  InflateState s;
  std::memset(&s, 0, offsetof(InflateState, window));
  std::memset(&s.output_count, 0, sizeof s - offsetof(InflateState, output_count));
  s.input = data + start;
  s.input_len = len - start;
  s.output = out;
  s.output_capacity = cap;
  s.stop_at_capacity = 1;
  const int finished = inflate_blocks(&s);
  const uint64_t n = s.output_count < cap ? s.output_count : cap;
  // The content is whole when the only member ends with the input (a further member would
  // continue it).
  *ended = finished == 1 && s.input_len - s.input_pos <= kGzipTrailerSize;
  return n;
}

// --- xz: the stream header, the first block's header (its filter chain), then its data.
void* xz_alloc(void* opaque, size_t count, size_t size) {
  return arena_take(static_cast<Arena*>(opaque), count, size);
}
void xz_free(void*, void*) {}

uint64_t xz_head(const uint8_t* data, uint64_t len, uint8_t* out, uint64_t cap, bool* ended) {
  if (len <= LZMA_STREAM_HEADER_SIZE) return 0;
  lzma_stream_flags flags;
  if (lzma_stream_header_decode(&flags, data) != LZMA_OK) return 0;
  const uint8_t* block = data + LZMA_STREAM_HEADER_SIZE;
  const uint64_t rest = len - LZMA_STREAM_HEADER_SIZE;
  if (block[0] == 0) {  // an index straight away: the stream holds nothing
    *ended = true;
    return 0;
  }
  const uint64_t header_size = lzma_block_header_size_decode(block[0]);
  if (header_size >= rest) return 0;
  Arena arena = {scratch_buffer(&scratch().xz_arena, kXzArenaSize), kXzArenaSize, 0};
  if (arena.bytes == nullptr) return 0;
  const lzma_allocator allocator = {xz_alloc, xz_free, &arena};
  lzma_filter filters[LZMA_FILTERS_MAX + 1];
  lzma_block header;
  std::memset(&header, 0, sizeof header);
  header.version = 1;
  header.check = flags.check;
  header.header_size = static_cast<uint32_t>(header_size);
  header.filters = filters;
  if (lzma_block_header_decode(&header, &allocator, block) != LZMA_OK) return 0;
  for (lzma_filter* f = filters; f->id != LZMA_VLI_UNKNOWN; f++) {
    if ((f->id == LZMA_FILTER_LZMA2 || f->id == LZMA_FILTER_LZMA1) && f->options != nullptr) {
      lzma_options_lzma* options = static_cast<lzma_options_lzma*>(f->options);
      if (options->dict_size > kXzDictionary) options->dict_size = kXzDictionary;
    }
  }
  lzma_stream stream = LZMA_STREAM_INIT;
  stream.allocator = &allocator;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return 0;
  stream.next_in = block + header_size;
  stream.avail_in = static_cast<size_t>(rest - header_size);
  stream.next_out = out;
  stream.avail_out = static_cast<size_t>(cap);
  lzma_ret ret = LZMA_OK;
  while (ret == LZMA_OK && stream.avail_out > 0 && stream.avail_in > 0) {
    ret = lzma_code(&stream, LZMA_RUN);
  }
  const uint64_t n = cap - stream.avail_out;
  if (ret == LZMA_STREAM_END) {
    // The block ends; the content ends with it when the index follows (after the padding to four
    // bytes and the check), not a further block.
    uint64_t at = header_size + stream.total_in;
    at = (at + 3) & ~uint64_t{3};
    at += lzma_check_size(flags.check);
    *ended = at < rest && block[at] == 0;
  }
  lzma_end(&stream);  // its memory goes back to the arena, emptied on the next use
  return n;
}

// --- bzip2: libbz2 over the thread's arena. Nothing comes out before the first block is whole.
void* bzip_alloc(void* opaque, int count, int size) {
  if (count < 0 || size < 0) return nullptr;
  return arena_take(static_cast<Arena*>(opaque), static_cast<uint64_t>(count),
                    static_cast<uint64_t>(size));
}
void bzip_free(void*, void*) {}

uint64_t bzip2_head(const uint8_t* data, uint64_t len, uint8_t* out, uint64_t cap, bool* ended) {
  Arena arena = {scratch_buffer(&scratch().bzip_arena, kBzipArenaSize), kBzipArenaSize, 0};
  if (arena.bytes == nullptr) return 0;
  bz_stream stream;
  std::memset(&stream, 0, sizeof stream);
  stream.bzalloc = bzip_alloc;
  stream.bzfree = bzip_free;
  stream.opaque = &arena;
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return 0;
  stream.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
  stream.avail_in = static_cast<unsigned>(len);
  stream.next_out = reinterpret_cast<char*>(out);
  stream.avail_out = static_cast<unsigned>(cap);
  int ret = BZ_OK;
  while (ret == BZ_OK && stream.avail_out > 0) {
    const unsigned in_before = stream.avail_in;
    const unsigned out_before = stream.avail_out;
    ret = BZ2_bzDecompress(&stream);
    if (stream.avail_in == in_before && stream.avail_out == out_before) break;
  }
  const uint64_t n = cap - stream.avail_out;
  *ended = ret == BZ_STREAM_END && stream.avail_in == 0;
  BZ2_bzDecompressEnd(&stream);
  return n;
}

// --- zstd: the streaming decoder of this thread; it skips skippable frames by itself.
uint64_t zstd_head(const uint8_t* data, uint64_t len, uint8_t* out, uint64_t cap, bool* ended) {
  Scratch& s = scratch();
  if (s.zstd == nullptr) {
    s.zstd = ZSTD_createDCtx();
    if (s.zstd == nullptr) return 0;
    ZSTD_DCtx_setParameter(s.zstd, ZSTD_d_windowLogMax, kZstdWindowLogMax);
  }
  ZSTD_DCtx_reset(s.zstd, ZSTD_reset_session_only);
  ZSTD_inBuffer in = {data, static_cast<size_t>(len), 0};
  ZSTD_outBuffer to = {out, static_cast<size_t>(cap), 0};
  size_t ret = 1;
  while (to.pos < to.size && in.pos < in.size) {
    const size_t in_before = in.pos;
    const size_t out_before = to.pos;
    ret = ZSTD_decompressStream(s.zstd, &to, &in);
    if (ZSTD_isError(ret)) break;
    if (in.pos == in_before && to.pos == out_before) break;
  }
  *ended = !ZSTD_isError(ret) && ret == 0 && in.pos == in.size;
  return to.pos;
}

// --- lz4: the frame decoder of this thread.
uint64_t lz4_head(const uint8_t* data, uint64_t len, uint8_t* out, uint64_t cap, bool* ended) {
  Scratch& s = scratch();
  if (s.lz4 == nullptr && LZ4F_isError(LZ4F_createDecompressionContext(&s.lz4, LZ4F_VERSION))) {
    s.lz4 = nullptr;
    return 0;
  }
  LZ4F_resetDecompressionContext(s.lz4);
  uint64_t in = 0;
  uint64_t written = 0;
  size_t ret = 1;
  while (written < cap && in < len) {
    size_t dst = static_cast<size_t>(cap - written);
    size_t src = static_cast<size_t>(len - in);
    ret = LZ4F_decompress(s.lz4, out + written, &dst, data + in, &src, nullptr);
    if (LZ4F_isError(ret)) break;
    in += src;
    written += dst;
    if (ret == 0 || (src == 0 && dst == 0)) break;
  }
  *ended = !LZ4F_isError(ret) && ret == 0 && in == len;
  return written;
}

// --- legacy lz4: the magic, then blocks of a four-byte size and raw LZ4 data. The first block is
// decoded when it is whole in the input.
uint64_t lz4_legacy_head(const uint8_t* data, uint64_t len, uint8_t* out, uint64_t cap,
                         bool* ended) {
  if (len < 8) return 0;
  const uint64_t size = load_le32(data + 4);
  if (size == 0 || size > kLz4LegacyBlockInputMax || size > len - 8) {
    return 0;
  }
  const int got = LZ4_decompress_safe_partial(reinterpret_cast<const char*>(data + 8),
                                              reinterpret_cast<char*>(out), static_cast<int>(size),
                                              static_cast<int>(cap), static_cast<int>(cap));
  if (got < 0) return 0;
  *ended = static_cast<uint64_t>(got) < cap && len == 8 + size;
  return static_cast<uint64_t>(got);
}

// Compressed data or R data (which is compressed unless saved without), or a generic answer that
// a compressor's framing starts: what the inner sniff looks into.
bool may_hold_inner(TypeId outer) {
  static constexpr TypeId kOuter[] = {
      types::application_gzip, types::application_x_xz,   types::application_x_bzip2,
      types::application_zstd, types::application_x_lz4,  types::application_x_rds,
      types::application_x_rdata, types::application_octet_stream};
  for (TypeId t : kOuter) {
    if (outer == t) return true;
  }
  return tarvok_type_is(outer, types::application_gzip) != 0;
}

// A tar size field: octal digits (with leading spaces, ending at a space or zero byte), or a
// big-endian number after a first byte with its high bit set. False when it is neither.
bool tar_size(const uint8_t* field, uint64_t* size) {
  uint64_t value = 0;
  if (field[0] & 0x80) {
    for (uint64_t i = 1; i < kTarSizeLength; i++) {
      if (value >> 56) return false;
      value = (value << 8) | field[i];
    }
    *size = value;
    return true;
  }
  uint64_t i = 0;
  while (i < kTarSizeLength && field[i] == ' ') i++;
  bool digits = false;
  for (; i < kTarSizeLength && field[i] >= '0' && field[i] <= '7'; i++) {
    value = (value << 3) | static_cast<uint64_t>(field[i] - '0');
    digits = true;
  }
  if (i < kTarSizeLength && field[i] != ' ' && field[i] != 0) return false;
  *size = value;
  return digits;
}

bool all_zero(const uint8_t* data, uint64_t n) {
  for (uint64_t i = 0; i < n; i++) {
    if (data[i] != 0) return false;
  }
  return true;
}

SniffOptions inner_options(const SniffOptions& options, bool partial) {
  SniffOptions inner = default_options();
  inner.extra = options.extra;
  inner.partial = partial ? 1 : 0;
  return inner;
}

// The sniff of decoded bytes. They lie in this thread's one output buffer, so what they hold in
// turn is not decoded (a gzip inside a gzip is named, not opened).
void sniff_decoded(const uint8_t* data, uint64_t len, const SniffOptions& options,
                   SniffResult* result) {
  walk_plan(decoded_plan(&options), data, len, &options, nullptr, result);
}
}  // namespace

Compression compression_of(const uint8_t* data, uint64_t len) {
  if (data == nullptr) return Compression::kNone;
  if (len >= 3 && data[0] == kGzipId1 && data[1] == kGzipId2 && data[2] == kGzipMethodDeflate) {
    return Compression::kGzip;
  }
  if (len >= sizeof kXzMagic && std::memcmp(data, kXzMagic, sizeof kXzMagic) == 0) {
    return Compression::kXz;
  }
  if (len >= kBzipHeaderSize + sizeof kBzipBlockMagic && data[0] == 'B' && data[1] == 'Z' &&
      data[2] == 'h' && data[3] >= '1' && data[3] <= '9' &&
      std::memcmp(data + kBzipHeaderSize, kBzipBlockMagic, sizeof kBzipBlockMagic) == 0) {
    return Compression::kBzip2;
  }
  if (len < 4) return Compression::kNone;
  const uint32_t magic = load_le32(data);
  if (magic == kZstdMagic || (magic & kZstdSkippableMask) == kZstdSkippableMagic) {
    return Compression::kZstd;
  }
  if (magic == kLz4FrameMagic) return Compression::kLz4;
  if (magic == kLz4LegacyMagic) return Compression::kLz4Legacy;
  return Compression::kNone;
}

uint64_t decompress_head(Compression kind, const uint8_t* data, uint64_t len, uint8_t* out,
                         uint64_t cap, bool* ended) {
  *ended = false;
  if (data == nullptr || out == nullptr || cap == 0) return 0;
  if (cap > kInnerOutputMax) cap = kInnerOutputMax;
  if (len > kInnerInputMax) len = kInnerInputMax;
  switch (kind) {
    case Compression::kGzip: return gzip_head(data, len, out, cap, ended);
    case Compression::kXz: return xz_head(data, len, out, cap, ended);
    case Compression::kBzip2: return bzip2_head(data, len, out, cap, ended);
    case Compression::kZstd: return zstd_head(data, len, out, cap, ended);
    case Compression::kLz4: return lz4_head(data, len, out, cap, ended);
    case Compression::kLz4Legacy: return lz4_legacy_head(data, len, out, cap, ended);
    case Compression::kNone: break;
  }
  return 0;
}

TypeId tar_first_member(const uint8_t* data, uint64_t len, bool whole,
                        const SniffOptions& options) {
  uint64_t at = 0;
  while (at + kTarBlock <= len) {
    const uint8_t* header = data + at;
    if (all_zero(header, kTarBlock)) return kNoType;  // the end of the archive
    uint64_t size = 0;
    if (!tar_size(header + kTarSizeField, &size)) return kNoType;
    const uint8_t flag = header[kTarTypeField];
    const uint64_t start = at + kTarBlock;
    // A regular file ('0', or a zero byte in the oldest archives; '7' is a contiguous file).
    // Directories, links, and the extended headers before a member carry no content of a file.
    const bool regular = flag == '0' || flag == 0 || flag == '7';
    if (regular && size > 0) {
      if (start >= len) return kNoType;
      const uint64_t have = len - start;
      const uint64_t n = size < have ? size : have;
      SniffOptions member_options = inner_options(options, !(n == size || whole));
      SniffResult member;
      sniff_decoded(data + start, n, member_options, &member);
      return member.type;
    }
    const uint64_t span = (size + kTarBlock - 1) / kTarBlock * kTarBlock;
    if (size > len || span > len - start) return kNoType;
    at = start + span;
  }
  return kNoType;
}

void sniff_inner(const uint8_t* data, uint64_t len, uint64_t max_output,
                 const SniffOptions& options, const SniffResult& outer, InnerResult* inner) {
  std::memset(inner, 0, sizeof *inner);
  inner->type = kNoType;
  inner->member = kNoType;
  inner->settled = 1;
  if (options.context != 0 || outer.type < 0 || !may_hold_inner(outer.type)) return;
  const Compression kind = compression_of(data, len);
  if (kind == Compression::kNone) return;
  uint8_t* out = scratch_buffer(&scratch().output, kInnerOutputMax);
  if (out == nullptr) return;
  const uint64_t cap = max_output == 0 || max_output > kInnerOutputMax ? kInnerOutputMax : max_output;
  bool ended = false;
  const uint64_t n = decompress_head(kind, data, len, out, cap, &ended);
  // More input could give more (or any) decoded bytes while the buffer has room, the content has
  // not ended and the input read so far is short of the decoders' bound.
  inner->settled = n >= cap || ended || !options.partial || len >= kInnerInputMax ? 1 : 0;
  if (n == 0 && !ended) return;
  SniffOptions inner_opts = inner_options(options, !ended);
  SniffResult decoded;
  sniff_decoded(out, n, inner_opts, &decoded);
  inner->type = decoded.type;
  inner->charset = decoded.charset;
  std::memcpy(inner->charset_name, decoded.charset_name, sizeof inner->charset_name);
  inner->newline = decoded.newline;
  if (tarvok_type_is(decoded.type, types::application_x_tar)) {
    inner->member = tar_first_member(out, n, ended, options);
  }
}
}  // namespace tarvok
