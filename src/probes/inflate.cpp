// A small DEFLATE decoder that tolerates damage: input is consumed only as far as the next symbol
// needs it, so a cut or corrupt stream stops with a clean prefix of its true output.
//
// Every symbol can be decoded bit by bit, pulling bytes on demand. Where the input block in hand
// holds enough bytes for the longest possible symbol, a table lookup over the bits in hand decodes
// it instead and the state is left as the bit-by-bit path would have left it; anything unusual
// there (a missing code, a bad symbol or distance) goes back to the bit-by-bit path, which meets
// it in the same state. So both paths read the same input and give the same output, and a refill
// is asked for only when a symbol truly needs the next block.
#include "probes/inflate.h"

#include <cstddef>
#include <cstring>

#include "bytes.h"
#include "tarvok.h"

namespace tarvok {
namespace {

constexpr int kMaxCodeBits = 15;
constexpr int kLiteralLengthSymbols = 288;  // room for the fixed code's 288 symbols
constexpr int kMaxLiteralLengthCodes = 286;
constexpr int kDistanceSymbols = 30;
constexpr int kMaxDistanceCodes = 30;
constexpr int kCodeLengthSymbols = 19;
constexpr int kEndOfBlock = 256;
constexpr int kFirstLengthSymbol = 257;
constexpr int kLastLengthSymbol = 285;

constexpr int kFastBits = 10;  // codes up to this long decode with one table lookup
constexpr int kFastSize = 1 << kFastBits;
constexpr int kFastSymbolBits = 9;
constexpr uint64_t kWindowMask = kInflateWindowSize - 1;
// Bytes the input block must still hold for the table path, which tops its bits up 8 bytes at a
// time to 56 or more: enough for the longest length/distance pair, 15 + 5 + 15 + 13 bits.
constexpr uint64_t kLookaheadBytes = 8;
constexpr uint32_t kShortDistance = 16;  // below this a match is spelled out before it is copied
constexpr uint32_t kMaxMatchLength = 258;
// A dynamic block fills its lookups (some 2000 entries) only when this much output may follow:
// for the first few bytes of a stream, decoding bit by bit is cheaper than the filling.
constexpr uint64_t kLookupWorthwhile = 256;

// A canonical Huffman code: how many codes of each length, then the symbols in code order, and a
// lookup indexed by the next kFastBits input bits giving (length << 9) | symbol for every code of
// up to kFastBits bits (0 where a longer code, or none, begins).
template <int kSymbols, int kLookupBits>
struct HuffmanTable {
  int16_t count[kMaxCodeBits + 1] = {};
  int16_t symbol[kSymbols] = {};
  uint16_t fast[1 << kLookupBits] = {};
};
using LiteralLengthTable = HuffmanTable<kLiteralLengthSymbols, kFastBits>;
using DistanceTable = HuffmanTable<kDistanceSymbols, kFastBits>;
// Code-length codes are at most 7 bits long, so a 7-bit lookup holds every one of them.
constexpr int kCodeLengthLookupBits = 7;
using CodeLengthTable = HuffmanTable<kCodeLengthSymbols, kCodeLengthLookupBits>;

// The low `len` bits of `code` in reverse order (len at most 16).
constexpr uint32_t reverse_bits(uint32_t code, int len) {
  uint32_t v = code;
  v = ((v >> 1) & 0x5555u) | ((v & 0x5555u) << 1);
  v = ((v >> 2) & 0x3333u) | ((v & 0x3333u) << 2);
  v = ((v >> 4) & 0x0F0Fu) | ((v & 0x0F0Fu) << 4);
  v = ((v >> 8) & 0x00FFu) | ((v & 0x00FFu) << 8);
  return v >> (16 - len);
}

constexpr int kBuildComplete = 0;
constexpr int kBuildOverSubscribed = -1;

// Fills `table` from one code length per symbol. -1 over-subscribed, 0 complete (or empty),
// above 0 incomplete.
// With `with_lookup` clear the lookup stays empty, which only sends every symbol the slow way.
template <int kSymbols, int kLookupBits>
constexpr int build_table(HuffmanTable<kSymbols, kLookupBits>* table, const uint8_t* lengths,
                          int n, bool with_lookup = true) {
  constexpr int kLookupSize = 1 << kLookupBits;
  for (int len = 0; len <= kMaxCodeBits; ++len) table->count[len] = 0;
  for (int sym = 0; sym < n; ++sym) table->count[lengths[sym]]++;
  if (table->count[0] == n) return kBuildComplete;
  int left = 1;
  for (int len = 1; len <= kMaxCodeBits; ++len) {
    left <<= 1;
    left -= table->count[len];
    if (left < 0) return kBuildOverSubscribed;
  }
  int16_t next[kMaxCodeBits + 1] = {};
  for (int len = 1; len < kMaxCodeBits; ++len) next[len + 1] = next[len] + table->count[len];
  for (int sym = 0; sym < n; ++sym) {
    if (lengths[sym] != 0) table->symbol[next[lengths[sym]]++] = static_cast<int16_t>(sym);
  }
  // Codes arrive most significant bit first, so each sits in the lookup at its bit-reversed value,
  // repeated for every combination of the bits that follow it.
  for (int i = 0; i < kLookupSize; ++i) table->fast[i] = 0;
  if (!with_lookup) return left;
  int first = 0;
  int index = 0;
  for (int len = 1; len <= kLookupBits; ++len) {
    for (int k = 0; k < table->count[len]; ++k) {
      const int reversed = static_cast<int>(reverse_bits(static_cast<uint32_t>(first + k), len));
      const uint16_t entry =
          static_cast<uint16_t>((len << kFastSymbolBits) | table->symbol[index + k]);
      for (int slot = reversed; slot < kLookupSize; slot += 1 << len) table->fast[slot] = entry;
    }
    index += table->count[len];
    first = (first + table->count[len]) << 1;
  }
  return left;
}

constexpr LiteralLengthTable fixed_literal_length_table() {
  uint8_t lengths[kLiteralLengthSymbols] = {};
  for (int sym = 0; sym < kLiteralLengthSymbols; ++sym) {
    lengths[sym] = sym < 144 ? 8 : sym < 256 ? 9 : sym < 280 ? 7 : 8;
  }
  LiteralLengthTable table;
  build_table(&table, lengths, kLiteralLengthSymbols);
  return table;
}

constexpr DistanceTable fixed_distance_table() {
  uint8_t lengths[kDistanceSymbols] = {};
  for (int sym = 0; sym < kDistanceSymbols; ++sym) lengths[sym] = 5;
  DistanceTable table;
  build_table(&table, lengths, kDistanceSymbols);
  return table;
}

// The fixed codes never change, so they are built by the compiler.
constexpr LiteralLengthTable kFixedLiteralLength = fixed_literal_length_table();
constexpr DistanceTable kFixedDistance = fixed_distance_table();

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// n bits, least significant first, fetching bytes only while fewer than n are held. A failed
// fetch sets the error flag and yields 0.
uint32_t read_bits(InflateState* s, int n) {
  while (s->bit_count < n) {
    uint8_t byte = 0;
    if (!inflate_read_byte(s, &byte)) {
      s->error = 1;
      return 0;
    }
    s->bit_buffer |= static_cast<uint32_t>(byte) << s->bit_count;
    s->bit_count += 8;
  }
  uint32_t value = s->bit_buffer & ((1u << n) - 1);
  s->bit_buffer >>= n;
  s->bit_count -= n;
  return value;
}

// One symbol, a code bit at a time. -1 on a failed read or 15 bits without a match.
template <int kSymbols, int kLookupBits>
int decode_symbol(InflateState* s, const HuffmanTable<kSymbols, kLookupBits>& table) {
  int code = 0;
  int first = 0;
  int index = 0;
  for (int len = 1; len <= kMaxCodeBits; ++len) {
    code |= static_cast<int>(read_bits(s, 1));
    if (s->error) return -1;
    int count = table.count[len];
    if (code - count < first) return table.symbol[index + (code - first)];
    index += count;
    first += count;
    first <<= 1;
    code <<= 1;
  }
  return -1;
}

// Takes `n` decoded bytes (n never more than the room left when stopping at capacity): into the
// window, into the output below its capacity. False when decoding must leave the block.
bool emit_bytes(InflateState* s, const uint8_t* bytes, uint64_t n) {
  uint64_t done = 0;
  while (done < n) {
    const uint64_t at = (s->output_count + done) & kWindowMask;
    uint64_t chunk = n - done;
    if (chunk > kInflateWindowSize - at) chunk = kInflateWindowSize - at;
    std::memcpy(s->window + at, bytes + done, chunk);
    done += chunk;
  }
  if (s->output_count < s->output_capacity) {
    uint64_t room = s->output_capacity - s->output_count;
    std::memcpy(s->output + s->output_count, bytes, n < room ? n : room);
  }
  s->output_count += n;
  if (s->stop_at_capacity && s->output_count >= s->output_capacity) s->full = 1;
  return !s->full;
}

bool emit(InflateState* s, uint8_t byte) {
  s->window[s->output_count & kWindowMask] = byte;
  if (s->output_count < s->output_capacity) s->output[s->output_count] = byte;
  s->output_count++;
  if (s->stop_at_capacity && s->output_count >= s->output_capacity) s->full = 1;
  return !s->full;
}

// Out of line: taken once every kInflatePollBytes decoded bytes.
bool poll_work(InflateState* s) {
  const uint64_t decoded = s->output_before + s->output_count;
  s->work_next = decoded + kInflatePollBytes;
  if (s->work_poll(s->work_user, decoded)) return true;
  s->stopped = 1;
  s->full = 1;
  return false;
}

// False when the work poll, due after this much output, stops the decoding. Matches are where
// output outruns input, so they are where the poll is taken.
inline bool work_goes_on(InflateState* s) {
  if (s->work_poll == nullptr || s->output_before + s->output_count < s->work_next) return true;
  return poll_work(s);
}

// Copies a match of `length` bytes from `dist` back (dist already checked against the output).
bool copy_match(InflateState* s, uint32_t dist, uint32_t length) {
  uint64_t n = length;
  if (s->stop_at_capacity && n > s->output_capacity - s->output_count) {
    n = s->output_capacity - s->output_count;
  }
  uint8_t* window = s->window;
  if (dist < kShortDistance) {
    // Overlapping copies repeat the last `dist` bytes: the run is spelled out in a local buffer
    // by doubling (a prefix of whole periods copied after itself stays periodic) and then taken
    // whole, as runs of zeros or spaces are common, in real data and in decompression bombs.
    uint8_t run[kShortDistance + kMaxMatchLength];
    for (uint32_t i = 0; i < dist; ++i) run[i] = window[(s->output_count - dist + i) & kWindowMask];
    const uint64_t want = dist + n;
    for (uint64_t have = dist; have < want;) {
      const uint64_t chunk = have < want - have ? have : want - have;
      std::memcpy(run + have, run, chunk);
      have += chunk;
    }
    emit_bytes(s, run + dist, n);
  } else {
    while (n > 0) {
      // A chunk no longer than the distance reads only bytes already written.
      const uint64_t to = s->output_count & kWindowMask;
      const uint64_t from = (s->output_count - dist) & kWindowMask;
      uint64_t chunk = n < dist ? n : dist;
      if (chunk > kInflateWindowSize - to) chunk = kInflateWindowSize - to;
      if (chunk > kInflateWindowSize - from) chunk = kInflateWindowSize - from;
      std::memmove(window + to, window + from, chunk);
      if (s->output_count < s->output_capacity) {
        const uint64_t room = s->output_capacity - s->output_count;
        std::memcpy(s->output + s->output_count, window + to, chunk < room ? chunk : room);
      }
      s->output_count += chunk;
      n -= chunk;
    }
  }
  if (s->stop_at_capacity && s->output_count >= s->output_capacity) s->full = 1;
  if (!work_goes_on(s)) return false;
  return !s->full;
}

void stored_block(InflateState* s) {
  s->bit_buffer = 0;
  s->bit_count = 0;
  uint8_t header[4] = {};
  for (uint8_t& byte : header) {
    if (!inflate_read_byte(s, &byte)) {
      s->error = 1;
      return;
    }
  }
  uint32_t len = header[0] | (header[1] << 8);
  uint32_t nlen = header[2] | (header[3] << 8);
  if (len != (~nlen & 0xFFFFu)) {
    s->error = 1;
    return;
  }
  // Whole runs of the input block at a time; the input is refilled only once it is used up.
  uint64_t left = len;
  while (left > 0) {
    if (!inflate_have_input(s)) {
      s->error = 1;
      return;
    }
    uint64_t chunk = s->input_len - s->input_pos;
    if (chunk > left) chunk = left;
    if (s->stop_at_capacity && chunk > s->output_capacity - s->output_count) {
      chunk = s->output_capacity - s->output_count;
    }
    const uint8_t* from = s->input + s->input_pos;
    s->input_pos += chunk;
    left -= chunk;
    if (!emit_bytes(s, from, chunk)) return;
  }
}


// The symbol the next bits of `ahead` code, with its length in `used`; -1 when 15 bits hold none.
template <int kSymbols>
int lookahead_symbol(const HuffmanTable<kSymbols, kFastBits>& table, uint64_t ahead, int* used) {
  const uint16_t entry = table.fast[ahead & (kFastSize - 1)];
  if (entry != 0) {
    *used = entry >> kFastSymbolBits;
    return entry & ((1 << kFastSymbolBits) - 1);
  }
  int code = 0;
  int first = 0;
  int index = 0;
  for (int len = 1; len <= kMaxCodeBits; ++len) {
    code |= static_cast<int>((ahead >> (len - 1)) & 1);
    int count = table.count[len];
    if (code - count < first) {
      *used = len;
      return table.symbol[index + (code - first)];
    }
    index += count;
    first += count;
    first <<= 1;
    code <<= 1;
  }
  return -1;
}

enum class Step { kLeave, kBitByBit };

// Decodes literals and matches off the bits in hand while the input block holds kLookaheadBytes
// more bytes. kLeave at the end of the block or when the output is full; kBitByBit when the input
// runs short or the next symbol is one the lookup does not settle, with nothing of it consumed.
//
// `hold` keeps 56 or more input bits ahead of the decoder; on the way out the whole bytes it still
// holds go back to the input block, which leaves the state exactly as pulling bytes on demand
// would have: the input advanced to the byte holding the last consumed bit, the rest of that
// byte in the bit buffer.
Step lookahead_run(InflateState* s, const LiteralLengthTable& literal_length,
                   const DistanceTable& distance) {
  const uint8_t* const input = s->input;
  const uint64_t last = s->input_len - kLookaheadBytes;
  uint64_t pos = s->input_pos;
  uint64_t hold = s->bit_buffer;
  int held = s->bit_count;
  Step step = Step::kBitByBit;
  while (pos <= last) {
    // Bits already held are ORed in again unchanged, so the top up needs no branch.
    hold |= load_le64(input + pos) << held;
    pos += static_cast<uint64_t>((63 - held) >> 3);
    held |= 56;
    int used = 0;
    const int sym = lookahead_symbol(literal_length, hold, &used);
    if (sym < 0 || sym > kLastLengthSymbol) break;
    if (sym < kEndOfBlock) {
      hold >>= used;
      held -= used;
      if (emit(s, static_cast<uint8_t>(sym))) continue;
      step = Step::kLeave;
      break;
    }
    if (sym == kEndOfBlock) {
      hold >>= used;
      held -= used;
      step = Step::kLeave;
      break;
    }
    const int index = sym - kFirstLengthSymbol;
    const uint32_t length =
        kLengthBase[index] +
        static_cast<uint32_t>((hold >> used) & ((1u << kLengthExtra[index]) - 1));
    used += kLengthExtra[index];
    int dist_used = 0;
    const int dsym = lookahead_symbol(distance, hold >> used, &dist_used);
    if (dsym < 0 || dsym >= kDistanceSymbols) break;
    used += dist_used;
    const uint32_t dist =
        kDistanceBase[dsym] +
        static_cast<uint32_t>((hold >> used) & ((1u << kDistanceExtra[dsym]) - 1));
    used += kDistanceExtra[dsym];
    const uint64_t reach =
        s->output_count < kInflateWindowSize ? s->output_count : kInflateWindowSize;
    if (dist > reach) break;
    hold >>= used;
    held -= used;
    if (!copy_match(s, dist, length)) {
      step = Step::kLeave;
      break;
    }
  }
  s->input_pos = pos - static_cast<uint64_t>(held / 8);
  s->bit_count = held % 8;
  s->bit_buffer = static_cast<uint32_t>(hold & ((1u << s->bit_count) - 1));
  return step;
}

// `lookup`: the tables' lookups are filled.
void decode_block(InflateState* s, const LiteralLengthTable& literal_length,
                  const DistanceTable& distance, bool lookup) {
  for (;;) {
    if (lookup && s->input_len - s->input_pos >= kLookaheadBytes &&
        lookahead_run(s, literal_length, distance) == Step::kLeave) {
      return;
    }
    int sym = decode_symbol(s, literal_length);
    if (sym < 0) {
      s->error = 1;
      return;
    }
    if (sym < kEndOfBlock) {
      if (!emit(s, static_cast<uint8_t>(sym))) return;
      continue;
    }
    if (sym == kEndOfBlock) return;
    if (sym > kLastLengthSymbol) {
      s->error = 1;
      return;
    }
    int index = sym - kFirstLengthSymbol;
    uint32_t length = kLengthBase[index] + read_bits(s, kLengthExtra[index]);
    if (s->error) return;
    int dsym = decode_symbol(s, distance);
    if (dsym < 0 || dsym >= kDistanceSymbols) {
      s->error = 1;
      return;
    }
    uint32_t dist = kDistanceBase[dsym] + read_bits(s, kDistanceExtra[dsym]);
    if (s->error) return;
    uint64_t reach = s->output_count < kInflateWindowSize ? s->output_count : kInflateWindowSize;
    if (dist > reach) {
      s->error = 1;
      return;
    }
    if (!copy_match(s, dist, length)) return;
  }
}

// A code-length symbol by lookup when the bits for the longest code are in hand or in the input
// block, else bit by bit. The lookup consumes the code through read_bits, which fetches exactly the
// bytes the bit-by-bit path would, so both leave the same state.
int decode_code_length(InflateState* s, const CodeLengthTable& table) {
  uint32_t ahead = s->bit_buffer;
  int held = s->bit_count;
  uint64_t pos = s->input_pos;
  while (held < kCodeLengthLookupBits && pos < s->input_len) {
    ahead |= static_cast<uint32_t>(s->input[pos++]) << held;
    held += 8;
  }
  if (held >= kCodeLengthLookupBits) {
    const uint16_t entry = table.fast[ahead & ((1u << kCodeLengthLookupBits) - 1)];
    if (entry != 0) {
      read_bits(s, entry >> kFastSymbolBits);
      return entry & ((1 << kFastSymbolBits) - 1);
    }
  }
  return decode_symbol(s, table);
}

// An incomplete literal/length or distance code is accepted only with a single used symbol.
int used_symbols(const int16_t* count) {
  int used = 0;
  for (int len = 1; len <= kMaxCodeBits; ++len) used += count[len];
  return used;
}

void dynamic_block(InflateState* s) {
  int nlen = static_cast<int>(read_bits(s, 5)) + kFirstLengthSymbol;
  int ndist = static_cast<int>(read_bits(s, 5)) + 1;
  int ncode = static_cast<int>(read_bits(s, 4)) + 4;
  if (s->error || nlen > kMaxLiteralLengthCodes || ndist > kMaxDistanceCodes) {
    s->error = 1;
    return;
  }
  uint8_t lengths[kMaxLiteralLengthCodes + kMaxDistanceCodes] = {};
  for (int i = 0; i < ncode; ++i) {
    lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(read_bits(s, 3));
    if (s->error) return;
  }
  CodeLengthTable code_lengths;
  if (build_table(&code_lengths, lengths, kCodeLengthSymbols) != kBuildComplete) {
    s->error = 1;
    return;
  }
  const int total = nlen + ndist;
  int filled = 0;
  while (filled < total) {
    int sym = decode_code_length(s, code_lengths);
    if (sym < 0) {
      s->error = 1;
      return;
    }
    if (sym < 16) {
      lengths[filled++] = static_cast<uint8_t>(sym);
      continue;
    }
    uint8_t value = 0;
    int repeat = 0;
    if (sym == 16) {
      if (filled == 0) {
        s->error = 1;
        return;
      }
      value = lengths[filled - 1];
      repeat = 3 + static_cast<int>(read_bits(s, 2));
    } else if (sym == 17) {
      repeat = 3 + static_cast<int>(read_bits(s, 3));
    } else {
      repeat = 11 + static_cast<int>(read_bits(s, 7));
    }
    if (s->error || filled + repeat > total) {
      s->error = 1;
      return;
    }
    while (repeat-- > 0) lengths[filled++] = value;
  }
  if (lengths[kEndOfBlock] == 0) {
    s->error = 1;
    return;
  }
  const uint64_t room =
      s->output_capacity > s->output_count ? s->output_capacity - s->output_count : 0;
  const bool lookup = !s->stop_at_capacity || room >= kLookupWorthwhile;
  LiteralLengthTable literal_length;
  int built = build_table(&literal_length, lengths, nlen, lookup);
  if (built < 0 || (built > 0 && used_symbols(literal_length.count) != 1)) {
    s->error = 1;
    return;
  }
  DistanceTable distance;
  built = build_table(&distance, lengths + nlen, ndist, lookup);
  if (built < 0 || (built > 0 && used_symbols(distance.count) != 1)) {
    s->error = 1;
    return;
  }
  decode_block(s, literal_length, distance, lookup);
}

}  // namespace

bool inflate_have_input(InflateState* s) {
  if (s->input_pos < s->input_len) return true;
  if (s->refill == nullptr) return false;
  uint64_t got = s->refill(s->refill_user, s->refill_buffer, s->refill_capacity);
  if (got == 0) return false;
  if (got > s->refill_capacity) got = s->refill_capacity;  // never trust a count past the buffer
  s->input = s->refill_buffer;
  s->input_len = got;
  s->input_pos = 0;
  return true;
}

bool inflate_read_byte(InflateState* s, uint8_t* out) {
  if (!inflate_have_input(s)) return false;
  *out = s->input[s->input_pos++];
  return true;
}

int inflate_blocks(InflateState* s) {
  for (;;) {
    uint32_t final_block = read_bits(s, 1);
    uint32_t type = read_bits(s, 2);
    if (s->error) return 0;
    switch (type) {
      case 0:
        stored_block(s);
        break;
      case 1:
        decode_block(s, kFixedLiteralLength, kFixedDistance, true);
        break;
      case 2:
        dynamic_block(s);
        break;
      default:
        s->error = 1;
        break;
    }
    if (final_block) return (s->error || s->full) ? 0 : 1;
    if (s->error || s->full) return 0;
  }
}

}  // namespace tarvok

extern "C" uint64_t tarvok_inflate(const uint8_t* src, uint64_t src_len, uint8_t* dst,
                                   uint64_t dst_cap) {
  if (dst_cap == 0) return 0;
  // On the stack, so that sniffing bytes in memory allocates nothing. Everything but the window
  // starts zeroed; the window needs no clearing, since a match may reach back only over bytes
  // this call has already written there.
  tarvok::InflateState s;
  std::memset(&s, 0, offsetof(tarvok::InflateState, window));
  std::memset(&s.output_count, 0,
              sizeof s - offsetof(tarvok::InflateState, output_count));
  s.input = src;
  s.input_len = src == nullptr ? 0 : src_len;
  s.output = dst;
  s.output_capacity = dst_cap;
  s.stop_at_capacity = 1;
  tarvok::inflate_blocks(&s);
  return s.output_count < dst_cap ? s.output_count : dst_cap;
}
