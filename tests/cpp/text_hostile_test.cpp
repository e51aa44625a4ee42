// Random inputs made of the bytes the text readers care about, each in a buffer of its own size
// so that the sanitizer catches any read past the end. The answers must stay in their ranges.
#include <random>
#include <string>

#include "catalogue/type_ids.h"
#include "test_support.h"

namespace {
namespace types = tarvok::types;

TEST(TextHostile, RandomSyntaxSoup) {
  static const char kAlphabet[] =
      "<>?!-[]{}\"'\\/=:;, \t\r\n\f#0123456789.eE+-abcdefmtxlnsuvgrA"
      "\x00\xEF\xBB\xBF\xFE\xFF\xC3\xE2\x82\x85\xE9";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  const std::vector<std::string> seeds = {
      "<?xml ",      "<meta ",     "charset=", "encoding=",   "<!--",
      "-->",         "<svg ",      "xmlns=",   "#!",          "/usr/bin/env ",
      "-----BEGIN ", "{\"type\":", "\\u00",    "<!DOCTYPE [", "http-equiv="};
  std::mt19937 rng(20240611);
  for (int round = 0; round < 4000; round++) {
    std::string s;
    size_t len = rng() % 160;
    while (s.size() < len) {
      if (rng() % 6 == 0) {
        s += seeds[rng() % seeds.size()];
      } else {
        s += alphabet[rng() % alphabet.size()];
      }
    }
    test::Bytes b(s.begin(), s.end());
    const uint8_t* data = b.empty() ? nullptr : b.data();
    for (int flags = 0; flags < 8; flags++) {
      SniffResult r;
      std::memset(&r, 0, sizeof r);
      tarvok_charset(data, b.size(), flags & 1, flags & 2, flags & 4, &r);
      ASSERT_GE(r.charset, kCharsetUtf8) << s;
      ASSERT_LE(r.charset, kCharsetNamed) << s;
      // A name is stored as found (it may hold a 00 byte here, never after the binary test of
      // finishing), but always ends inside the field.
      ASSERT_LT(strnlen(r.charset_name, kCharsetNameSize), kCharsetNameSize) << s;
    }
    int32_t nl = tarvok_newline_style(data, b.size());
    ASSERT_TRUE(nl >= kNewlineUnknown && nl <= kNewlineMixed) << s;
    for (TypeId type : {types::text_plain, types::application_xml}) {
      for (int partial = 0; partial < 2; partial++) {
        char interpreter[kInterpreterSize];
        std::memset(interpreter, 0, sizeof interpreter);
        TypeId t = tarvok_read_text(data, b.size(), type, partial, interpreter);
        ASSERT_TRUE(t == -1 || tarvok_type_is(t, types::text_plain)) << s;
        ASSERT_LT(strnlen(interpreter, kInterpreterSize), kInterpreterSize) << s;
      }
    }
  }
}
}  // namespace
