// The media type parser and serialiser: decoding, the parsing steps, quoting, and hostile input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media_type_support.h"

namespace {

std::vector<uint32_t> decode(const std::string& bytes) {
  std::vector<uint32_t> out(bytes.size() + 1);
  out.resize(tarvok::decode_utf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 out.data()));
  return out;
}

TEST(MediaTypeDecode, FollowsTheWebUtf8DecoderButKeepsAByteOrderMark) {
  const uint32_t R = 0xFFFD;
  struct Case {
    const char* bytes;
    std::vector<uint32_t> code_points;
  } cases[] = {
      {"a\x7F", {'a', 0x7F}},
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xEF\xBB\xBF" "a", {0xFEFF, 'a'}},          // the byte order mark stays
      {"\x80\xC1\xF5\xFF", {R, R, R, R}},           // bytes that start nothing
      {"\xC3", {R}},                                // input ends inside a sequence
      {"\xE2\x82", {R}},                            // one replacement for the whole stub
      {"\xC3" "a", {R, 'a'}},                       // the offending byte starts afresh
      {"\xE0\x80\x80", {R, R, R}},                  // overlong: E0 needs A0..BF next
      {"\xED\xA0\x80", {R, R, R}},                  // surrogate: ED needs 80..9F next
      {"\xF0\x80\x80\x80", {R, R, R, R}},           // overlong: F0 needs 90..BF next
      {"\xF4\x90\x80\x80", {R, R, R, R}},           // above U+10FFFF
      {"\xE2\x82" "a\xE2\x82\xAC", {R, 'a', 0x20AC}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.code_points) << testing::PrintToString(std::string(c.bytes));
  }
}

// Parse, then serialise; "" stands for failure.
std::string round_trip(const std::string& input) {
  test::ParsedType p = test::parse_type(input);
  return p.ok ? test::serialize_type(p) : "";
}

TEST(MediaTypeParse, StepsOfTheAlgorithm) {
  struct Case {
    std::string input;
    std::string expected;  // "" when parsing fails
  } cases[] = {
      {"Text/HTML; Charset=\"utf-8\"", "text/html;charset=utf-8"},
      {" text/plain ;charset=utf-8 ", "text/plain;charset=utf-8"},
      {"\r\n\ttext/plain\t", "text/plain"},
      {"text/plain;charset=\"a\\\"b\"", "text/plain;charset=\"a\\\"b\""},
      {"text/plain;a=1;A=2", "text/plain;a=1"},
      {"text/plain;a=;b=2", "text/plain;b=2"},
      {"text/plain;a=\"\"", "text/plain;a=\"\""},
      {"text/plain;a=\"", "text/plain;a=\"\""},
      {"text/plain;=x", "text/plain"},
      {"text/plain;a;b=1", "text/plain;b=1"},
      {"text/plain;a", "text/plain"},
      {"text/plain;a=", "text/plain"},
      {"text/plain;;; ;b=1;", "text/plain;b=1"},
      {"text/plain;a=\"unterminated", "text/plain;a=unterminated"},
      {"text/plain;a=\"x\" junk;b=2", "text/plain;a=x;b=2"},
      {"text/plain;a=\"x\\", "text/plain;a=\"x\\\\\""},     // a final backslash is kept
      {"text/plain;a=\"x\\y\"", "text/plain;a=xy"},         // other escapes drop the backslash
      {"text/plain;a=b c ", "text/plain;a=\"b c\""},
      {"text/plain;a=b\t", "text/plain;a=b"},
      {"text/plain;a b=1;c=2", "text/plain;c=2"},           // a name with a space is dropped
      {"text/plain;a=\"1\";a=2", "text/plain;a=1"},         // the quoted first still wins
      {"text/plain;a=\xE2\x82\xAC;A=2", "text/plain;a=2"},  // a dropped first does not count
      {"text/plain;a=\xC3\xA9", "text/plain;a=\"\xC3\xA9\""},
      {"text/plain;a=\xE2\x82\xAC;b=1", "text/plain;b=1"},
      {"text/plain;a=\"\xE2\x82\xAC\";b=1", "text/plain;b=1"},
      {"text/plain;a=\x01;b=1", "text/plain;b=1"},
      {"text/plain;a=x\ty", "text/plain;a=\"x\ty\""},
      {"text/plain;a=\xC3", "text/plain"},                  // invalid UTF-8 in a value
      {"text/plain;\xC3\xA9=1", "text/plain"},              // a name must be token code points
      {"text/plain;A=B", "text/plain;a=B"},                 // values keep their case
      {"text", ""},
      {"/plain", ""},
      {"text/", ""},
      {"text/ ;a=1", ""},
      {"te xt/plain", ""},
      {"text/pla in", ""},
      {"text/plain/x", ""},
      {"", ""},
      {" \t\r\n", ""},
      {"\xC3/plain", ""},
      {"text/pl\xC3" "ain", ""},
      {"\xEF\xBB\xBFtext/plain", ""},                      // the kept byte order mark is no token
      {"\x0Btext/plain", ""},                              // vertical tab is no HTTP whitespace
      {std::string("text/plain\0", 11), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(round_trip(c.input), c.expected) << testing::PrintToString(c.input);
  }
}

TEST(MediaTypeParse, RecordHoldsLowerCaseNamesAndRawValues) {
  test::ParsedType p = test::parse_type("TEXT/Plain;Charset=\"a\\\"b\";X=\xC3\xA9");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.type, "text");
  EXPECT_EQ(p.subtype, "plain");
  ASSERT_EQ(p.parameters.size(), 2u);
  EXPECT_EQ(p.parameters[0], std::make_pair(std::string("charset"), std::string("a\"b")));
  EXPECT_EQ(p.parameters[1], std::make_pair(std::string("x"), std::string("\xC3\xA9")));
}

TEST(MediaTypeParse, LatinOneCodePointsReachTheRecordAsUtf8) {
  // Bytes read one code point each (as header bytes are) come out as two-byte UTF-8.
  const std::string bytes = "a/b;x=\xE9\xFF";
  std::vector<uint32_t> cps(bytes.size() + 1);
  const uint64_t n = tarvok::decode_isomorphic(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size(), cps.data());
  std::vector<uint64_t> scratch(tarvok::mime_parse_scratch_words(n));
  tarvok::MimeRecord record;
  ASSERT_TRUE(tarvok::parse_mime_type(cps.data(), n, scratch.data(), &record));
  ASSERT_EQ(record.parameter_count, 1u);
  EXPECT_EQ(test::text_string(record.parameters[0].value), "\xC3\xA9\xC3\xBF");
}

TEST(MediaTypeSerialize, QuotesValuesThatAreNotTokens) {
  struct Case {
    std::string value, written;
  } cases[] = {
      {"abc", "abc"},
      {"!#$%&'*+-.^_`|~09AZaz", "!#$%&'*+-.^_`|~09AZaz"},
      {"a b", "\"a b\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"a;b=c", "\"a;b=c\""},
  };
  for (const Case& c : cases) {
    test::ParsedType p;
    p.type = "Text";  // written as given: nothing is lower-cased or checked
    p.subtype = "x y";
    p.parameters = {{"N", c.value}};
    EXPECT_EQ(test::serialize_type(p), "Text/x y;N=" + c.written) << c.value;
  }
}

TEST(MediaTypeSerialize, WritesTypeAloneAndParametersInOrder) {
  test::ParsedType p;
  p.type = "a";
  p.subtype = "b";
  EXPECT_EQ(test::serialize_type(p), "a/b");
  p.parameters = {{"z", "1"}, {"a", "2"}};
  EXPECT_EQ(test::serialize_type(p), "a/b;z=1;a=2");
}

// The parser's counted work (code points read plus name index nodes passed) on a UTF-8 string.
uint64_t parse_steps(const std::string& utf8, test::ParsedType* out) {
  std::vector<uint32_t> cps(utf8.size() + 1);
  const uint64_t n =
      tarvok::decode_utf8(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), cps.data());
  std::vector<uint64_t> scratch(tarvok::mime_parse_scratch_words(n));
  tarvok::MimeRecord record;
  uint64_t steps = 0;
  out->ok = tarvok::parse_mime_type(cps.data(), n, scratch.data(), &record, &steps);
  out->parameters.clear();
  for (uint64_t i = 0; out->ok && i < record.parameter_count; i++) {
    out->parameters.emplace_back(test::text_string(record.parameters[i].name),
                                 test::text_string(record.parameters[i].value));
  }
  return steps;
}

// `s` followed by copies of `unit` until it holds at least `size` bytes.
std::string repeated(std::string s, const std::string& unit, size_t size) {
  while (s.size() < size) s += unit;
  return s;
}

// Hostile text in several shapes, at 128 KiB and at 1 MiB: eight times the input may cost about
// eight times the work (a quadratic step would cost 64 times), and never more than a small
// constant per code point (a name index step per token character at most, and a few reads).
TEST(MediaTypeParse, HostileInputTakesLinearWork) {
  constexpr size_t kSmall = 1 << 17;
  constexpr double kMostGrowth = 12.0;    // for eight times the input
  constexpr uint64_t kMostPerByte = 100;  // steps per input byte
  struct Case {
    const char* label;
    std::string (*make)(size_t);
    size_t parameters;  // 0: not checked
  };
  const Case cases[] = {
      {"long value", [](size_t n) { return "text/plain;a=" + std::string(n, 'v'); }, 1},
      {"long quoted value",
       [](size_t n) { return "text/plain;a=\"" + std::string(n, 'v') + "\""; }, 1},
      {"long subtype", [](size_t n) { return "text/" + std::string(n, 's'); }, 0},
      {"whitespace",
       [](size_t n) { return std::string(n, ' ') + "a/b" + std::string(n, '\t'); }, 0},
      {"whitespace before the end",
       [](size_t n) { return "a/b;a=b" + std::string(n, ' ') + ";"; }, 1},
      {"semicolons", [](size_t n) { return "a/b" + std::string(n, ';'); }, 0},
      {"invalid UTF-8", [](size_t n) { return "a/b;a=" + std::string(n, '\xFF'); }, 0},
      {"distinct names",
       [](size_t n) {
         std::string s = "text/plain";
         for (int i = 0; s.size() < n; i++) s += ";p" + std::to_string(i) + "=v";
         return s;
       },
       0},
      {"one name repeated", [](size_t n) { return repeated("text/plain", ";a=1", n); }, 1},
      {"names with a long shared prefix",
       [](size_t n) {
         std::string s = "text/plain";
         const std::string prefix(200, 'n');
         for (int i = 0; s.size() < n; i++) s += ";" + prefix + std::to_string(i) + "=v";
         return s;
       },
       0},
      {"escapes", [](size_t n) { return repeated("text/plain;a=\"", "\\\"", n); }, 1},
      {"control characters",
       [](size_t n) { return repeated("text/plain", ";a=\x01\x02;b=\x7F", n); }, 0},
  };
  for (const Case& c : cases) {
    test::ParsedType small, large;
    const std::string large_input = c.make(8 * kSmall);
    const uint64_t small_steps = parse_steps(c.make(kSmall), &small);
    const uint64_t large_steps = parse_steps(large_input, &large);
    ASSERT_TRUE(small.ok && large.ok) << c.label;
    ASSERT_GT(small_steps, 0u) << c.label;
    const double growth = static_cast<double>(large_steps) / static_cast<double>(small_steps);
    EXPECT_LT(growth, kMostGrowth) << c.label << ": " << small_steps << " -> " << large_steps;
    EXPECT_LE(large_steps, kMostPerByte * large_input.size()) << c.label;
    if (c.parameters != 0) {
      EXPECT_EQ(large.parameters.size(), c.parameters) << c.label;
    }
  }
}

TEST(MediaTypeParse, EveryDistinctParameterOfAHugeListIsKept) {
  std::string input = "a/b";
  constexpr int kCount = 100000;
  for (int i = 0; i < kCount; i++) input += ";p" + std::to_string(i) + "=" + std::to_string(i);
  input += ";p0=again;P99999=again";
  test::ParsedType p = test::parse_type(input);
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.parameters.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(p.parameters[0].second, "0");
  EXPECT_EQ(p.parameters[kCount - 1].first, "p99999");
  EXPECT_EQ(p.parameters[kCount - 1].second, "99999");
}

// Inputs that fill the scratch to its bound: the most parameters per code point, and the most
// text bytes per code point.
TEST(MediaTypeParse, DensestInputsStayInsideTheScratch) {
  std::string dense = "a/b";
  const std::string names = "abcdefghijklmnopqrstuvwxyz0123456789!#$%&'*+-.^_`|~";
  for (char c : names) dense += std::string(";") + c + "=1";
  dense += ";x=\"";  // the shortest quoted parameter, a repeated name here
  test::ParsedType p = test::parse_type(dense);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.parameters.size(), names.size());

  const std::string bytes = "a/b;x=" + std::string(4096, '\xE9');
  std::vector<uint32_t> cps(bytes.size() + 1);
  const uint64_t n = tarvok::decode_isomorphic(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size(), cps.data());
  std::vector<uint64_t> scratch(tarvok::mime_parse_scratch_words(n));
  tarvok::MimeRecord record;
  ASSERT_TRUE(tarvok::parse_mime_type(cps.data(), n, scratch.data(), &record));
  ASSERT_EQ(record.parameter_count, 1u);
  EXPECT_EQ(record.parameters[0].value.length, 8192u);
}

}  // namespace
