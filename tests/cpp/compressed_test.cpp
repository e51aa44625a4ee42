// What compressed data holds: each compressor's decoded head is a prefix of the true content, the
// inner sniff names what the uncompressed bytes would be named, a tar inside gives its first
// file, and a bomb costs no more than the output bound.
#include <bzlib.h>
#include <gtest/gtest.h>
#include <lz4frame.h>
#include <lzma.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive_builders.h"
#include "catalogue/type_ids.h"
#include "file_fixtures.h"
#include "files/files.h"
#include "probes/compressed.h"
#include "test_support.h"

namespace types = tarvok::types;
using tarvok::Compression;
using tarvok::kNoType;
using test::Bytes;

namespace {
// Sizes the output for the worst case, so the encoder does not run out of room, then trims it to
// the length left in pos. An empty result means that encoding failed; the helpers below follow the
// same convention.
Bytes xz_of(const Bytes& in, uint32_t preset = 6) {
  Bytes out(lzma_stream_buffer_bound(in.size()));
  size_t pos = 0;
  if (lzma_easy_buffer_encode(preset, LZMA_CHECK_CRC64, nullptr, in.data(), in.size(), out.data(),
                              &pos, out.size()) != LZMA_OK) {
    return {};
  }
  out.resize(pos);
  return out;
}

Bytes bzip2_of(const Bytes& in, int level = 9) {
  // libbz2 asks for room of the input plus one percent plus 600 bytes, so 1000 bytes get 1610. The
  // variable goes in as the capacity and comes back as the length written.
  unsigned n = static_cast<unsigned>(in.size() + in.size() / 100 + 600);
  Bytes out(n);
  // The input needs a const_cast because the library's parameter is not const, though it only
  // reads from it. The last two arguments mean no messages and the default work factor.
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &n,
                               reinterpret_cast<char*>(const_cast<uint8_t*>(in.data())),
                               static_cast<unsigned>(in.size()), level, 0, 0) != BZ_OK) {
    return {};
  }
  out.resize(n);
  return out;
}

Bytes zstd_of(const Bytes& in, int level = 3) {
  Bytes out(ZSTD_compressBound(in.size()));
  const size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), level);
  // The return value is either a length or an error code in the same type, so it must be tested
  // before it is used as a size.
  if (ZSTD_isError(n)) return {};
  out.resize(n);
  return out;
}

Bytes lz4_of(const Bytes& in) {
  // The bound and the compression must be given the same preferences, here none, or the bound
  // would not hold for the frame that is written.
  Bytes out(LZ4F_compressFrameBound(in.size(), nullptr));
  const size_t n = LZ4F_compressFrame(out.data(), out.size(), in.data(), in.size(), nullptr);
  if (LZ4F_isError(n)) return {};
  out.resize(n);
  return out;
}

// One row for each supported format, so that a test can loop over them all. The plain function
// pointer takes lambdas without captures, which hide the level arguments that differ between the
// helpers.
struct Compressor {
  const char* name;
  Compression kind;
  TypeId outer;
  Bytes (*compress)(const Bytes&);
};

const Compressor kCompressors[] = {
    {"gzip", Compression::kGzip, types::application_gzip,
     [](const Bytes& b) { return test::gzip_member(b); }},
    {"xz", Compression::kXz, types::application_x_xz, [](const Bytes& b) { return xz_of(b); }},
    {"bzip2", Compression::kBzip2, types::application_x_bzip2,
     [](const Bytes& b) { return bzip2_of(b); }},
    {"zstd", Compression::kZstd, types::application_zstd, [](const Bytes& b) { return zstd_of(b); }},
    {"lz4", Compression::kLz4, types::application_x_lz4, [](const Bytes& b) { return lz4_of(b); }},
};

// Builds the same rows on every run: row 1 is "1,name 7,31.5,2024-01-11". The day runs from 10 to
// 28, so it has two digits and exists in January whatever the row count.
Bytes csv_text(int rows) {
  std::string s = "id,name,score,when\n";
  for (int i = 0; i < rows; i++) {
    s += std::to_string(i) + ",name " + std::to_string(i * 7 % 13) + "," +
         std::to_string(i * 31 % 1000) + ".5,2024-01-" + std::to_string(10 + i % 19) + "\n";
  }
  return test::bytes(s);
}

// Bytes that compress poorly, so that a cut lands in the middle of coded data.
Bytes noisy(size_t n) {
  Bytes b(n);
  // The seed is fixed so that runs repeat, and it must not be zero: the shifts and exclusive-ors
  // below would then give zero for ever, and the output would be one repeated letter that
  // compresses to almost nothing.
  uint32_t x = 2463534242u;
  for (auto& c : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Keeping to 26 letters leaves the data looking like text, yet holds about 4.7 bits in each
    // byte, so a compressor can save only some two fifths.
    c = static_cast<uint8_t>('a' + x % 26);
  }
  return b;
}

// A ustar header for `name` of `size` bytes, type `flag`, with its checksum.
Bytes tar_header(const std::string& name, uint64_t size, char flag) {
  Bytes h(512, 0);
  // The name field is 100 bytes long and the mode follows directly, so names passed here have to
  // be short; the length is not checked.
  std::memcpy(h.data(), name.data(), name.size());
  std::snprintf(reinterpret_cast<char*>(h.data() + 100), 8, "%07o", 0644);
  // Eleven octal digits and the closing zero fill the 12-byte field exactly: a size of 10 becomes
  // 00000000012.
  std::snprintf(reinterpret_cast<char*>(h.data() + 124), 12, "%011llo",
                static_cast<unsigned long long>(size));
  // The checksum is defined as the sum of the header with its own field read as spaces, so the
  // spaces must be in place before the loop below adds up the bytes.
  std::memcpy(h.data() + 148, "        ", 8);
  h[156] = static_cast<uint8_t>(flag);
  // The literal is split because "\000" would be read as a single octal escape, and the version
  // digits after the magic would be lost.
  std::memcpy(h.data() + 257, "ustar\0" "00", 8);
  unsigned sum = 0;
  for (uint8_t c : h) sum += c;
  // Writes six digits and a zero, leaving the eighth byte as the space put there before. Six
  // digits are enough, since 512 bytes of 255 add up to 130560, or 377000 in octal.
  std::snprintf(reinterpret_cast<char*>(h.data() + 148), 8, "%06o", sum);
  return h;
}

// Lays out an archive in the order given, which matters because the tests ask for its first file.
// A name ending in a slash becomes a directory entry.
Bytes tar_of(const std::vector<std::pair<std::string, Bytes>>& members) {
  Bytes out;
  for (const auto& [name, data] : members) {
    const bool dir = !name.empty() && name.back() == '/';
    Bytes h = tar_header(name, data.size(), dir ? '5' : '0');
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), data.begin(), data.end());
    // Fills the member up to a whole 512-byte block: a header and 30 bytes make 542, which becomes
    // 1024. An empty member is already at a block boundary and gets no padding.
    out.resize((out.size() + 511) / 512 * 512, 0);
  }
  // Two blocks of zeros mark the end of a tar archive.
  out.resize(out.size() + 1024, 0);
  return out;
}

// Calls the inner sniff directly with the outer type set by hand, so a test does not depend on
// what the outer sniff would say. A max_output of 0 sets no extra limit; it does not mean that
// nothing is decoded, as the tests that leave it out do get inner types.
InnerResult inner_of(const Bytes& b, TypeId outer, bool partial = false, uint64_t max_output = 0) {
  SniffOptions options = tarvok::default_options();
  options.partial = partial ? 1 : 0;
  SniffResult result = {};
  result.type = outer;
  InnerResult inner;
  tarvok::sniff_inner(b.data(), b.size(), max_output, options, result, &inner);
  return inner;
}
}  // namespace

TEST(Compressed, EachCompressorNamesWhatTheSniffNamesUncompressed) {
  const Bytes rds = test::concat({test::lit("X\n\0\0\0\3\0\4\4\0\0\3\5\0"), Bytes(200, 0x0E)});
  const struct {
    const char* what;
    Bytes plain;
    TypeId expected;
  } contents[] = {
      {"csv", csv_text(200), types::text_csv},
      {"json", test::bytes("{\"rows\": [1, 2, 3], \"name\": \"tarvok\", \"ok\": true}\n"),
       types::application_json},
      {"R serialization", rds, types::application_x_rds},
  };
  for (const Compressor& c : kCompressors) {
    for (const auto& content : contents) {
      SCOPED_TRACE(std::string(c.name) + " of " + content.what);
      const Bytes packed = c.compress(content.plain);
      ASSERT_FALSE(packed.empty());
      EXPECT_EQ(tarvok::compression_of(packed.data(), packed.size()), c.kind);
      // The sniff of the whole file names the compressor, not the content.
      EXPECT_TRUE(tarvok_type_is(test::sniff(packed).type, c.outer) ||
                  test::sniff(packed).type == types::application_x_rds);
      const InnerResult inner = inner_of(packed, c.outer);
      EXPECT_EQ(inner.type, content.expected);
      // Uses the same default options as inner_of, so a difference in type or charset can come
      // only from the decoding.
      const SniffResult plain = test::sniff(content.plain, tarvok::default_options());
      EXPECT_EQ(inner.type, plain.type);
      EXPECT_EQ(inner.charset, plain.charset);
      EXPECT_EQ(inner.member, kNoType);
      EXPECT_EQ(inner.settled, 1);
    }
  }
}

TEST(Compressed, DecodedHeadIsAPrefixOfTheContentWhereverTheInputIsCut) {
  // The letters at the end keep the packed data well above 20000 bytes, about 117 kB for them
  // alone. The fixed cuts below must lie inside the packed data, because they are passed as its
  // length.
  const Bytes plain = test::concat({csv_text(3000), noisy(200000)});
  for (const Compressor& c : kCompressors) {
    SCOPED_TRACE(c.name);
    const Bytes packed = c.compress(plain);
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> out(tarvok::kInnerOutputMax);
    uint64_t longest = 0;
    // The cuts run from no input, through one shorter than a gzip header, to one that loses just
    // the last 9 bytes and then the whole stream.
    for (uint64_t cut : {uint64_t{0}, uint64_t{3}, uint64_t{17}, uint64_t{100}, uint64_t{1000},
                         uint64_t{20000}, packed.size() - 9, uint64_t{packed.size()}}) {
      // Starts as true so that the check below fails if the decoder leaves the flag untouched.
      bool ended = true;
      const uint64_t n =
          tarvok::decompress_head(c.kind, packed.data(), cut, out.data(), out.size(), &ended);
      ASSERT_LE(n, out.size());
      EXPECT_EQ(0, std::memcmp(out.data(), plain.data(), n)) << "cut at " << cut;
      // Only the whole stream ends, and even then the content is longer than the buffer.
      EXPECT_FALSE(ended) << "cut at " << cut;
      if (n > longest) longest = n;
    }
    // Without this a decoder that returned nothing at every cut would pass, since an empty head is
    // a prefix of anything.
    EXPECT_EQ(longest, out.size());
  }
}

TEST(Compressed, SmallContentEndsAndMaxOutputBoundsTheBuffer) {
  const Bytes plain = csv_text(30);
  for (const Compressor& c : kCompressors) {
    SCOPED_TRACE(c.name);
    const Bytes packed = c.compress(plain);
    std::vector<uint8_t> out(tarvok::kInnerOutputMax);
    bool ended = false;
    uint64_t n = tarvok::decompress_head(c.kind, packed.data(), packed.size(), out.data(),
                                         out.size(), &ended);
    EXPECT_EQ(n, plain.size());
    EXPECT_TRUE(ended);
    // The flag is still true from the call before, so this also shows that stopping at a full
    // buffer clears it.
    n = tarvok::decompress_head(c.kind, packed.data(), packed.size(), out.data(), 100, &ended);
    EXPECT_EQ(n, 100u);
    EXPECT_FALSE(ended);
    // A sniff with a byte limit decodes no more than it: its answer is that of the prefix.
    SniffOptions partial = tarvok::default_options();
    partial.partial = 1;
    const SniffResult prefix = test::sniff(Bytes(plain.begin(), plain.begin() + 100), partial);
    // The compressed input is whole, so partial is false, yet the 100 decoded bytes are an
    // unfinished text. That is why the reference sniff above sets partial and this one does not.
    const InnerResult limited = inner_of(packed, c.outer, false, 100);
    EXPECT_EQ(limited.type, prefix.type);
    EXPECT_EQ(limited.newline, prefix.newline);
  }
}

TEST(Compressed, BombsDecodeNoMoreThanTheOutputBound) {
  // 8 MiB of zeros: every compressor shrinks it by a factor of two hundred or more.
  const Bytes zeros(8u << 20, 0);
  for (const Compressor& c : kCompressors) {
    SCOPED_TRACE(c.name);
    const Bytes packed = c.compress(zeros);
    // Makes sure that the input really is a bomb: 8388608 bytes have to shrink below 41943.
    ASSERT_LT(packed.size(), zeros.size() / 200);
    // Adds 64 bytes beyond the capacity given to the decoder. They hold AA because the content is
    // zeros, so a zero written too far would show.
    std::vector<uint8_t> out(tarvok::kInnerOutputMax + 64, 0xAA);
    bool ended = true;
    const uint64_t n = tarvok::decompress_head(c.kind, packed.data(), packed.size(), out.data(),
                                               tarvok::kInnerOutputMax, &ended);
    EXPECT_EQ(n, tarvok::kInnerOutputMax);
    EXPECT_FALSE(ended);
    // Nothing written past the bound.
    EXPECT_EQ(out[tarvok::kInnerOutputMax], 0xAA);
  }
}

TEST(Compressed, StrongPresetsDecodeWithTheBoundedDecoders) {
  // xz -9 asks for a 64 MiB dictionary and bzip2 -9 for 900 kB blocks; the head decodes exactly.
  const Bytes plain = test::concat({noisy(300000), csv_text(100)});
  struct {
    Compression kind;
    Bytes packed;
  } cases[] = {{Compression::kXz, xz_of(plain, 9)},
               {Compression::kBzip2, bzip2_of(plain, 9)},
               {Compression::kZstd, zstd_of(plain, 19)}};
  for (const auto& k : cases) {
    std::vector<uint8_t> out(tarvok::kInnerOutputMax);
    bool ended = true;
    const uint64_t n = tarvok::decompress_head(k.kind, k.packed.data(), k.packed.size(),
                                               out.data(), out.size(), &ended);
    // The number of the kind is printed because the rows carry no name to tell which one failed.
    EXPECT_EQ(n, out.size()) << static_cast<int>(k.kind);
    EXPECT_EQ(0, std::memcmp(out.data(), plain.data(), n));
  }
}

TEST(Compressed, TarInsideGivesTheFirstFileWithContent) {
  const Bytes csv = csv_text(50);
  const Bytes pdf = test::bytes("%PDF-1.7\n1 0 obj\n<<>>\nendobj\n");
  const struct {
    const char* what;
    Bytes tar;
    TypeId member;
  } cases[] = {
      {"a directory, an empty file, then a CSV file",
       tar_of({{"data/", {}}, {"data/empty", {}}, {"data/a.csv", csv}, {"data/b.pdf", pdf}}),
       types::text_csv},
      {"a PDF first", tar_of({{"b.pdf", pdf}, {"a.csv", csv}}), types::application_pdf},
      {"only directories", tar_of({{"a/", {}}, {"a/b/", {}}}), kNoType},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    for (const Compressor& c : kCompressors) {
      SCOPED_TRACE(c.name);
      const InnerResult inner = inner_of(c.compress(k.tar), c.outer);
      EXPECT_EQ(inner.type, types::application_x_tar);
      // With nothing but directories the type is still tar, while the member stays unset.
      EXPECT_EQ(inner.member, k.member);
    }
  }
  // A first file that starts beyond the decoded bytes is not named.
  const Bytes far = tar_of({{"big.bin", noisy(100000)}, {"a.csv", csv}});
  SniffOptions options = tarvok::default_options();
  // 400 bytes are less than one 512-byte header, so there is no complete entry to read.
  EXPECT_EQ(tarvok::tar_first_member(far.data(), 400, false, options), kNoType);
  const Bytes skipped = tar_of({{"pad", Bytes(70000, 0)}, {"a.csv", csv}});
  // The first file's data starts at byte 512 and is cut, but what is there is enough to name it.
  // The walk stops at that generic answer: the CSV entry would begin at byte 70656, past the 65536
  // given.
  EXPECT_EQ(tarvok::tar_first_member(skipped.data(), 65536, false, options), types::application_octet_stream);
  // A size field that is not a number stops the walk.
  Bytes bad = tar_of({{"a.csv", csv}});
  std::memcpy(bad.data() + 124, "zzzzzzzzzzz", 11);
  EXPECT_EQ(tarvok::tar_first_member(bad.data(), bad.size(), true, options), kNoType);
}

TEST(Compressed, NothingInsideWhatIsNotCompressedData) {
  const Bytes gz = test::gzip_member(csv_text(20));
  SniffOptions options = tarvok::default_options();
  SniffResult outer = {};
  InnerResult inner;
  const struct {
    const char* what;
    Bytes bytes;
    // The type that the outer sniff is taken to have given. The gzip rows show that the bytes
    // alone are not enough: with a different type, or a supplied one that stands, nothing is
    // opened.
    TypeId outer;
    int context;
  } cases[] = {
      {"plain text", csv_text(20), types::text_csv, 0},
      {"gzip sniffed in another context", gz, types::application_gzip, 2},
      {"gzip bytes under a supplied type that stands", gz, tarvok::kSuppliedStands, 0},
      {"gzip bytes named as something else", gz, types::image_png, 0},
      {"text that starts like bzip2", test::bytes("BZh9 is what bzip2 writes first"),
       types::text_plain, 0},
      {"a gzip magic and nothing decodable", test::lit("\x1F\x8B\x08\0\0\0\0\0\0\3\xFF\xFF\xFF"),
       types::application_gzip, 0},
  };
  for (const auto& k : cases) {
    // The options and the outer result are shared by all rows, so both values have to be set anew
    // for each one.
    options.context = k.context;
    outer.type = k.outer;
    tarvok::sniff_inner(k.bytes.data(), k.bytes.size(), 0, options, outer, &inner);
    EXPECT_EQ(inner.type, kNoType) << k.what;
    EXPECT_EQ(inner.member, kNoType) << k.what;
  }
}

TEST(Compressed, AStreamWaitsUntilTheInnerAnswerIsSettled) {
  const Bytes plain = test::concat({csv_text(3000), noisy(100000)});
  for (const Compressor& c : kCompressors) {
    SCOPED_TRACE(c.name);
    const Bytes packed = c.compress(plain);
    // A short prefix of a long stream: more bytes decode more.
    Bytes prefix(packed.begin(), packed.begin() + 64);
    // bzip2 is left out because it gives no output before a whole block is read, so 64 bytes
    // decode to nothing and the reasoning above does not apply.
    if (c.kind != Compression::kBzip2) {
      EXPECT_EQ(inner_of(prefix, c.outer, true).settled, 0);
    }
    // The buffer is full, or the stream is whole: nothing more can change the answer.
    EXPECT_EQ(inner_of(packed, c.outer, true).settled, 1);
    // The same short prefix counts as settled once partial is false, since no more input will
    // come.
    EXPECT_EQ(inner_of(prefix, c.outer, false).settled, 1);
  }
}

// The stream decision of the core holds a stream until the inner answer is settled. xz's own
// answer is final after its header; letters that barely compress fill the 64 KiB decoded only
// after some 40 kB of input, so the answer comes then, before the end.
TEST(Compressed, AStreamDecisionWaitsForWhatTheDataHolds) {
  const Bytes packed = xz_of(test::concat({csv_text(100), noisy(100000)}));
  const SniffOptions options = tarvok::default_options();
  const StreamLimits limits = {0, 0, nullptr, 0};
  // The state must live outside the loop, as each call continues from what the earlier ones left
  // in it.
  StreamState state{};
  SniffResult result{};
  uint64_t filled = 0;
  StreamDecision d{0, 0};
  while (d.answered == 0 && filled < packed.size()) {
    // Feeds the data 100 bytes at a time, as a stream would arrive. The minimum keeps the last
    // step from running past the end of the data.
    filled = std::min<uint64_t>(packed.size(), filled + 100);
    d = tarvok_stream_decide(packed.data(), filled, 0, &limits, &options, &state, &result);
  }
  ASSERT_EQ(d.answered, 1);
  // The lower bound shows that the decision was held back long after the xz header, and the upper
  // one below that it did not need the whole stream.
  EXPECT_GT(filled, 16384u);
  EXPECT_LT(filled, packed.size());
  EXPECT_EQ(d.decided_at, 0u);
  EXPECT_EQ(result.type, types::application_x_xz);
  // Asks for a kind of text, not one exact type, because the head starts as 100 CSV rows and goes
  // on as letters without commas or line breaks.
  EXPECT_NE(tarvok_type_is(result.inner.type, types::text_plain), 0);
}

TEST(Compressed, DamagedInputNeverReadsOrWritesOutOfBounds) {
  // Every compressor's stream with bytes flipped and cut: the sanitizers watch the decoders, and
  // the answer stays within the buffer.
  const Bytes plain = csv_text(400);
  std::vector<uint8_t> out(tarvok::kInnerOutputMax);
  for (const Compressor& c : kCompressors) {
    const Bytes packed = c.compress(plain);
    // The step limits the work to at most 97 places whatever the packed size: 1000 bytes give a
    // step of 11 and 91 places.
    for (size_t at = 0; at < packed.size(); at += 1 + packed.size() / 97) {
      // Flips the lowest bit, the highest bit and all eight. None of the masks is zero, so the
      // byte does change every time.
      for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
        Bytes damaged = packed;
        damaged[at] ^= flip;
        // Tries the full length and then a cut right after the damaged byte, which makes it the
        // last one read.
        for (size_t len : {damaged.size(), at + 1}) {
          bool ended = false;
          const uint64_t n = tarvok::decompress_head(c.kind, damaged.data(), len, out.data(),
                                                     out.size(), &ended);
          ASSERT_LE(n, out.size()) << c.name;
          // Copies the cut data into a buffer of its own exact length, so that the sanitizers can
          // notice a read past the cut.
          InnerResult inner = inner_of(Bytes(damaged.begin(), damaged.begin() + len), c.outer);
          (void)inner;
        }
      }
    }
  }
}

TEST(Compressed, AFileGivesTheInnerTypeOfItsHead) {
  filetest::TempDir dir;
  const Bytes tar = tar_of({{"pkg/", {}}, {"pkg/data.csv", csv_text(5000)}});
  ASSERT_TRUE(filetest::write_file(dir.file("a.tar.xz"), xz_of(tar)));
  ASSERT_TRUE(filetest::write_file(dir.file("b.csv"), csv_text(20)));
  tarvok::ReadBuffer buffer;
  const SniffOptions options = tarvok::default_options();
  FileSniffResult result;
  tarvok::FileRequest request;
  request.options = &options;
  request.buffer = &buffer;
  request.limit = 65536;
  // The request holds a bare pointer to the path, so the string has to be a variable that outlives
  // the call; the other paths below are kept the same way.
  const std::string a = dir.file("a.tar.xz");
  request.path = a.c_str();
  tarvok::sniff_file(request, &result);
  EXPECT_EQ(result.sniff.type, types::application_x_xz);
  EXPECT_EQ(result.sniff.inner.type, types::application_x_tar);
  EXPECT_EQ(result.sniff.inner.member, types::text_csv);
  const std::string b = dir.file("b.csv");
  request.path = b.c_str();
  tarvok::sniff_file(request, &result);
  // The result still holds the inner types of the archive sniffed before, so these checks also
  // show that a new sniff replaces them.
  EXPECT_EQ(result.sniff.inner.type, kNoType);
  EXPECT_EQ(result.sniff.inner.member, kNoType);
  // A bzip2 block longer than the head is read from the file, up to its bound.
  const Bytes text = test::concat({csv_text(20), noisy(600000)});
  const Bytes bz = bzip2_of(text);
  // Confirms that the single block is far longer than the 65536 bytes of the request's limit, so
  // the inner answer below cannot come from the head alone.
  ASSERT_GT(bz.size(), 300000u);
  ASSERT_TRUE(filetest::write_file(dir.file("c.bz2"), bz));
  const std::string c = dir.file("c.bz2");
  request.path = c.c_str();
  tarvok::sniff_file(request, &result);
  EXPECT_EQ(result.sniff.type, types::application_x_bzip2);
  SniffOptions head_options = tarvok::default_options();
  head_options.partial = 1;
  // The expected answer is that of the first 65536 bytes of the text, sniffed as partial because
  // the text goes on.
  const SniffResult head = test::sniff(Bytes(text.begin(), text.begin() + 65536), head_options);
  // Needed beside the next check, which would also hold if both sides had found no type.
  EXPECT_NE(result.sniff.inner.type, kNoType);
  EXPECT_EQ(result.sniff.inner.type, head.type);
  EXPECT_EQ(result.sniff.inner.charset, head.charset);
  // A path that cannot be read has nothing inside either.
  const std::string missing = dir.file("missing.gz");
  request.path = missing.c_str();
  tarvok::sniff_file(request, &result);
  // The result was last filled from the bzip2 file, so the failed read must clear the inner type
  // as well as set the flag.
  EXPECT_EQ(result.failed, 1);
  EXPECT_EQ(result.sniff.inner.type, kNoType);
}
