// Compressed R data: the headers of saved workspaces and serialized objects.
#include <bzlib.h>

#include <cstring>

#include "archive_builders.h"
#include "bytes.h"
#include "catalogue/type_ids.h"
#include "probes/rdata.h"
#include "test_support.h"

namespace types = tarvok::types;
using test::Bytes;

namespace {

TypeId probe(const Bytes& b) { return tarvok_read_gzip_rdata(b.data(), b.size()); }

Bytes gz(const Bytes& data, const test::GzipOptions& o = {}) { return test::gzip_member(data, o); }

Bytes gz(const std::string& data) { return gz(test::bytes(data)); }

// A member whose DEFLATE stream holds exactly these literals and is cut right after them (the
// name pads short members past the length the probe needs).
Bytes gz_literals_only(const std::string& text, const std::string& name = "name.rds") {
  test::BitWriter w;
  w.bits(1, 1);
  w.bits(1, 2);
  for (unsigned char c : text) test::fixed_literal(w, c);
  Bytes raw = w.finish();
  test::GzipOptions o;
  o.name = name;
  o.raw = &raw;
  Bytes member = gz(test::bytes(text), o);
  member.resize(member.size() - 8);  // no trailer
  return member;
}

Bytes with_version(const std::string& prefix, std::initializer_list<uint8_t> version) {
  Bytes b = test::bytes(prefix);
  b.insert(b.end(), version);
  b.insert(b.end(), 40, 0x11);
  return b;
}

TEST(RDataProbe, Headers) {
  struct Case {
    const char* name;
    Bytes data;
    TypeId expected;
  };
  const Case cases[] = {
      {"workspace XDR 3", gz("RDX3\nX\nrest of the workspace"), types::application_x_rdata},
      {"workspace ASCII 2", gz("RDA2\nA\n2\n..."), types::application_x_rdata},
      {"workspace binary 3", gz("RDB3\n......."), types::application_x_rdata},
      {"workspace version 1", gz("RDX1\nX\n......"), -1},
      {"workspace form Y", gz("RDY3\n......."), -1},
      {"workspace without line feed", gz("RDX3 ......"), -1},
      {"XDR object 3", gz(with_version("X\n", {0, 0, 0, 3})), types::application_x_rds},
      {"XDR object 2", gz(with_version("X\n", {0, 0, 0, 2})), types::application_x_rds},
      {"XDR object 4", gz(with_version("X\n", {0, 0, 0, 4})), -1},
      {"native object, little-endian 3", gz(with_version("B\n", {3, 0, 0, 0})),
       types::application_x_rds},
      {"native object, big-endian 3", gz(with_version("B\n", {0, 0, 0, 3})), -1},
      {"ASCII object 3", gz("A\n3\n262402\n197888\n"), types::application_x_rds},
      {"ASCII object 4", gz("A\n4\n262402\n"), -1},
      {"plain text", gz("just some text in a gzip file\n"), -1},
      {"exactly 4 bytes, ASCII", gz_literals_only("A\n3\n"), types::application_x_rds},
      {"exactly 5 bytes, ASCII", gz_literals_only("A\n3\nx"), types::application_x_rds},
      {"exactly 5 bytes beginning X", gz_literals_only(std::string("X\n\0\0\0", 5)), -1},
      {"exactly 3 bytes", gz_literals_only("A\n3"), -1},
      {"exactly 4 bytes beginning R", gz_literals_only("RDX3"), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(probe(c.data), c.expected) << c.name;
}

// The DEFLATE data starts after every optional header part, in the fixed order.
TEST(RDataProbe, OptionalHeaderParts) {
  const Bytes workspace = test::bytes("RDX3\nX\n and the rest");
  test::GzipOptions all;
  all.extra = {'R', 'D', 2, 0, 9, 9};
  all.name = "saved.RData";
  all.comment = "a comment";
  all.header_crc = true;
  test::GzipOptions named;
  named.name = "x.RData";
  EXPECT_EQ(probe(gz(workspace, all)), types::application_x_rdata);
  EXPECT_EQ(probe(gz(workspace, named)), types::application_x_rdata);

  // A name with no terminator, or an extra field longer than the input, leaves no data.
  Bytes unterminated = {0x1F, 0x8B, 8, 0x08, 0, 0, 0, 0, 0, 3};
  unterminated.insert(unterminated.end(), 40, 'n');
  EXPECT_EQ(probe(unterminated), -1);
  Bytes long_extra = gz(workspace);
  long_extra[3] = 0x04;
  long_extra[10] = 0xFF;
  long_extra[11] = 0xFF;
  EXPECT_EQ(probe(long_extra), -1);
  Bytes not_gzip = gz(workspace);
  not_gzip[2] = 7;
  EXPECT_EQ(probe(not_gzip), -1);
}

// 17 bytes are never decoded; 18 are.
TEST(RDataProbe, ShortestInput) {
  Bytes eighteen = gz_literals_only("A\n3\n", "ab");
  ASSERT_EQ(eighteen.size(), 18u);
  EXPECT_EQ(probe(eighteen), types::application_x_rds);
  Bytes seventeen = gz_literals_only("A\n3\n", "a");
  ASSERT_EQ(seventeen.size(), 17u);
  EXPECT_EQ(probe(seventeen), -1);
}

// Through the sniff: the answer replaces application/gzip, though it is not a kind of it.
TEST(RDataProbe, SniffTakesTheAnswer) {
  SniffResult r = test::sniff(gz("RDX3\nX\n and the rest"));
  EXPECT_EQ(r.type, types::application_x_rdata);
  EXPECT_EQ(r.confidence, kConfidenceDefinite);
  r = test::sniff(gz("plain text"));
  EXPECT_EQ(r.type, types::application_gzip);
}

}  // namespace

// --- bzip2: the probe walks the block instead of decoding it whole; libbz2 is the reference.

namespace bz {

// What libbz2's own decoder gives: the first 16 bytes of the first block, classified as the
// probe classifies them (the workspace header, or "X\n"/"B\n" and a version 2 or 3, or "A\n2\n").
TypeId reference(const Bytes& b) {
  if (b.size() <= 4 || b[0] != 'B' || b[1] != 'Z' || b[2] != 'h' || b[3] < '1' || b[3] > '9') {
    return -1;
  }
  bz_stream stream;
  std::memset(&stream, 0, sizeof stream);
  if (BZ2_bzDecompressInit(&stream, 0, 1) != BZ_OK) return -1;
  char out[16];
  stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(b.data()));
  stream.avail_in = static_cast<unsigned int>(b.size());
  stream.next_out = out;
  stream.avail_out = sizeof out;
  int ret = BZ_OK;
  while (ret == BZ_OK && stream.avail_out > 0 && stream.avail_in > 0) {
    ret = BZ2_bzDecompress(&stream);
  }
  const size_t n = sizeof out - stream.avail_out;
  BZ2_bzDecompressEnd(&stream);
  // The probe's reading of the same bytes, through a gzip member of exactly these literals
  // would be roundabout; the rules are short enough to state again.
  const uint8_t* d = reinterpret_cast<const uint8_t*>(out);
  auto version = [](uint8_t c) { return c == '2' || c == '3'; };
  if (n < 4) return -1;
  if (n >= 5 && d[0] == 'R') {
    return d[1] == 'D' && (d[2] == 'A' || d[2] == 'B' || d[2] == 'X') && version(d[3]) &&
                   d[4] == '\n'
               ? types::application_x_rdata
               : -1;
  }
  if (n >= 6 && (d[0] == 'X' || d[0] == 'B')) {
    if (d[1] != '\n') return -1;
    const uint32_t v = d[0] == 'X' ? tarvok::load_be32(d + 2) : tarvok::load_le32(d + 2);
    return v == 2 || v == 3 ? types::application_x_rds : -1;
  }
  return d[0] == 'A' && d[1] == '\n' && version(d[2]) && d[3] == '\n' ? types::application_x_rds
                                                                       : -1;
}

Bytes compress(const Bytes& data, int block_size = 9) {
  unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 100 + 700);
  Bytes out(size);
  Bytes in = data;
  in.push_back(0);  // a valid pointer for an empty input; the zero is not counted
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                     reinterpret_cast<char*>(in.data()),
                                     static_cast<unsigned int>(data.size()), block_size, 0, 0),
            BZ_OK);
  out.resize(size);
  return out;
}

TypeId probe(const Bytes& b) { return tarvok_read_bzip2_rdata(b.data(), b.size()); }

// A deterministic filler: bytes of a small alphabet, runs, or every byte value.
Bytes filler(size_t n, int kind) {
  Bytes b(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; i++) {
    x = x * 1103515245u + 12345u;
    if (kind == 0) b[i] = static_cast<uint8_t>('a' + (x >> 16) % 5);
    if (kind == 1) b[i] = static_cast<uint8_t>((i / 300) % 3);
    if (kind == 2) b[i] = static_cast<uint8_t>(x >> 16);
  }
  return b;
}

Bytes cat(const std::string& head, const Bytes& rest) {
  Bytes b = test::bytes(head);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

}  // namespace bz

TEST(RDataProbe, Bzip2MatchesTheDecoder) {
  struct Case {
    const char* name;
    Bytes data;
    TypeId expected;
  };
  const Case cases[] = {
      {"workspace XDR 3", bz::cat("RDX3\nX\n", bz::filler(3000, 0)), types::application_x_rdata},
      {"workspace binary 2", bz::cat("RDB2\n", bz::filler(200, 1)), types::application_x_rdata},
      {"workspace version 4", bz::cat("RDX4\nX\n", bz::filler(200, 0)), -1},
      {"XDR object 3", bz::cat(std::string("X\n\0\0\0\3", 6), bz::filler(5000, 2)),
       types::application_x_rds},
      {"native object 2", bz::cat(std::string("B\n\2\0\0\0", 6), bz::filler(100, 1)),
       types::application_x_rds},
      {"native object, big-endian", bz::cat(std::string("B\n\0\0\0\2", 6), bz::filler(100, 1)), -1},
      {"ASCII object", bz::cat("A\n3\n", bz::filler(50, 0)), types::application_x_rds},
      {"ASCII object alone", test::bytes("A\n2\n"), types::application_x_rds},
      {"three bytes", test::bytes("A\n2"), -1},
      // Runs of four and more are stored as four and a count: the header must come through.
      {"a run inside the header", bz::cat(std::string("X\n\0\0\0\0\0\0\0\3", 10), bz::filler(9, 1)),
       -1},
      {"XDR after a long run of zeros", bz::cat(std::string("X\n\0\0\0\2", 6), Bytes(40000, 0)),
       types::application_x_rds},
      {"plain text", bz::cat("just some text\n", bz::filler(2000, 0)), -1},
      {"every byte value", bz::filler(20000, 2), -1},
  };
  for (const Case& c : cases) {
    for (int block_size : {1, 9}) {
      const Bytes z = bz::compress(c.data, block_size);
      EXPECT_EQ(bz::reference(z), c.expected) << c.name;
      EXPECT_EQ(bz::probe(z), c.expected) << c.name << ", block size " << block_size;
    }
  }
  EXPECT_EQ(bz::probe(bz::compress(Bytes())), -1);  // the stream's end and no block
}

// The walks after the first start from the states it left, so over a long block the symbols
// decoded stay a few per byte of input (one walk alone takes three to four), not one whole walk
// per byte of the header; and they stop at their budget.
TEST(RDataProbe, Bzip2WalksStayNearOnePass) {
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"five letters", bz::cat("RDX3\nX\n", bz::filler(600000, 0))},
      {"every byte value", bz::cat(std::string("X\n\0\0\0\3", 6), bz::filler(600000, 2))},
      {"runs", bz::cat("RDX3\nX\n", bz::filler(800000, 1))},
  };
  int tight_cases = 0;
  for (const auto& c : cases) {
    const Bytes z = bz::compress(c.data);
    uint64_t symbols = 0;
    const TypeId type =
        tarvok::read_bzip2_rdata_counted(z.data(), z.size(), tarvok::kBzipSymbolsPerByte, &symbols);
    EXPECT_EQ(type, bz::reference(z)) << c.name;
    EXPECT_NE(type, -1) << c.name;
    EXPECT_LE(symbols, 6 * z.size()) << c.name;
    // A budget below what the block needs (runs need few symbols, so not every case has one):
    // the walks stop there, and no R data is claimed.
    const uint64_t tight = 1, needed = symbols;
    if (needed <= tight * z.size() + 4096) continue;
    tight_cases++;
    EXPECT_EQ(tarvok::read_bzip2_rdata_counted(z.data(), z.size(), tight, &symbols), -1) << c.name;
    EXPECT_LE(symbols, tight * z.size() + 4096) << c.name;
  }
  EXPECT_GE(tight_cases, 2);
}

// Cut at every length and damaged at every byte, the probe answers what libbz2 decodes.
TEST(RDataProbe, Bzip2CutAndDamagedAsTheDecoder) {
  const Bytes streams[] = {
      bz::compress(bz::cat("RDX3\nX\n", bz::filler(400, 0))),
      bz::compress(bz::cat(std::string("X\n\0\0\0\3", 6), bz::filler(300, 1))),
      bz::compress(bz::cat("A\n3\n", Bytes(5000, 'A'))),
  };
  for (const Bytes& z : streams) {
    for (size_t n = 0; n <= z.size(); n++) {
      const Bytes cut(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(n));
      ASSERT_EQ(bz::probe(cut), bz::reference(cut)) << "cut at " << n;
    }
    for (size_t i = 4; i < z.size(); i++) {
      for (uint8_t flip : {0x01, 0x10, 0xFF}) {
        Bytes damaged = z;
        damaged[i] ^= flip;
        ASSERT_EQ(bz::probe(damaged), bz::reference(damaged))
            << "byte " << i << " xor " << int{flip};
      }
    }
  }
}
