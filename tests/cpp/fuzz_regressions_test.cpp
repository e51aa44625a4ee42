// Faults the fuzz targets found, each as the smallest input that showed it. The inputs also stay
// in fuzz/regressions/<target>/, where every fuzz run replays them.
#include <cstring>
#include <string>

#include "test_support.h"

namespace {
SniffResult charset_of(const test::Bytes& text, int is_xml, int is_html) {
  SniffResult r;
  std::memset(&r, 0, sizeof r);
  tarvok_charset(text.data(), text.size(), 0, is_xml, is_html, &r);
  return r;
}
}  // namespace

TEST(FuzzRegressions, DeclaredCharsetHoldingANulByteIsNoName) {
  // A label with a NUL byte was stored whole: the name then read as "" (or as a cut name ending
  // in whitespace) while the charset said a name was there.
  struct Case {
    test::Bytes text;
    int is_xml, is_html;
  } cases[] = {
      {test::lit("<meta charset=\"\0\""), 0, 1},
      {test::lit("<meta charset=\"u\xff\xff\t\0tf-8\">"), 0, 1},
      {test::lit("<meta http-equiv=\"content-type\" content=\"text/html; charset=a\0b\">"), 0, 1},
      {test::lit("<?xml version=\"1.0\" encoding=\"\0\"?><a/>"), 1, 0},
      {test::lit("<?xml version=\"1.0\" encoding=\"utf-8\0 \"?><a/>"), 1, 0},
  };
  for (const Case& c : cases) {
    const SniffResult r = charset_of(c.text, c.is_xml, c.is_html);
    const std::string shown(reinterpret_cast<const char*>(c.text.data()), c.text.size());
    EXPECT_NE(r.charset, kCharsetNamed) << shown << " named " << r.charset_name;
  }
  // The same declarations without the NUL byte still name their charset.
  EXPECT_STREQ(charset_of(test::bytes("<meta charset=\"koi8-r\">"), 0, 1).charset_name, "koi8-r");
  EXPECT_STREQ(charset_of(test::bytes("<?xml version=\"1.0\" encoding=\"latin2\"?><a/>"), 1, 0)
                   .charset_name,
               "latin2");
}

TEST(FuzzRegressions, BinaryReadersCompareWithinTheBytes) {
  // A Type 1 check compared 17 bytes once 16 were there: a head of exactly 16 bytes was read one
  // byte past its end. Each case is its own allocation of exactly that length.
  const char* heads[] = {
      "%!PS-AdobeFont-1",                                         // text, the Type 1 mark cut
      "\x80\x01\x10\x00\x00\x00%!PS-Adob",                        // a segment header, cut
      "\x00\x40\x00\x01\x7f\x00\x6e\xf8\xa2\xbe\x5d\x56\xae\xf4\xee\xf8",  // binary
  };
  for (const char* h : heads) {
    const test::Bytes head(h, h + 16);
    for (int extra = 0; extra <= 1; extra++) {
      SniffOptions o = tarvok::default_options();
      o.extra = extra;
      SniffResult r;
      tarvok_sniff(head.data(), head.size(), &o, &r);
      EXPECT_NE(r.type, tarvok_type_lookup("application/x-font-type1"));
    }
  }
}
