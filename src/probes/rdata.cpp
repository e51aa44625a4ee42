// Compressed R data: the first decoded bytes tell a saved workspace from a single serialized
// object. Gzip members are decoded with the project's own inflate, xz with liblzma (which every R
// installation links) over a fixed arena, and bzip2 by the walk below, which holds no block.
#include "probes/rdata.h"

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


// Whether bytes that begin so can still be classified as R data.
bool could_be_rdata(const uint8_t* d, uint64_t n) {
  if (n == 0) return true;
  switch (d[0]) {
    case 'R':
      return (n < 2 || d[1] == 'D') && (n < 3 || d[2] == 'A' || d[2] == 'B' || d[2] == 'X') &&
             (n < 4 || is_version(d[3])) && (n < 5 || d[4] == '\n');
    case 'X':
    case 'B':
      return n < 2 || d[1] == '\n';
    case 'A':
      return (n < 2 || d[1] == '\n') && (n < 3 || is_version(d[2])) && (n < 4 || d[3] == '\n');
    default:
      return false;
  }
}

// --- bzip2: "BZh", the block size digit, then blocks. The first bytes of a block come out of the
// inverse Burrows-Wheeler transform, which needs the symbol counts of the whole block; a full
// decoder holds the block (2.5 to 5 bytes a byte of block, megabytes). Here the block's coded
// symbols are walked again for each byte wanted instead: the first walk counts, each further walk
// finds one position of the last column, from the nearest of the states the first walk left along
// the way. Only a head that holds the first block's end gives bytes, and a handful of bytes
// decides, so the walks are few and short, and nothing is held beyond a fixed state.
constexpr uint64_t kBzipHeaderSize = 4;
constexpr uint64_t kBzipInputMax = uint64_t{1} << 20;  // bounds the walks over a long input
constexpr uint32_t kBzipBlockUnit = 100000;  // the block size digit counts these
constexpr int kBzipMinGroups = 2;
constexpr int kBzipMaxGroups = 6;
// Move-to-front positions 1 to 255 (position 0 comes as runs), two run symbols, the block's end.
constexpr int kBzipMaxAlphabet = 258;
constexpr int kBzipMaxCodeLength = 20;
constexpr int kBzipCodeTableSize = 23;  // lengths up to the longest, plus room for the sums
constexpr int kBzipFastBits = 10;  // codes up to this long decode with one lookup
constexpr int kBzipFastSymbolBits = 9;  // a lookup entry: (length << 9) | symbol, 0 for none
constexpr int kBzipGroupSymbols = 50;  // symbols coded with one table before the next selector
constexpr uint32_t kBzipMaxSelectors = 2 + 900000 / kBzipGroupSymbols;
constexpr uint32_t kBzipRunLimit = 2 * 1024 * 1024;  // a run weight beyond any block: damage
constexpr int kBzipRunA = 0;
constexpr int kBzipRunB = 1;
constexpr uint64_t kBzipBlockMagic = 0x314159265359;
constexpr int kBzipWanted = 6;  // classify() looks at no more than six bytes
constexpr uint64_t kBzipSymbolsFloor = 4096;  // the budget's part that does not grow with input

struct BitReader {
  const uint8_t* data;
  uint64_t len;
  uint64_t next;
  uint64_t buffer;
  int count;
};

// Holds at least n (at most 32) unread bits; false at the end of the input.
inline bool have_bits(BitReader& r, int n) {
  while (r.count < n) {
    if (r.next >= r.len) return false;
    r.buffer = (r.buffer << 8) | r.data[r.next++];
    r.count += 8;
  }
  return true;
}

inline uint32_t take_bits(BitReader& r, int n) {
  r.count -= n;
  return static_cast<uint32_t>((r.buffer >> r.count) & ((uint64_t{1} << n) - 1));
}

bool read_bits(BitReader& r, int n, uint32_t* out) {
  if (!have_bits(r, n)) return false;
  *out = take_bits(r, n);
  return true;
}

// A canonical prefix code: for each length, the largest code of that length (limit) and the
// offset from a code to its rank in perm; and a lookup by the next kBzipFastBits bits that gives
// what the length-by-length search gives for the codes it settles within them.
struct BzipCode {
  int32_t limit[kBzipCodeTableSize];
  int32_t base[kBzipCodeTableSize];
  uint16_t perm[kBzipMaxAlphabet];
  uint16_t fast[1 << kBzipFastBits];
  int32_t assigned;
  int min_length;
};

struct BzipBlock {
  uint32_t max_symbols;  // the block size the header allows
  uint32_t orig_ptr;
  int alphabet;
  int groups;
  uint32_t selectors;
  uint8_t byte_of[256];  // the byte each symbol of the move-to-front list stands for
  uint8_t selector[kBzipMaxSelectors];
  BzipCode code[kBzipMaxGroups];
  BitReader start;  // where the coded symbols begin
};

void build_code(const uint8_t* lengths, int alphabet, BzipCode* code) {
  int min_length = kBzipMaxCodeLength + 1, max_length = 0;
  for (int i = 0; i < alphabet; i++) {
    if (lengths[i] > max_length) max_length = lengths[i];
    if (lengths[i] < min_length) min_length = lengths[i];
  }
  int32_t p = 0;
  for (int length = min_length; length <= max_length; length++) {
    for (int i = 0; i < alphabet; i++) {
      if (lengths[i] == length) code->perm[p++] = static_cast<uint16_t>(i);
    }
  }
  code->assigned = p;
  int32_t* base = code->base;
  for (int i = 0; i < kBzipCodeTableSize; i++) base[i] = 0;
  for (int i = 0; i < alphabet; i++) base[lengths[i] + 1]++;
  for (int i = 1; i < kBzipCodeTableSize; i++) base[i] += base[i - 1];
  for (int i = 0; i < kBzipCodeTableSize; i++) code->limit[i] = 0;
  int32_t vec = 0;
  for (int length = min_length; length <= max_length; length++) {
    vec += base[length + 1] - base[length];
    code->limit[length] = vec - 1;
    vec <<= 1;
  }
  for (int length = min_length + 1; length <= max_length; length++) {
    base[length] = ((code->limit[length - 1] + 1) << 1) - base[length];
  }
  code->min_length = min_length;

  // The search stops at the first length whose limit the bits so far do not exceed; for a given
  // length those are the lookup indices below a bound, so each length settles the indices
  // between the bounds before it and its own. A code whose rank falls outside perm is left to
  // the search, which turns it down.
  constexpr int32_t kFastSize = 1 << kBzipFastBits;
  int32_t settled = 0;
  for (int length = min_length; length <= kBzipFastBits; length++) {
    const int32_t limit = code->limit[length];
    if (limit < 0) continue;
    const int32_t shift = kBzipFastBits - length;
    const int64_t bound64 = (int64_t{limit} + 1) << shift;
    const int32_t bound = bound64 < kFastSize ? static_cast<int32_t>(bound64) : kFastSize;
    for (int32_t x = settled; x < bound; x++) {
      const int32_t index = (x >> shift) - base[length];
      code->fast[x] = index >= 0 && index < p
                          ? static_cast<uint16_t>((length << kBzipFastSymbolBits) | code->perm[index])
                          : 0;
    }
    if (bound > settled) settled = bound;
  }
  for (int32_t x = settled; x < kFastSize; x++) code->fast[x] = 0;
}

// The block header, the byte map, the selectors and the code tables; false when the input ends
// first, when the stream holds no block, or on damage.
bool read_block_header(const uint8_t* data, uint64_t len, BzipBlock* b) {
  BitReader r{data, len, kBzipHeaderSize, 0, 0};
  b->max_symbols = kBzipBlockUnit * static_cast<uint32_t>(data[3] - '0');
  uint32_t high, low, bit;
  if (!read_bits(r, 24, &high) || !read_bits(r, 24, &low)) return false;
  // Anything else, the end-of-stream mark too, leaves no block to read.
  if ((uint64_t{high} << 24 | low) != kBzipBlockMagic) return false;
  uint32_t crc;
  if (!read_bits(r, 32, &crc) || !read_bits(r, 1, &bit)) return false;
  if (bit) return false;  // randomised blocks: no encoder has written them since 1999
  if (!read_bits(r, 24, &b->orig_ptr) || b->orig_ptr > 10 + b->max_symbols) return false;

  uint32_t used16;
  if (!read_bits(r, 16, &used16)) return false;
  int in_use = 0;
  for (int i = 0; i < 16; i++) {
    if (!(used16 & (0x8000u >> i))) continue;
    uint32_t used;
    if (!read_bits(r, 16, &used)) return false;
    for (int j = 0; j < 16; j++) {
      if (used & (0x8000u >> j)) b->byte_of[in_use++] = static_cast<uint8_t>(i * 16 + j);
    }
  }
  if (in_use == 0) return false;
  b->alphabet = in_use + 2;

  uint32_t groups, selectors;
  if (!read_bits(r, 3, &groups) || groups < kBzipMinGroups || groups > kBzipMaxGroups) {
    return false;
  }
  b->groups = static_cast<int>(groups);
  if (!read_bits(r, 15, &selectors) || selectors < 1) return false;
  // Selectors come move-to-front coded in unary; any beyond the most a block can use are read
  // and dropped.
  uint8_t order[kBzipMaxGroups];
  for (int g = 0; g < kBzipMaxGroups; g++) order[g] = static_cast<uint8_t>(g);
  for (uint32_t i = 0; i < selectors; i++) {
    uint32_t j = 0;
    for (;;) {
      if (!read_bits(r, 1, &bit)) return false;
      if (bit == 0) break;
      if (++j >= groups) return false;
    }
    if (i >= kBzipMaxSelectors) continue;
    const uint8_t g = order[j];
    for (; j > 0; j--) order[j] = order[j - 1];
    order[0] = g;
    b->selector[i] = g;
  }
  b->selectors = selectors < kBzipMaxSelectors ? selectors : kBzipMaxSelectors;

  uint8_t lengths[kBzipMaxAlphabet];
  for (int g = 0; g < b->groups; g++) {
    uint32_t length;
    if (!read_bits(r, 5, &length)) return false;
    for (int i = 0; i < b->alphabet; i++) {
      for (;;) {
        if (length < 1 || length > kBzipMaxCodeLength) return false;
        if (!read_bits(r, 1, &bit)) return false;
        if (bit == 0) break;
        if (!read_bits(r, 1, &bit)) return false;
        length = bit ? length - 1 : length + 1;
      }
      lengths[i] = static_cast<uint8_t>(length);
    }
    build_code(lengths, b->alphabet, &b->code[g]);
  }
  b->start = r;
  return true;
}

constexpr uint32_t kNoPosition = UINT32_MAX;

// Where a walk stands between two symbols: enough to carry on from there.
struct WalkState {
  BitReader r;
  uint32_t n;       // bytes of the block so far
  uint32_t group;   // selectors used
  uint32_t left;    // symbols left in the current group
  uint32_t run;     // a pending run of the front byte
  uint32_t weight;  // the next run digit's weight
  uint32_t counts[256];
  uint8_t mtf[256];
};

// The first walk leaves states at even steps of the input, so that each later walk, which seeks
// one byte's copy of a given rank, starts from the last state before it instead of the block's
// start: the walks after the first cover a slice of the block each.
constexpr int kBzipCheckpoints = 16;
struct Checkpoints {
  WalkState at[kBzipCheckpoints];
  int count;
};

void start_walk(const BzipBlock& b, WalkState* w) {
  w->r = b.start;
  w->n = 0;
  w->group = 0;
  w->left = 0;
  w->run = 0;
  w->weight = 1;
  for (int i = 0; i < 256; i++) {
    w->counts[i] = 0;
    w->mtf[i] = static_cast<uint8_t>(i);
  }
}

// One walk over the block's symbols from `w`: the count of each byte and the block's length, and
// where the rank-th (from 0) copy of `target` stands in the block. With a target (0-255) the walk
// stops where it finds it, and the counts are partial; with -1 it walks the whole block, leaving
// states in `marks` when given. Every symbol takes one from the budget. False when the input
// ends before the block does, on damage, or when the budget runs out.
bool walk_block(const BzipBlock& b, int target, uint32_t rank, uint64_t* budget, WalkState* w,
                Checkpoints* marks, uint32_t* length, uint32_t* position) {
  const bool stop_when_found = target >= 0;
  BitReader& r = w->r;
  uint32_t* counts = w->counts;
  uint8_t* mtf = w->mtf;
  *position = kNoPosition;
  const int end_of_block = b.alphabet - 1;
  uint32_t n = w->n, group = w->group, left = w->left, run = w->run, weight = w->weight;
  const BzipCode* code = left > 0 ? &b.code[b.selector[group - 1]] : nullptr;
  const uint64_t mark_step = r.len / kBzipCheckpoints + 1;
  uint64_t next_mark = mark_step;
  for (;;) {
    if (marks != nullptr && r.next >= next_mark && marks->count < kBzipCheckpoints) {
      WalkState& m = marks->at[marks->count++];
      std::memcpy(&m, w, sizeof m);  // counts, front list and reader are current
      m.n = n;
      m.group = group;
      m.left = left;
      m.run = run;
      m.weight = weight;
      next_mark = r.next + mark_step;
    }
    if (*budget == 0) return false;
    --*budget;
    if (left == 0) {
      if (group >= b.selectors) return false;
      code = &b.code[b.selector[group++]];
      left = kBzipGroupSymbols;
    }
    left--;
    int symbol;
    uint16_t entry = 0;
    if (have_bits(r, kBzipFastBits)) {
      entry = code->fast[(r.buffer >> (r.count - kBzipFastBits)) & ((1u << kBzipFastBits) - 1)];
    }
    if (entry != 0) {
      r.count -= entry >> kBzipFastSymbolBits;
      symbol = entry & ((1 << kBzipFastSymbolBits) - 1);
    } else {
      int length_bits = code->min_length;
      if (!have_bits(r, length_bits)) return false;
      int32_t v = static_cast<int32_t>(take_bits(r, length_bits));
      for (;;) {
        if (length_bits > kBzipMaxCodeLength) return false;
        if (v <= code->limit[length_bits]) break;
        length_bits++;
        if (!have_bits(r, 1)) return false;
        v = (v << 1) | static_cast<int32_t>(take_bits(r, 1));
      }
      const int32_t index = v - code->base[length_bits];
      if (index < 0 || index >= code->assigned) return false;
      symbol = code->perm[index];
    }

    if (symbol == kBzipRunA || symbol == kBzipRunB) {
      if (weight >= kBzipRunLimit) return false;
      run += symbol == kBzipRunA ? weight : 2 * weight;
      weight *= 2;
      continue;
    }
    if (run > 0) {  // the run ends: that many copies of the front byte
      const uint8_t c = b.byte_of[mtf[0]];
      if (run > b.max_symbols - n) return false;
      if (c == target && *position == kNoPosition && rank - counts[c] < run) {
        *position = n + (rank - counts[c]);
        if (stop_when_found) return true;
      }
      counts[c] += run;
      n += run;
      run = 0;
      weight = 1;
    }
    if (symbol == end_of_block) break;
    if (n >= b.max_symbols) return false;
    const int k = symbol - 1;
    const uint8_t front = mtf[k];
    std::memmove(mtf + 1, mtf, static_cast<size_t>(k));
    mtf[0] = front;
    const uint8_t c = b.byte_of[front];
    if (c == target && *position == kNoPosition && counts[c] == rank) {
      *position = n;
      if (stop_when_found) return true;
    }
    counts[c]++;
    n++;
  }
  *length = n;
  return true;
}

// The first bytes of the first block, undoing the transform one byte a walk and the initial
// run-length step as the decoder's output stage does; returns how many were written.
uint64_t bzip2_head(const uint8_t* data, uint64_t len, uint8_t* out, uint64_t want,
                    uint64_t* budget) {
  BzipBlock block;
  if (!read_block_header(data, len, &block)) return 0;
  Checkpoints marks;
  marks.count = 0;
  WalkState w;
  start_walk(block, &w);
  uint32_t n, position;
  if (!walk_block(block, -1, 0, budget, &w, &marks, &n, &position)) return 0;
  if (block.orig_ptr >= n) return 0;
  uint32_t first[257];  // where each byte's rows begin in the sorted first column
  first[0] = 0;
  for (int c = 0; c < 256; c++) first[c + 1] = first[c] + w.counts[c];

  // The rows of the text's successive rotations: each byte is the first column's at the row,
  // and the next row is where that byte's copy of this rank stands in the last column.
  uint32_t row = block.orig_ptr;
  // The walk to the next row is made only when its byte is asked for.
  bool failed = false, advance = false;
  int byte = 0;
  auto next_byte = [&]() -> int {
    if (advance) {
      // From the last state that has seen fewer copies of the byte than the rank sought.
      const uint32_t rank = row - first[byte];
      int from = marks.count - 1;
      while (from >= 0 && marks.at[from].counts[byte] > rank) from--;
      if (from >= 0) {
        std::memcpy(&w, &marks.at[from], sizeof w);
      } else {
        start_walk(block, &w);
      }
      uint32_t unused_length;
      if (!walk_block(block, byte, rank, budget, &w, nullptr, &unused_length, &row) ||
          row == kNoPosition) {
        failed = true;
        return 0;
      }
    }
    int lo = 0, hi = 256;
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (row >= first[mid]) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    byte = lo;
    advance = true;
    return lo;
  };
  uint64_t written = 0;
  auto emit = [&](int c, uint32_t count) {
    for (; count > 0 && written < want; count--) out[written++] = static_cast<uint8_t>(c);
  };
  // The block's bytes: a run of four equal bytes is followed by a count of further copies.
  uint32_t used = 1;
  int k0 = next_byte();
  while (!failed && written < want && could_be_rdata(out, written) && used <= n) {
    const int c = k0;
    int k1 = next_byte();
    if (++used == n + 1 || k1 != c) {
      k0 = k1;
      emit(c, 1);
      continue;
    }
    k1 = next_byte();
    if (++used == n + 1 || k1 != c) {
      k0 = k1;
      emit(c, 2);
      continue;
    }
    k1 = next_byte();
    if (++used == n + 1 || k1 != c) {
      k0 = k1;
      emit(c, 3);
      continue;
    }
    k1 = next_byte();
    used++;
    k0 = next_byte();
    used++;
    emit(c, static_cast<uint32_t>(k1) + 4);
  }
  return failed ? 0 : written;
}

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
  return tarvok::read_bzip2_rdata_counted(data, len, tarvok::kBzipSymbolsPerByte, nullptr);
}

TypeId tarvok::read_bzip2_rdata_counted(const uint8_t* data, uint64_t len,
                                        uint64_t symbols_per_byte, uint64_t* symbols) {
  if (symbols != nullptr) *symbols = 0;
  if (data == nullptr || len <= kBzipHeaderSize || data[0] != 'B' || data[1] != 'Z' ||
      data[2] != 'h' || data[3] < '1' || data[3] > '9') {
    return kNoType;
  }
  if (len > kBzipInputMax) len = kBzipInputMax;
  const uint64_t budget = kBzipSymbolsFloor + symbols_per_byte * len;
  uint64_t left = budget;
  uint8_t decoded[kBzipWanted];
  const uint64_t n = bzip2_head(data, len, decoded, kBzipWanted, &left);
  if (symbols != nullptr) *symbols = budget - left;
  return classify(decoded, n);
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
