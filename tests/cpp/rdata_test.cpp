// Gzip-compressed R data: the headers of saved workspaces and serialized objects.
#include "archive_builders.h"
#include "catalogue/type_ids.h"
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
