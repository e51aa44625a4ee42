// Finishing (registered types, charset and newline for text) and the text row of refinement.
#include <string>

#include "catalogue/type_ids.h"
#include "test_support.h"

namespace {
namespace types = tarvok::types;
using test::Bytes;

// The input should be ASCII: each character becomes its own byte followed by a zero high byte,
// after the FF FE mark, so "a" gives FF FE 61 00.
Bytes utf16le(const std::string& ascii) {
  Bytes out = {0xFF, 0xFE};
  for (char c : ascii) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

class Finish : public ::testing::Test {
 protected:
  // Registered types live in a global table. Without clearing it, a type added by one test would
  // change the answers of the tests that run after it.
  void TearDown() override { std::memset(tarvok_reg, 0, sizeof tarvok_reg); }
};

TEST_F(Finish, Utf16WithByteOrderMarkGetsCharsetAndNewline) {
  SniffResult r = test::sniff(utf16le("line one\r\nline two\r\n"));
  EXPECT_EQ(test::type_name(r.type), "text/plain");
  EXPECT_EQ(r.charset, kCharsetUtf16Le);
  EXPECT_EQ(r.newline, kNewlineCrlf);
}

TEST_F(Finish, BinaryBytesAfterTheHeaderStopDetection) {
  Bytes b(2000, 'a');
  b[10] = '\n';
  // The zero byte is the last of 2000. The type stays text/plain, but charset and newline are both
  // given up, although a line feed stands at offset 10.
  b[1999] = 0x00;
  SniffResult r = test::sniff(b);
  EXPECT_EQ(test::type_name(r.type), "text/plain");
  EXPECT_EQ(r.charset, kCharsetUnknown);
  EXPECT_EQ(r.newline, kNewlineUnknown);
  // A UTF-8 byte order mark does not let binary bytes through.
  Bytes bom = test::concat({{0xEF, 0xBB, 0xBF}, test::bytes("a\n"), {0x01}});
  EXPECT_EQ(test::sniff(bom).charset, kCharsetUnknown);
}

TEST_F(Finish, SuppliedTypesThatStand) {
  // The supplied type must stand in each row, even where the bytes contradict it, as with
  // image/png over plain text. What varies is the charset: read from a declaration, judged from
  // the bytes, or left unknown. An uncatalogued text/ type still gets one, while the uncatalogued
  // application/ type does not.
  struct {
    const char* supplied;
    std::string data;
    int32_t charset;
    const char* name;
  } cases[] = {
      {"application/json", "{\"a\":1}\n", kCharsetUtf8, ""},
      {"image/png", "not a png\n", kCharsetUnknown, ""},
      {"image/svg+xml", "<?xml version='1.0' encoding='latin1'?><svg/>", kCharsetNamed, "latin1"},
      {"text/html", "<meta charset=koi8-r>", kCharsetNamed, "koi8-r"},
      {"text/x-not-catalogued", "caf\xE9\n", kCharsetIso88591, ""},
      {"application/x-not-catalogued", "\xFF\xFEh\0i\0", kCharsetUnknown, ""},
  };
  for (const auto& c : cases) {
    SniffResult r = test::sniff(test::bytes(c.data), 0, c.supplied);
    EXPECT_EQ(r.type, tarvok::kSuppliedStands) << c.supplied;
    EXPECT_EQ(r.charset, c.charset) << c.supplied;
    if (c.charset == kCharsetNamed) {
      EXPECT_STREQ(r.charset_name, c.name) << c.supplied;
    }
    // A newline kind is expected only if the data holds a line feed and a charset was found. The
    // image/png row has a line feed but no charset, so its newline stays unknown.
    EXPECT_EQ(r.newline != kNewlineUnknown,
              c.data.find('\n') != std::string::npos && c.charset != kCharsetUnknown)
        << c.supplied;
  }
}

TEST_F(Finish, HtmlInTheStandardContextIgnoresRegisteredTypes) {
  TypeId mine = tarvok_reg_add("text/x-mine", types::text_html, 1, 0, nullptr, nullptr, 0);
  // The later comparison with this id means nothing unless the registration gave a valid one, so
  // the test stops here otherwise.
  ASSERT_GE(mine, 0);
  Bytes html = test::bytes("<html><meta charset=\"KOI8-R\"><p>\xC1\n");
  // Context 1 answers with the built-in type and context 0 with the registered one for the same
  // bytes. In both, the declared KOI8-R comes back in lower case.
  SniffResult standard = test::sniff(html, 1);
  EXPECT_EQ(standard.type, types::text_html);
  EXPECT_STREQ(standard.charset_name, "koi8-r");
  SniffResult extended = test::sniff(html, 0);
  EXPECT_EQ(extended.type, mine);
  // The registered type is a kind of text/html, so the meta prescan still runs.
  EXPECT_STREQ(extended.charset_name, "koi8-r");
  EXPECT_EQ(extended.newline, kNewlineLf);
}

// The quick answer of the declared-type check: the signature steps alone leave text bare.
TEST_F(Finish, SignaturePlanLeavesSniffedAnswersBare) {
  SniffResult r;
  // These bytes are plain ASCII with a line feed, so a full sniff has something to report; the
  // signature steps must leave both text fields unknown.
  const Bytes text = test::bytes("hello\n");
  const SniffOptions plain = test::options_for(0);
  tarvok_sniff_signatures(text.data(), text.size(), &plain, &r);
  EXPECT_EQ(r.type, types::text_plain);
  EXPECT_EQ(r.charset, kCharsetUnknown);
  EXPECT_EQ(r.newline, kNewlineUnknown);
  const Bytes csv = test::bytes("a,b\r\n");
  const SniffOptions supplied = test::options_for(0, "text/csv");
  // The result is reused from the call above, so this call has to overwrite the type. The CRLF in
  // the data must go unreported for a supplied type too.
  tarvok_sniff_signatures(csv.data(), csv.size(), &supplied, &r);
  EXPECT_EQ(r.type, tarvok::kSuppliedStands);
  EXPECT_EQ(r.newline, kNewlineUnknown);
}

TEST_F(Finish, SingleByteFallbackLowersADefiniteAnswer) {
  // The closing 0xE9 would open a three-byte UTF-8 sequence, but nothing follows it. The text is
  // therefore not UTF-8, and the charset falls back to ISO-8859-1.
  SniffResult r =
      test::sniff(test::bytes("<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg'>\xE9"));
  EXPECT_EQ(test::type_name(r.type), "image/svg+xml");
  EXPECT_EQ(r.charset, kCharsetIso88591);
  EXPECT_EQ(r.confidence, kConfidenceProbable);
}

TEST(Refine, TextClassifierAnswers) {
  struct {
    std::string data;
    const char* type;
    int32_t confidence;
    const char* interpreter;
  } cases[] = {
      // Found by the web rules as application/xml, definite; named by its root, probable.
      {"<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml",
       kConfidenceProbable, ""},
      {"<?xml version='1.0'?><unknown/>", "application/xml", kConfidenceDefinite, ""},
      {"{\"a\": [1, 2]}\n", "application/json", kConfidenceProbable, ""},
      {"#!/usr/bin/ruby\nputs 1\n", "text/plain", kConfidenceProbable, "ruby"},
      {"#!/bin/sh\necho\n", "application/x-sh", kConfidenceProbable, "sh"},
  };
  // The interpreter is checked apart from the type: the ruby script stays text/plain yet still
  // reports "ruby", while the sh script has a type of its own. Rows without a script line expect
  // an empty name.
  for (const auto& c : cases) {
    SniffResult r = test::sniff(test::bytes(c.data));
    EXPECT_EQ(test::type_name(r.type), c.type) << c.data;
    EXPECT_EQ(r.confidence, c.confidence) << c.data;
    EXPECT_STREQ(r.interpreter, c.interpreter) << c.data;
  }
  // Only context 0 refines.
  EXPECT_EQ(test::type_name(test::sniff(test::bytes("#!/bin/sh\n"), 1).type), "text/plain");
  // A cut JSON text counts when the caller says the bytes are a prefix.
  SniffOptions o = test::options_for(0);
  o.partial = 1;
  EXPECT_EQ(test::type_name(test::sniff(test::bytes("[1, 2"), o).type), "application/json");
  // Without the flag the missing bracket is final, so the same bytes are only plain text.
  EXPECT_EQ(test::type_name(test::sniff(test::bytes("[1, 2")).type), "text/plain");
}
}  // namespace
