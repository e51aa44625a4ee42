// The ISO base media file probe: brands, their precedence, the bounds of the brand list, and
// the corpus.
#include "catalogue/type_ids.h"
#include "test_support.h"

namespace types = tarvok::types;
using test::Bytes;

namespace {

// Most significant byte first, as box sizes are stored: 0x200 becomes 00 00 02 00.
Bytes be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// An "ftyp" box; `size`, when not negative, overrides the box size written.
Bytes ftyp(const std::string& major, std::vector<std::string> compatible = {}, int64_t size = -1) {
  // The layout is size at offset 0, "ftyp" at 4, major brand at 8, a version number at 12 and
  // compatible brands from 16 on, four bytes each. Brands must be given with their padding spaces,
  // as in "M4A ", or the later ones shift.
  Bytes body = test::concat({test::bytes("ftyp"), test::bytes(major), be32(0x200)});
  for (const std::string& brand : compatible) body = test::concat({body, test::bytes(brand)});
  // The size field counts itself, hence the 4: a box with only a major brand has a 12-byte body
  // and says 16. An override changes the number alone and never the bytes, so a box can claim more
  // or less than it holds. Negative means no override because 0 is itself a size under test.
  const uint32_t written = size >= 0 ? static_cast<uint32_t>(size) : body.size() + 4;
  return test::concat({be32(written), body});
}

// The box proper is 8 bytes; the four zeros behind it bring the input to 12, the shortest length
// at which the probe answers.
Bytes atom(const std::string& type) { return test::concat({be32(8), test::bytes(type), be32(0)}); }

// `n` must not exceed the size of `b`, as the end iterator is not checked.
Bytes prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

// One input and the type the probe should name, with -1 for an input it does not recognise.
struct BmffCase {
  const char* label;
  Bytes data;
  TypeId type;
};

// Taken together, the rows describe one order of precedence. Brands are read from the major one
// onwards and the first known one names the format, so mif1 before avif is HEIF. A generic MP4
// brand is weaker: a specific brand further on replaces it (isom, then "M4A ", is audio/mp4), but
// a structure brand such as mif1 does not (dash, then mif1, stays video/mp4).
TEST(BmffProbe, NamesTheFormatByItsBrands) {
  // The bounds rows turn on where a compatible brand ends. With mp42 at offset 16 and "M4A " at
  // 20, an input of 23 bytes lacks the last byte of the second brand and stays video/mp4. With 24
  // bytes it is whole and gives audio/mp4, even though the box claims 64.
  const BmffCase cases[] = {
      {"11 bytes", prefix(ftyp("isom"), 11), -1},
      {"12 bytes", prefix(ftyp("isom"), 12), types::video_mp4},
      {"generic brands only", ftyp("isom", {"isom", "iso2", "avc1", "mp41"}), types::video_mp4},
      {"specific brand after generic ones", ftyp("isom", {"isom", "iso2", "avc1", "M4A "}),
       types::audio_mp4},
      {"major structure brand before compatible ones", ftyp("mif1", {"avif"}), types::image_heif},
      {"major sequence structure brand", ftyp("msf1", {"hevc"}), types::image_heif_sequence},
      {"avif", ftyp("avif", {"mif1", "miaf"}), types::image_avif},
      {"avis", ftyp("avis"), types::image_avif},
      {"heic with mif1", ftyp("heic", {"mif1"}), types::image_heic},
      {"heix", ftyp("heix"), types::image_heic},
      {"hevc", ftyp("hevc"), types::image_heic_sequence},
      {"canon raw", ftyp("crx ", {"isom"}), types::image_x_canon_cr3},
      {"m4v with any fourth byte", ftyp("M4VP"), types::video_x_m4v},
      {"m4a", ftyp("M4A "), types::audio_mp4},
      {"audio book", ftyp("M4B "), types::audio_mp4},
      {"flash audio", ftyp("F4A "), types::audio_mp4},
      {"quicktime brand", ftyp("qt  "), types::video_quicktime},
      {"3gpp", ftyp("3gp6", {"isom"}), types::video_3gpp},
      {"3gpp extended", ftyp("3ge7"), types::video_3gpp},
      {"3gpp2", ftyp("3g2a"), types::video_3gpp2},
      {"3gpp as a compatible brand", ftyp("abcd", {"mp42", "3gs7"}), types::video_3gpp},
      {"flash video", ftyp("f4v "), types::video_mp4},
      {"flash video upper case", ftyp("F4V "), types::video_mp4},
      {"brands are case-sensitive", ftyp("F4v ", {"Isom", "M4a "}), -1},
      {"iso prefix", ftyp("iso9"), types::video_mp4},
      {"unknown major, generic compatible", ftyp("abcd", {"xyzw", "mp42"}), types::video_mp4},
      {"compatible structure brand before generic", ftyp("abcd", {"msf1", "mp42"}),
       types::image_heif_sequence},
      {"compatible generic brand before structure", ftyp("abcd", {"dash", "mif1"}),
       types::video_mp4},
      {"no known brand", ftyp("abcd", {"efgh"}), -1},
      // The box size bounds the brand list; so does the end of the input.
      {"box of 16 bytes has no compatible brands", ftyp("isom", {"M4A "}, 16), types::video_mp4},
      {"box of 19 bytes has no compatible brands", ftyp("abcd", {"M4A "}, 19), -1},
      {"box of 20 bytes has one", ftyp("isom", {"M4A "}, 20), types::audio_mp4},
      {"brand cut off by the input", prefix(ftyp("isom", {"mp42", "M4A "}), 23), types::video_mp4},
      {"brand list up to the input's end", prefix(ftyp("abcd", {"mp42", "M4A "}, 64), 24),
       types::audio_mp4},
      {"size 0 (to end of file)", ftyp("isom", {}, 0), -1},
      {"size 1 (64-bit size)", ftyp("isom", {}, 1), -1},
      {"size 11", ftyp("isom", {}, 11), -1},
      {"size 12", ftyp("isom", {}, 12), types::video_mp4},
      // Old QuickTime files start with an atom other than "ftyp".
      {"moov", atom("moov"), types::video_quicktime},
      {"mdat", atom("mdat"), types::video_quicktime},
      {"wide", atom("wide"), types::video_quicktime},
      {"free", atom("free"), types::video_quicktime},
      {"skip", atom("skip"), types::video_quicktime},
      {"pnot", atom("pnot"), types::video_quicktime},
      {"other box", atom("uuid"), -1},
      {"ftyp in other case", atom("FTYP"), -1},
  };
  for (const BmffCase& c : cases) {
    // Names are compared instead of ids so that a failure prints readable types; type_name is also
    // given -1 here.
    EXPECT_EQ(test::type_name(tarvok_read_bmff(c.data.data(), c.data.size())),
              test::type_name(c.type))
        << c.label;
  }
}

// Here the whole sniff runs, not the probe alone. The heic row shows the difference: by its major
// brand the probe would say HEIC, but the mp41 brand already makes the sniff MP4, and the probe
// may only narrow that answer, as it does from video/mp4 to audio/mp4.
TEST(BmffProbe, RefinesTheSniffOnlyWithinTheSniffedType) {
  struct {
    const char* label;
    Bytes data;
    const char* type;
  } cases[] = {
      {"mp4 that is audio", ftyp("M4A ", {"M4A ", "mp42", "isom"}), "audio/mp4"},
      {"mp4 with a heic major brand stays mp4", ftyp("heic", {"mp41"}), "video/mp4"},
      {"heic without mp4 brands", ftyp("heic", {"mif1", "heic"}), "image/heic"},
      {"quicktime without ftyp", test::concat({atom("moov"), Bytes(8, 0)}), "video/quicktime"},
      {"11 bytes are not probed", prefix(ftyp("heic"), 11), "application/octet-stream"},
  };
  for (const auto& c : cases) {
    const SniffResult r = test::sniff(c.data);
    EXPECT_EQ(test::type_name(r.type), c.type) << c.label;
  }
}

TEST(BmffCorpus, WholeFilesSniffAsExpected) {
  TARVOK_REQUIRE_CORPUS();
  const TypeId families[] = {
      types::video_mp4,  types::video_quicktime,     types::image_heic, types::image_heic_sequence,
      types::image_heif, types::image_heif_sequence, types::image_avif, types::image_x_canon_cr3};
  int rows = 0;
  for (const test::TruthRow& row : test::truth_rows()) {
    // The truth column only selects the rows; the sniff is compared with the separate `expect`
    // column, so the two may differ for a file.
    const TypeId truth = tarvok_type_lookup(row.truth.c_str());
    bool member = false;
    // A row counts when its true type is one of the families or a kind of one, so subtypes need no
    // entry of their own.
    for (TypeId family : families) member = member || tarvok_type_is(truth, family);
    if (!member) continue;
    ++rows;
    const Bytes file = test::read_file(test::corpus_dir() + "/" + row.file);
    // Stops the test at an unreadable or empty file, which would otherwise show up as a puzzling
    // type mismatch.
    ASSERT_FALSE(file.empty()) << row.file;
    EXPECT_EQ(test::type_name(test::sniff(file).type), row.expect) << row.file;
  }
  // Without a minimum the test would pass when no row was selected at all. It is a total over the
  // families, not one file for each.
  EXPECT_GE(rows, 8);
}

}  // namespace
