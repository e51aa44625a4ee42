// The EBML, Ogg and PNG probes, and the corpus rows of their container types.
#include "catalogue/type_ids.h"
#include "test_support.h"

namespace types = tarvok::types;
using test::Bytes;
using test::bytes;
using test::concat;

namespace {

// Runs hand-built byte tables through the EBML, Ogg and PNG probes, then checks that a full sniff
// gives the refined types too. Small builders assemble each container piece by piece, so a case
// can cut, misdeclare or move one field while the rest stays well formed. Each table goes through
// one shared loop that calls a probe directly, where -1 is the expected answer when the probe
// names no type. The last test sniffs whole corpus files of the same container families. The
// expected cut points and offsets depend on the builders' exact byte layout, so changing a builder
// means recounting them.
struct ProbeCase {
  const char* label;
  Bytes data;
  TypeId type;
};

using ProbeFn = TypeId (*)(const uint8_t*, uint64_t);

// Both sides are compared through type_name, so a failure shows type names rather than numeric
// ids, with the label telling which row it was.
void expect_cases(ProbeFn probe, const std::vector<ProbeCase>& cases) {
  for (const ProbeCase& c : cases) {
    EXPECT_EQ(test::type_name(probe(c.data.data(), c.data.size())), test::type_name(c.type))
        << c.label;
  }
}

// n must not exceed b.size(), because the end iterator is not clamped.
Bytes prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

// ---------------------------------------------------------------------------------------------
// EBML
// ---------------------------------------------------------------------------------------------
const Bytes kEbmlMagic = {0x1A, 0x45, 0xDF, 0xA3};

// An EBML header: version elements, then a DocType whose size field is `size`.
Bytes ebml_header(const std::string& doctype, Bytes size) {
  // With a one-byte size, the size sits at offset 15 and the DocType starts at 16. For "webm" a
  // prefix of 16 therefore ends just after the size, 19 loses the last letter and 20 holds the
  // whole word.
  return concat({kEbmlMagic,
                 {0xA3, 0x42, 0x86, 0x81, 0x01, 0x42, 0xF7, 0x81, 0x01, 0x42, 0x82},
                 size,
                 bytes(doctype),
                 {0x42, 0x87, 0x81, 0x04}});
}

// Puts the DocType element's first byte at `offset`, which must be at least 4, since offset - 4 is
// unsigned. The size byte is fixed at 0x84, so `doctype` has to be four letters long.
Bytes doctype_at(size_t offset, const std::string& doctype, size_t total) {
  Bytes b = concat({kEbmlMagic, Bytes(offset - 4, 0xEC), {0x42, 0x82, 0x84}, bytes(doctype)});
  // Taking the larger size keeps a small total from cutting the element. The element takes 7
  // bytes: at 4089 it ends exactly at 4096, at 4090 it ends one byte beyond.
  b.resize(std::max(b.size(), total), 0xEC);
  return b;
}

// The size rows all encode 4 in different widths: the highest set bit of the first byte marks the
// width, so 0x84 is one byte, 0x40 0x04 two, and 0x00 has no mark. An unknown DocType such as
// "webx" lets the search go on, while "matroska" ends it.
TEST(EbmlProbe, TellsWebmFromMatroska) {
  const Bytes webm = ebml_header("webm", {0x84});
  expect_cases(
      tarvok_read_ebml,
      {
          {"webm", webm, types::video_webm},
          {"matroska", ebml_header("matroska", {0x88}), -1},
          {"two-byte size", ebml_header("webm", {0x40, 0x04}), types::video_webm},
          {"eight-byte size", ebml_header("webm", {0x01, 0, 0, 0, 0, 0, 0, 0x04}),
           types::video_webm},
          {"size byte 0 is no size", ebml_header("webm", {0x00}), -1},
          {"cut after the DocType size", prefix(webm, 16), -1},
          {"cut inside the DocType", prefix(webm, 19), -1},
          {"whole DocType at the very end", prefix(webm, 20), types::video_webm},
          {"the first DocType decides",
           concat({ebml_header("matroska", {0x88}), ebml_header("webm", {0x84})}), -1},
          {"other document types are passed over",
           concat({ebml_header("webx", {0x84}), ebml_header("webm", {0x84})}), types::video_webm},
          {"smallest hit", doctype_at(4, "webm", 11), types::video_webm},
          {"search starts at byte 4", concat({{0x42, 0x82, 0x84}, bytes("webm"), Bytes(8, 0)}), -1},
          {"7 bytes", concat({kEbmlMagic, {0x42, 0x82, 0x84}}), -1},
          {"last place within 4096 bytes", doctype_at(4089, "webm", 8000), types::video_webm},
          {"beyond 4096 bytes", doctype_at(4090, "webm", 8000), -1},
      });
}

// ---------------------------------------------------------------------------------------------
// Ogg
// ---------------------------------------------------------------------------------------------

// An Ogg page with the given lacing values, followed by `payload` (which need not match them).
Bytes ogg_page(const Bytes& lacing, const Bytes& payload) {
  // These fields come to 26 bytes, and the segment count pushed next is byte 27. That is why a
  // prefix of 26 ends just before the count, and why three lacing values end at 30, so 29 cuts the
  // last one.
  Bytes header =
      concat({bytes("OggS"), {0x00, 0x02}, Bytes(8, 0), {1, 0, 0, 0}, Bytes(4, 0), Bytes(4, 0)});
  header.push_back(static_cast<uint8_t>(lacing.size()));
  return concat({header, lacing, payload});
}

// One lacing value describes the whole payload, so it must stay below 255 bytes: 255 would mean
// the packet continues, and 256 would wrap to 0.
Bytes ogg_packet(const Bytes& payload) {
  return ogg_page({static_cast<uint8_t>(payload.size())}, payload);
}

// Zero-fills up to n bytes, but also cuts the head if n is shorter than it.
Bytes padded(const std::string& head, size_t n) {
  Bytes b = bytes(head);
  b.resize(n, 0);
  return b;
}

TEST(OggProbe, NamesTheCodecOfTheFirstPages) {
  const Bytes opus = ogg_packet(padded("OpusHead\x01\x02", 19));
  const Bytes junk = ogg_packet(bytes("abcd"));
  // 265 is 255 + 10, the sum of the two lacing values used below. A reader that took just one of
  // them would look for the next page among the x's.
  Bytes long_payload(265, 'x');
  expect_cases(
      tarvok_read_ogg,
      {
          {"opus", opus, types::audio_opus},
          {"vorbis", ogg_packet(padded("\x01vorbis", 30)), types::audio_ogg},
          {"flac",
           ogg_packet(padded("\x7F"
                             "FLAC\x01",
                             51)),
           types::audio_ogg},
          {"speex", ogg_packet(padded("Speex   1.2", 80)), types::audio_ogg},
          {"theora", ogg_packet(padded("\x80theora", 42)), types::video_ogg},
          {"ogm video", ogg_packet(padded("\x01video\0\0\0", 57)), types::video_ogg},
          {"unknown codec", ogg_packet(padded("fishead", 64)), -1},
          {"second page decides", concat({junk, opus}), types::audio_opus},
          {"page without segments", concat({ogg_page({}, {}), opus}), types::audio_opus},
          {"lacing values add up", concat({ogg_page({255, 10}, long_payload), opus}),
           types::audio_opus},
          {"fourth page decides", concat({junk, junk, junk, opus}), types::audio_opus},
          {"fifth page is not read", concat({junk, junk, junk, junk, opus}), -1},
          // The lacing bounds the tests made; so does the end of the input.
          {"7 bytes: vorbis", ogg_page({7}, bytes("\x01vorbis")), types::audio_ogg},
          {"7 bytes: no opus", ogg_page({7}, bytes("OpusHead")), -1},
          {"7 bytes: no speex", ogg_page({7}, bytes("Speex   ")), -1},
          {"5 bytes: flac",
           ogg_page({5}, bytes("\x7F"
                               "FLAC")),
           types::audio_ogg},
          {"5 bytes: no vorbis", ogg_page({5}, bytes("\x01vorbis")), -1},
          {"payload cut off by the input", ogg_page({30}, bytes("OpusHead")), types::audio_opus},
          {"payload cut short of the header", ogg_page({30}, bytes("OpusHea")), -1},
          {"wrong capture pattern", concat({bytes("Oggs"), Bytes(opus.begin() + 4, opus.end())}),
           -1},
          {"cut inside the page header", prefix(opus, 26), -1},
          {"cut inside the segment table", prefix(ogg_page({255, 255, 10}, long_payload), 29), -1},
          {"empty", {}, -1},
      });
}

// ---------------------------------------------------------------------------------------------
// PNG
// ---------------------------------------------------------------------------------------------
const Bytes kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Takes 12 + length bytes. Just the low 16 bits of the length are written, so it must stay under
// 65536. The last four bytes are filler in place of a computed CRC, so the expected hits rely on
// the probe not checking it.
Bytes png_chunk(const std::string& type, size_t length) {
  return concat({{0, 0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)},
                 bytes(type),
                 Bytes(length, 0),
                 Bytes(4, 0xCC)});
}

// The signature and IHDR take 8 + 25 = 33 bytes, so the given chunks start at offset 33. A prefix
// of 8 + 24 thus loses the last byte of IHDR.
Bytes png_with(std::initializer_list<Bytes> chunks) {
  Bytes b = concat({kPngSignature, png_chunk("IHDR", 13)});
  for (const Bytes& c : chunks) b = concat({b, c});
  return b;
}

// IHDR counts as the first chunk, so acTL is chunk n + 2: 62 text chunks make it the 64th, 63 the
// 65th.
Bytes png_after_text_chunks(int n) {
  Bytes b = concat({kPngSignature, png_chunk("IHDR", 13)});
  for (int i = 0; i < n; ++i) b = concat({b, png_chunk("tEXt", 5)});
  return concat({b, png_chunk("acTL", 8), png_chunk("IDAT", 20)});
}

// An acTL counts once its 8 bytes of length and type are present, even without its data. In the
// wrapping case the chunk starts at 8, and 8 + 12 + 0xFFFFFFFC is 16 in 32 bits, exactly where
// acTL begins.
TEST(PngProbe, FindsAnimationControlBeforeTheImageData) {
  // Wrapped at 32 bits, this length would land the next chunk on the acTL below.
  const Bytes huge_length = {0xFF, 0xFF, 0xFF, 0xFC};
  expect_cases(
      tarvok_read_png,
      {
          {"apng", png_with({png_chunk("acTL", 8), png_chunk("fcTL", 26), png_chunk("IDAT", 20)}),
           types::image_apng},
          {"plain png", png_with({png_chunk("IDAT", 20), png_chunk("IEND", 0)}), -1},
          {"acTL after IDAT", png_with({png_chunk("IDAT", 20), png_chunk("acTL", 8)}), -1},
          {"acTL with its data cut off", png_with({prefix(png_chunk("acTL", 8), 8)}),
           types::image_apng},
          {"acTL header cut off", png_with({prefix(png_chunk("acTL", 8), 7)}), -1},
          {"chunk before acTL cut off", prefix(png_with({png_chunk("acTL", 8)}), 8 + 24), -1},
          {"length that would wrap",
           concat({kPngSignature, huge_length, bytes("tEXt"), png_chunk("acTL", 8)}), -1},
          {"acTL as the 64th chunk", png_after_text_chunks(62), types::image_apng},
          {"acTL as the 65th chunk", png_after_text_chunks(63), -1},
          {"signature only", kPngSignature, -1},
          {"empty", {}, -1},
      });
}

// For the plain PNG the probe alone gives -1, yet the full sniff must still answer image/png with
// definite confidence.
TEST(MediaProbes, RefineTheSniffedContainer) {
  struct {
    const char* label;
    Bytes data;
    const char* type;
  } cases[] = {
      {"apng", png_with({png_chunk("acTL", 8), png_chunk("IDAT", 20)}), "image/apng"},
      {"png", png_with({png_chunk("IDAT", 20)}), "image/png"},
      {"opus", ogg_packet(padded("OpusHead\x01\x02", 19)), "audio/opus"},
      {"theora", ogg_packet(padded("\x80theora", 42)), "video/ogg"},
  };
  for (const auto& c : cases) {
    const SniffResult r = test::sniff(c.data);
    EXPECT_EQ(test::type_name(r.type), c.type) << c.label;
    EXPECT_EQ(r.confidence, kConfidenceDefinite) << c.label;
  }
}

TEST(MediaProbesCorpus, WholeFilesSniffAsExpected) {
  TARVOK_REQUIRE_CORPUS();
  const TypeId families[] = {types::video_x_matroska, types::application_ogg, types::image_png};
  int rows = 0;
  for (const test::TruthRow& row : test::truth_rows()) {
    const TypeId truth = tarvok_type_lookup(row.truth.c_str());
    bool member = false;
    // Rows are chosen by their true type, including subtypes of a family, but judged below by the
    // row's expected answer.
    for (TypeId family : families) member = member || tarvok_type_is(truth, family);
    if (!member) continue;
    ++rows;
    const Bytes file = test::read_file(test::corpus_dir() + "/" + row.file);
    // An empty read ends the whole test here instead of sniffing no bytes.
    ASSERT_FALSE(file.empty()) << row.file;
    EXPECT_EQ(test::type_name(test::sniff(file).type), row.expect) << row.file;
  }
  // Without a minimum, a selection that matched no rows would pass having checked nothing.
  EXPECT_GE(rows, 10);
}

}  // namespace
