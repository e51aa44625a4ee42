// Builders of small archives for tests: raw DEFLATE streams (by zlib, or bit by bit for streams
// no compressor writes), gzip members and ZIP archives.
#ifndef TARVOK_TESTS_ARCHIVE_BUILDERS_H
#define TARVOK_TESTS_ARCHIVE_BUILDERS_H
#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace test {

// ---- DEFLATE through zlib ----------------------------------------------------------------------

// A raw DEFLATE stream (no wrapper). level 0 gives stored blocks; Z_FIXED fixed-code blocks.
inline Bytes deflate_raw(const Bytes& in, int level = 9, int strategy = Z_DEFAULT_STRATEGY) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy);
  Bytes out(deflateBound(&z, in.size()) + 64);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// What zlib decodes from a raw stream, as far as the stream goes (also when it is cut short).
inline Bytes inflate_reference(const Bytes& raw) {
  z_stream z{};
  inflateInit2(&z, -15);
  Bytes out;
  uint8_t chunk[4096];
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  for (;;) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    int rc = inflate(&z, Z_SYNC_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    if (rc != Z_OK || (z.avail_in == 0 && z.avail_out != 0)) break;
  }
  inflateEnd(&z);
  return out;
}

inline uint32_t crc32_of(const Bytes& b) {
  return static_cast<uint32_t>(crc32(0L, b.data(), static_cast<uInt>(b.size())));
}

// ---- DEFLATE bit by bit ------------------------------------------------------------------------

struct BitWriter {
  Bytes out;
  uint32_t acc = 0;
  int count = 0;

  // Extra bits and header fields: least significant bit first.
  void bits(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      acc |= ((value >> i) & 1u) << count;
      if (++count == 8) flush_byte();
    }
  }
  // Huffman codes: most significant code bit first.
  void code(uint32_t value, int len) {
    for (int i = len - 1; i >= 0; --i) bits((value >> i) & 1u, 1);
  }
  void align() {
    if (count > 0) flush_byte();
  }
  void flush_byte() {
    out.push_back(static_cast<uint8_t>(acc));
    acc = 0;
    count = 0;
  }
  Bytes finish() {
    align();
    return out;
  }
};

inline void stored_block(BitWriter& w, const Bytes& data, bool final, bool bad_nlen = false) {
  w.bits(final ? 1 : 0, 1);
  w.bits(0, 2);
  w.align();
  uint16_t len = static_cast<uint16_t>(data.size());
  uint16_t nlen = static_cast<uint16_t>(~len ^ (bad_nlen ? 1 : 0));
  w.bits(len, 16);
  w.bits(nlen, 16);
  for (uint8_t b : data) w.bits(b, 8);
}

// Length 3..258 and distance 1..32768 as symbol, extra value and extra bit count.
struct Coded {
  int symbol;
  uint32_t extra;
  int extra_bits;
};

inline Coded length_code(int length) {
  static const int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  int i = 28;
  while (base[i] > length) --i;
  return {257 + i, static_cast<uint32_t>(length - base[i]), extra[i]};
}

inline Coded distance_code(int distance) {
  static const int base[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  int i = 29;
  while (base[i] > distance) --i;
  return {i, static_cast<uint32_t>(distance - base[i]), i < 4 ? 0 : i / 2 - 1};
}

// The fixed literal/length code of a symbol 0..287.
inline void fixed_literal(BitWriter& w, int sym) {
  if (sym < 144)
    w.code(0x30 + sym, 8);
  else if (sym < 256)
    w.code(0x190 + sym - 144, 9);
  else if (sym < 280)
    w.code(sym - 256, 7);
  else
    w.code(0xC0 + sym - 280, 8);
}

// One symbol of a block: a literal byte (distance 0) or a match.
struct Op {
  int value;  // literal byte, or match length
  int distance = 0;
};

inline std::vector<Op> literals(const std::string& s) {
  std::vector<Op> ops;
  for (unsigned char c : s) ops.push_back({c});
  return ops;
}

inline void fixed_block(BitWriter& w, const std::vector<Op>& ops, bool final) {
  w.bits(final ? 1 : 0, 1);
  w.bits(1, 2);
  for (const Op& op : ops) {
    if (op.distance == 0) {
      fixed_literal(w, op.value);
      continue;
    }
    Coded len = length_code(op.value);
    fixed_literal(w, len.symbol);
    w.bits(len.extra, len.extra_bits);
    Coded dist = distance_code(op.distance);
    w.code(dist.symbol, 5);
    w.bits(dist.extra, dist.extra_bits);
  }
  fixed_literal(w, 256);
}

// Canonical codes for a list of code lengths (0 = unused), as RFC 1951 assigns them.
inline std::vector<uint32_t> canonical_codes(const std::vector<uint8_t>& lengths) {
  int count[16] = {};
  for (uint8_t l : lengths) count[l]++;
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<uint32_t> codes(lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (lengths[i]) codes[i] = next[lengths[i]]++;
  }
  return codes;
}

// A dynamic block header carrying the given literal/length and distance code lengths. The
// code-length code gives symbols 0..15 four bits each (complete, no repeats), unless the caller
// supplies its own code-length lengths and the coded length symbols.
struct LengthSymbol {
  int symbol;  // 0..18
  uint32_t extra = 0;
};

inline void dynamic_header_raw(BitWriter& w, bool final, int nlen, int ndist,
                               const std::array<uint8_t, 19>& cl_lengths,
                               const std::vector<LengthSymbol>& symbols) {
  static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  w.bits(final ? 1 : 0, 1);
  w.bits(2, 2);
  w.bits(nlen - 257, 5);
  w.bits(ndist - 1, 5);
  w.bits(19 - 4, 4);
  for (int i = 0; i < 19; ++i) w.bits(cl_lengths[order[i]], 3);
  std::vector<uint8_t> cl(cl_lengths.begin(), cl_lengths.end());
  std::vector<uint32_t> codes = canonical_codes(cl);
  for (const LengthSymbol& s : symbols) {
    w.code(codes[s.symbol], cl_lengths[s.symbol]);
    if (s.symbol == 16) w.bits(s.extra, 2);
    if (s.symbol == 17) w.bits(s.extra, 3);
    if (s.symbol == 18) w.bits(s.extra, 7);
  }
}

inline std::array<uint8_t, 19> plain_code_length_lengths() {
  std::array<uint8_t, 19> cl{};
  for (int i = 0; i < 16; ++i) cl[i] = 4;
  return cl;
}

inline void dynamic_header(BitWriter& w, bool final, const std::vector<uint8_t>& lit_lengths,
                           const std::vector<uint8_t>& dist_lengths) {
  std::vector<LengthSymbol> symbols;
  for (uint8_t l : lit_lengths) symbols.push_back({l});
  for (uint8_t l : dist_lengths) symbols.push_back({l});
  dynamic_header_raw(w, final, static_cast<int>(lit_lengths.size()),
                     static_cast<int>(dist_lengths.size()), plain_code_length_lengths(), symbols);
}

// Symbols of a dynamic block, coded with the tables its header declared.
inline void dynamic_symbols(BitWriter& w, const std::vector<uint8_t>& lit_lengths,
                            const std::vector<uint8_t>& dist_lengths, const std::vector<Op>& ops) {
  std::vector<uint32_t> lit = canonical_codes(lit_lengths);
  std::vector<uint32_t> dist = canonical_codes(dist_lengths);
  for (const Op& op : ops) {
    if (op.distance == 0) {
      w.code(lit[op.value], lit_lengths[op.value]);
      continue;
    }
    Coded len = length_code(op.value);
    w.code(lit[len.symbol], lit_lengths[len.symbol]);
    w.bits(len.extra, len.extra_bits);
    Coded d = distance_code(op.distance);
    w.code(dist[d.symbol], dist_lengths[d.symbol]);
    w.bits(d.extra, d.extra_bits);
  }
  w.code(lit[256], lit_lengths[256]);
}

// ---- gzip ---------------------------------------------------------------------------------------

struct GzipOptions {
  std::string name;     // FNAME when not empty
  std::string comment;  // FCOMMENT when not empty
  Bytes extra;          // FEXTRA when not empty
  bool header_crc = false;
  int32_t crc_delta = 0;       // added to the true CRC-32
  int32_t isize_delta = 0;     // added to the true size
  const Bytes* raw = nullptr;  // a DEFLATE stream to use instead of compressing the data
};

inline void put_le(Bytes& out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline Bytes gzip_member(const Bytes& data, const GzipOptions& o = {}) {
  uint8_t flags = 0;
  if (o.header_crc) flags |= 0x02;
  if (!o.extra.empty()) flags |= 0x04;
  if (!o.name.empty()) flags |= 0x08;
  if (!o.comment.empty()) flags |= 0x10;
  Bytes out = {0x1F, 0x8B, 0x08, flags, 0, 0, 0, 0, 0, 0x03};
  if (!o.extra.empty()) {
    put_le(out, o.extra.size(), 2);
    out.insert(out.end(), o.extra.begin(), o.extra.end());
  }
  if (!o.name.empty()) {
    out.insert(out.end(), o.name.begin(), o.name.end());
    out.push_back(0);
  }
  if (!o.comment.empty()) {
    out.insert(out.end(), o.comment.begin(), o.comment.end());
    out.push_back(0);
  }
  if (o.header_crc) put_le(out, crc32_of(out) & 0xFFFF, 2);
  Bytes body = o.raw ? *o.raw : deflate_raw(data);
  out.insert(out.end(), body.begin(), body.end());
  put_le(out, static_cast<uint32_t>(crc32_of(data) + o.crc_delta), 4);
  put_le(out, static_cast<uint32_t>(data.size() + o.isize_delta), 4);
  return out;
}

// ---- ZIP ----------------------------------------------------------------------------------------

struct ZipEntry {
  std::string name;
  Bytes data;
  bool deflate = false;
  uint16_t flags = 0;                  // bit 0 encrypted; bit 3 is set by `descriptor`
  Bytes extra;                         // the same extra field in the local and the central header
  bool descriptor = false;             // a data descriptor follows the data
  bool descriptor_signature = true;    // ... starting with its optional signature
  bool sizes_in_local_header = false;  // with a descriptor: keep the sizes in the local header too
};

struct ZipOptions {
  std::string comment;
  bool directory = true;  // write the central directory and end record
};

// Where the builder put things, for tests that cut archives at chosen places.
struct ZipLayout {
  std::vector<uint64_t> local_offsets;
  uint64_t directory_offset = 0;
  uint64_t end_offset = 0;
};

inline Bytes zip_archive(const std::vector<ZipEntry>& entries, const ZipOptions& o = {},
                         ZipLayout* layout = nullptr) {
  Bytes out;
  Bytes directory;
  ZipLayout where;
  for (const ZipEntry& e : entries) {
    const Bytes body = e.deflate ? deflate_raw(e.data) : e.data;
    const uint16_t flags = static_cast<uint16_t>(e.flags | (e.descriptor ? 0x0008 : 0));
    const uint16_t method = e.deflate ? 8 : 0;
    const uint32_t crc = crc32_of(e.data);
    const bool sizes_here = !e.descriptor || e.sizes_in_local_header;
    const uint64_t offset = out.size();
    where.local_offsets.push_back(offset);
    put_le(out, 0x04034B50, 4);
    put_le(out, 20, 2);
    put_le(out, flags, 2);
    put_le(out, method, 2);
    put_le(out, 0, 4);  // time, date
    put_le(out, sizes_here ? crc : 0, 4);
    put_le(out, sizes_here ? body.size() : 0, 4);
    put_le(out, sizes_here ? e.data.size() : 0, 4);
    put_le(out, e.name.size(), 2);
    put_le(out, e.extra.size(), 2);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.extra.begin(), e.extra.end());
    out.insert(out.end(), body.begin(), body.end());
    if (e.descriptor) {
      if (e.descriptor_signature) put_le(out, 0x08074B50, 4);
      put_le(out, crc, 4);
      put_le(out, body.size(), 4);
      put_le(out, e.data.size(), 4);
    }
    put_le(directory, 0x02014B50, 4);
    put_le(directory, 20, 2);
    put_le(directory, 20, 2);
    put_le(directory, flags, 2);
    put_le(directory, method, 2);
    put_le(directory, 0, 4);
    put_le(directory, crc, 4);
    put_le(directory, body.size(), 4);
    put_le(directory, e.data.size(), 4);
    put_le(directory, e.name.size(), 2);
    put_le(directory, e.extra.size(), 2);
    put_le(directory, 0, 2);  // comment
    put_le(directory, 0, 2);  // disk
    put_le(directory, 0, 2);  // internal attributes
    put_le(directory, 0, 4);  // external attributes
    put_le(directory, offset, 4);
    directory.insert(directory.end(), e.name.begin(), e.name.end());
    directory.insert(directory.end(), e.extra.begin(), e.extra.end());
  }
  if (o.directory) {
    where.directory_offset = out.size();
    out.insert(out.end(), directory.begin(), directory.end());
    where.end_offset = out.size();
    put_le(out, 0x06054B50, 4);
    put_le(out, 0, 4);  // disk numbers
    put_le(out, entries.size(), 2);
    put_le(out, entries.size(), 2);
    put_le(out, directory.size(), 4);
    put_le(out, where.directory_offset, 4);
    put_le(out, o.comment.size(), 2);
    out.insert(out.end(), o.comment.begin(), o.comment.end());
  }
  if (layout) *layout = where;
  return out;
}

// A stored entry, the shape most tests need.
inline ZipEntry zip_entry(const std::string& name, const std::string& data = "x") {
  ZipEntry e;
  e.name = name;
  e.data = bytes(data);
  return e;
}

}  // namespace test
#endif
