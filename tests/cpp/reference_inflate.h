// A literal, bit-at-a-time DEFLATE decoder and gzip completeness test, kept only as the yardstick
// for the library's decoder: on any input, cut or damaged, both must write the same bytes, give
// the same counts and results, and call the refill callback the same number of times.
#ifndef TARVOK_TESTS_REFERENCE_INFLATE_H
#define TARVOK_TESTS_REFERENCE_INFLATE_H
#include <cstdint>
#include <cstdlib>

#include "tarvok.h"

namespace reference {

constexpr uint64_t kInflateWindowSize = 32768;  // the longest distance a match may reach back

// One per call, zero-filled at the start; nothing of it outlives the call.
struct InflateState {
  const uint8_t* input;  // the bytes now being consumed
  uint64_t input_len;
  uint64_t input_pos;
  RefillCallback refill;  // null: the input block is all there is
  void* refill_user;
  uint8_t* refill_buffer;
  uint64_t refill_capacity;
  uint32_t bit_buffer;  // next bit in the least significant position
  int32_t bit_count;
  uint8_t window[kInflateWindowSize];  // output byte n sits at n % kInflateWindowSize
  uint64_t output_count;               // since the stream (or gzip member) began
  uint8_t* output;                     // may be null
  uint64_t output_capacity;
  uint32_t stop_at_capacity;
  uint32_t error;  // any failure: end of input, malformed data
  uint32_t full;   // stopped because the output capacity was reached
};

inline bool inflate_read_byte(InflateState* s, uint8_t* out);

constexpr int kMaxCodeBits = 15;
constexpr int kLiteralLengthSymbols = 288;  // room for the fixed code's 288 symbols
constexpr int kMaxLiteralLengthCodes = 286;
constexpr int kDistanceSymbols = 30;
constexpr int kMaxDistanceCodes = 30;
constexpr int kCodeLengthSymbols = 19;
constexpr int kEndOfBlock = 256;
constexpr int kFirstLengthSymbol = 257;
constexpr int kLastLengthSymbol = 285;

// A canonical Huffman code: how many codes of each length, then the symbols in code order.
template <int kSymbols>
struct HuffmanTable {
  int16_t count[kMaxCodeBits + 1] = {};
  int16_t symbol[kSymbols] = {};
};
using LiteralLengthTable = HuffmanTable<kLiteralLengthSymbols>;
using DistanceTable = HuffmanTable<kDistanceSymbols>;
using CodeLengthTable = HuffmanTable<kCodeLengthSymbols>;

constexpr int kBuildComplete = 0;
constexpr int kBuildOverSubscribed = -1;

// Fills `table` from one code length per symbol. -1 over-subscribed, 0 complete (or empty),
// above 0 incomplete.
template <int kSymbols>
constexpr int build_table(HuffmanTable<kSymbols>* table, const uint8_t* lengths, int n) {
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
inline uint32_t read_bits(InflateState* s, int n) {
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
template <int kSymbols>
inline int decode_symbol(InflateState* s, const HuffmanTable<kSymbols>& table) {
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

// Stores one output byte; false when decoding must leave the block (the capacity is reached).
inline bool emit(InflateState* s, uint8_t byte) {
  s->window[s->output_count % kInflateWindowSize] = byte;
  if (s->output_count < s->output_capacity) s->output[s->output_count] = byte;
  s->output_count++;
  if (s->stop_at_capacity && s->output_count >= s->output_capacity) s->full = 1;
  return !s->full;
}

inline void stored_block(InflateState* s) {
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
  for (uint32_t i = 0; i < len; ++i) {
    uint8_t byte = 0;
    if (!inflate_read_byte(s, &byte)) {
      s->error = 1;
      return;
    }
    if (!emit(s, byte)) return;
  }
}

inline void decode_block(InflateState* s, const LiteralLengthTable& literal_length,
                         const DistanceTable& distance) {
  for (;;) {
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
    for (uint32_t i = 0; i < length; ++i) {
      uint8_t byte = s->window[(s->output_count - dist) % kInflateWindowSize];
      if (!emit(s, byte)) return;
    }
  }
}

// An incomplete literal/length or distance code is accepted only with a single used symbol.
inline int used_symbols(const int16_t* count) {
  int used = 0;
  for (int len = 1; len <= kMaxCodeBits; ++len) used += count[len];
  return used;
}

inline void dynamic_block(InflateState* s) {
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
    int sym = decode_symbol(s, code_lengths);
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
  LiteralLengthTable literal_length;
  int built = build_table(&literal_length, lengths, nlen);
  if (built < 0 || (built > 0 && used_symbols(literal_length.count) != 1)) {
    s->error = 1;
    return;
  }
  DistanceTable distance;
  built = build_table(&distance, lengths + nlen, ndist);
  if (built < 0 || (built > 0 && used_symbols(distance.count) != 1)) {
    s->error = 1;
    return;
  }
  decode_block(s, literal_length, distance);
}

inline bool inflate_read_byte(InflateState* s, uint8_t* out) {
  if (s->input_pos >= s->input_len) {
    if (s->refill == nullptr) return false;
    uint64_t got = s->refill(s->refill_user, s->refill_buffer, s->refill_capacity);
    if (got == 0) return false;
    if (got > s->refill_capacity) got = s->refill_capacity;  // never trust a count past the buffer
    s->input = s->refill_buffer;
    s->input_len = got;
    s->input_pos = 0;
  }
  *out = s->input[s->input_pos++];
  return true;
}

inline int inflate_blocks(InflateState* s) {
  for (;;) {
    uint32_t final_block = read_bits(s, 1);
    uint32_t type = read_bits(s, 2);
    if (s->error) return 0;
    switch (type) {
      case 0:
        stored_block(s);
        break;
      case 1:
        decode_block(s, kFixedLiteralLength, kFixedDistance);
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

constexpr uint64_t kRefillCapacity = 65536;
constexpr uint8_t kGzipId1 = 0x1F;
constexpr uint8_t kGzipId2 = 0x8B;
constexpr uint8_t kMethodDeflate = 8;
constexpr uint8_t kFlagHeaderCrc = 0x02;
constexpr uint8_t kFlagExtra = 0x04;
constexpr uint8_t kFlagName = 0x08;
constexpr uint8_t kFlagComment = 0x10;

inline bool skip_bytes(InflateState* s, uint64_t n) {
  uint8_t byte = 0;
  for (uint64_t i = 0; i < n; ++i) {
    if (!inflate_read_byte(s, &byte)) return false;
  }
  return true;
}

inline bool skip_zero_terminated(InflateState* s) {
  uint8_t byte = 0;
  do {
    if (!inflate_read_byte(s, &byte)) return false;
  } while (byte != 0);
  return true;
}

// One member whose first byte the caller has already read.
inline bool member_is_valid(InflateState* s, uint8_t first) {
  uint8_t header[10] = {first};
  for (int i = 1; i < 10; ++i) {
    if (!inflate_read_byte(s, &header[i])) return false;
  }
  if (header[0] != kGzipId1 || header[1] != kGzipId2 || header[2] != kMethodDeflate) return false;
  const uint8_t flags = header[3];
  if (flags & kFlagExtra) {
    uint8_t xlen[2] = {};
    if (!inflate_read_byte(s, &xlen[0]) || !inflate_read_byte(s, &xlen[1])) return false;
    if (!skip_bytes(s, xlen[0] | (xlen[1] << 8))) return false;
  }
  if ((flags & kFlagName) && !skip_zero_terminated(s)) return false;
  if ((flags & kFlagComment) && !skip_zero_terminated(s)) return false;
  if ((flags & kFlagHeaderCrc) && !skip_bytes(s, 2)) return false;

  s->bit_buffer = 0;
  s->bit_count = 0;
  s->output_count = 0;
  if (inflate_blocks(s) == 0) return false;

  // The bits left over belong to the last byte fetched; the trailer starts at the next byte.
  uint8_t trailer[8] = {};
  for (uint8_t& byte : trailer) {
    if (!inflate_read_byte(s, &byte)) return false;
  }
  uint32_t isize = trailer[4] | (trailer[5] << 8) | (trailer[6] << 16) |
                   (static_cast<uint32_t>(trailer[7]) << 24);
  return isize == static_cast<uint32_t>(s->output_count);
}

inline uint64_t inflate(const uint8_t* src, uint64_t src_len, uint8_t* dst, uint64_t dst_cap) {
  if (dst_cap == 0) return 0;
  auto* s = static_cast<InflateState*>(std::calloc(1, sizeof(InflateState)));
  if (s == nullptr) return 0;
  s->input = src;
  s->input_len = src == nullptr ? 0 : src_len;
  s->output = dst;
  s->output_capacity = dst_cap;
  s->stop_at_capacity = 1;
  inflate_blocks(s);
  uint64_t written = s->output_count < dst_cap ? s->output_count : dst_cap;
  std::free(s);
  return written;
}

inline int32_t gzip_complete(RefillCallback refill, void* user) {
  auto* s = static_cast<InflateState*>(std::calloc(1, sizeof(InflateState)));
  auto* buffer = static_cast<uint8_t*>(std::malloc(kRefillCapacity));
  if (s == nullptr || buffer == nullptr) {
    std::free(buffer);
    std::free(s);
    return -1;
  }
  s->refill = refill;
  s->refill_user = user;
  s->refill_buffer = buffer;
  s->refill_capacity = kRefillCapacity;

  int32_t result = 0;
  uint8_t byte = 0;
  if (refill != nullptr && inflate_read_byte(s, &byte)) {
    for (;;) {
      if (!member_is_valid(s, byte)) {
        result = 0;
        break;
      }
      bool more = false;
      while (inflate_read_byte(s, &byte)) {
        if (byte != 0) {
          more = true;
          break;
        }
      }
      if (!more) {
        result = 1;
        break;
      }
    }
  }
  std::free(buffer);
  std::free(s);
  return result;
}

}  // namespace reference
#endif
