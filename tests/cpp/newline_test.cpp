#include <string>

#include "test_support.h"

namespace {
int32_t style(const std::string& s) {
  test::Bytes b = test::bytes(s);
  return tarvok_newline_style(b.data(), b.size());
}

// ASCII text as UTF-16 with a byte order mark.
std::string utf16(const std::string& ascii, bool big_endian) {
  std::string out = big_endian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
  for (char c : ascii) {
    if (big_endian) out += '\0';
    out += c;
    if (!big_endian) out += '\0';
  }
  return out;
}

TEST(Newline, ClassifiesByteText) {
  struct {
    const char* text;
    int32_t expect;
  } cases[] = {
      {"", kNewlineUnknown},        {"no breaks", kNewlineUnknown}, {"a\nb", kNewlineLf},
      {"a\r\nb\r\n", kNewlineCrlf}, {"a\rb", kNewlineCr},           {"a\nb\r\n", kNewlineMixed},
      {"a\r", kNewlineUnknown},     {"a\nb\r", kNewlineLf},         {"\n\rx", kNewlineMixed},
      {"\r\r\n", kNewlineMixed},    {"\r\n\r\n\n", kNewlineMixed},
  };
  for (const auto& c : cases) EXPECT_EQ(style(c.text), c.expect) << '"' << c.text << '"';
}

TEST(Newline, ReadsUtf16ByCodeUnits) {
  for (bool be : {true, false}) {
    EXPECT_EQ(style(utf16("a\r\nb\r\n", be)), kNewlineCrlf) << be;
    EXPECT_EQ(style(utf16("a\nb\n", be)), kNewlineLf) << be;
    EXPECT_EQ(style(utf16("a\rb", be)), kNewlineCr) << be;
    EXPECT_EQ(style(utf16("a\nb\r\n", be)), kNewlineMixed) << be;
    EXPECT_EQ(style(utf16("a\r", be)), kNewlineUnknown) << be;
    EXPECT_EQ(style(utf16("ab", be)), kNewlineUnknown) << be;
  }
  // A code unit that merely contains the byte 0D is no CR: U+0D0A, U+0A0D.
  EXPECT_EQ(style(std::string("\xFE\xFF\x0D\x0A\x0A\x0D", 6)), kNewlineUnknown);
  // An odd trailing byte is not half a line break.
  EXPECT_EQ(style(std::string("\xFF\xFE\x0A\x00\x0D", 5)), kNewlineLf);
  EXPECT_EQ(style("\xFF\xFE"), kNewlineUnknown);
}
}  // namespace
