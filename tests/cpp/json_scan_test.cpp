/*
 * Exercises tarvok::json_value on whole and cut-off texts: the result code, where the cursor
 * stops, which key flags it gathers and how it copes with deep nesting. Each check goes through
 * scan, which starts a fresh cursor at position 0 with no flags, so no case affects another.
 */
#include "text/json_scan.h"

#include <string>

#include "test_support.h"

namespace {
using tarvok::JSON_COMPLETE;
using tarvok::JSON_INVALID;
using tarvok::JSON_TRUNCATED;

struct Scan {
  int result;
  uint64_t position;
  uint32_t keys;
};

// The cursor borrows the bytes of s with an explicit length, so a NUL inside the text is scanned
// like any other byte.
Scan scan(const std::string& s) {
  tarvok::JsonCursor c = {reinterpret_cast<const uint8_t*>(s.data()), s.size(), 0, 0};
  int r = tarvok::json_value(&c, 0);
  return {r, c.position, c.key_flags};
}

// Puts inner inside exactly that many arrays: nested(2, "1") is "[[1]]".
std::string nested(int levels, const std::string& inner) {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

TEST(JsonScan, Grammar) {
  // Truncated means more bytes could still complete the value, invalid that none could: "[1." may
  // go on as "[1.5]", while "[1.]" is already wrong.
  struct {
    std::string text;
    int expect;
  } cases[] = {
      {"[]", JSON_COMPLETE},
      {"{}", JSON_COMPLETE},
      {"  [ ] ", JSON_COMPLETE},
      {"[", JSON_TRUNCATED},
      {"{ \t\r\n", JSON_TRUNCATED},
      {"", JSON_TRUNCATED},
      {"[1,2]", JSON_COMPLETE},
      {"[1,2,]", JSON_INVALID},
      {"[,1]", JSON_INVALID},
      {"[1 2]", JSON_INVALID},
      {"[01]", JSON_INVALID},
      {"[-]", JSON_INVALID},
      {"[-", JSON_TRUNCATED},
      {"[1.]", JSON_INVALID},
      {"[1.", JSON_TRUNCATED},
      {"[1e]", JSON_INVALID},
      {"[1e+", JSON_TRUNCATED},
      {"[1e+5]", JSON_COMPLETE},
      {"[-0.5E-3, 0, 10]", JSON_COMPLETE},
      {"[+1]", JSON_INVALID},
      {"[.5]", JSON_INVALID},
      {"[12", JSON_TRUNCATED},
      {"12", JSON_TRUNCATED},  // a number never completes at the end of the bytes
      {"[tr", JSON_TRUNCATED},
      {"[trux]", JSON_INVALID},
      {"[true,false,null]", JSON_COMPLETE},
      {"[True]", JSON_INVALID},
      {"{\"a\" 1}", JSON_INVALID},
      {"{1:2}", JSON_INVALID},
      {"{\"a\":}", JSON_INVALID},
      {"{\"a\":1,}", JSON_INVALID},
      {"{\"a\":1 \"b\":2}", JSON_INVALID},
      {"{\"a\"", JSON_TRUNCATED},
      {"{\"a\":", JSON_TRUNCATED},
      {"[\"a\tb\"]", JSON_INVALID},
      {"[\"a\nb\"]", JSON_INVALID},
      {"[\"\\x\"]", JSON_INVALID},
      {std::string("[\"\\\0\"]", 6), JSON_INVALID},
      {"[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]", JSON_COMPLETE},
      {"[\"\\u00e9\\uD83D\"]", JSON_COMPLETE},
      {"[\"\\u00g9\"]", JSON_INVALID},
      {"[\"\\u00", JSON_TRUNCATED},
      {"[\"\\", JSON_TRUNCATED},
      {"[\"\xFF\xFE\"]", JSON_COMPLETE},  // string bytes are not validated as UTF-8
      {"x", JSON_INVALID},
      {"]", JSON_INVALID},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.text).result, c.expect) << c.text;
}

TEST(JsonScan, PositionIsJustPastTheValue) {
  // Two leading spaces plus nine bytes of object make 11; the space, newline and second value
  // after it stay unread.
  EXPECT_EQ(scan("  {\"a\":[1]}  \n{}").position, 11u);
  EXPECT_EQ(scan("\"ab\" x").position, 4u);
}

TEST(JsonScan, KeyFlagsComeFromTheOutermostObjectOnly) {
  EXPECT_EQ(scan("{\"type\":1,\"features\":[]}").keys, tarvok::KEY_TYPE | tarvok::KEY_FEATURES);
  // The "type" inside geometry must not add KEY_TYPE to the flags.
  EXPECT_EQ(scan("{\"geometry\":{\"type\":1},\"asset\":0,\"log\":0,\"bomFormat\":0}").keys,
            tarvok::KEY_GEOMETRY | tarvok::KEY_ASSET | tarvok::KEY_LOG | tarvok::KEY_BOMFORMAT);
  EXPECT_EQ(scan("{\"x\":{\"type\":1,\"features\":[]}}").keys, 0u);
  // The outermost value is an array here, so the object within it sets nothing.
  EXPECT_EQ(scan("[{\"type\":1}]").keys, 0u);
  // Keys match by their raw bytes, whole and case-sensitive: the escaped spelling of "type" is not
  // decoded first, and "types" is no match.
  EXPECT_EQ(scan("{\"typ\\u0065\":1,\"Type\":2,\"types\":3}").keys, 0u);
}

TEST(JsonScan, DeepContainersAreSkimmed) {
  // The 66th level and below are skimmed, so what lies there is not validated.
  EXPECT_EQ(scan(nested(70, "x")).result, JSON_COMPLETE);
  // Together with the next line this pins the boundary: behind 66 brackets the bad "x" is skipped
  // over, behind 65 it is still parsed and refused.
  EXPECT_EQ(scan(nested(66, "x")).result, JSON_COMPLETE);
  EXPECT_EQ(scan(nested(65, "x")).result, JSON_INVALID);
  EXPECT_EQ(scan(nested(60, "x")).result, JSON_INVALID);
  // Skimming counts brackets of both kinds and steps over strings with escapes.
  EXPECT_EQ(scan(nested(66, "{\"]\\\"]\": 1}")).result, JSON_COMPLETE);
  // The brackets lie in a string that never closes, so they must not count as closing any level.
  EXPECT_EQ(scan(std::string(70, '[') + "\"]]]").result, JSON_TRUNCATED);
  EXPECT_EQ(scan(std::string(70, '[') + "\"\\").result, JSON_TRUNCATED);
}

// One stack frame per level could exhaust the stack at this depth, so finishing at all is part of
// the test.
TEST(JsonScan, HundredThousandLevelsUseNoDeepRecursion) {
  const int levels = 100000;
  std::string deep = nested(levels, "1");
  Scan s = scan(deep);
  EXPECT_EQ(s.result, JSON_COMPLETE);
  EXPECT_EQ(s.position, deep.size());
  // Dropping the last bracket leaves just the outermost array open, which must still be noticed.
  EXPECT_EQ(scan(deep.substr(0, deep.size() - 1)).result, JSON_TRUNCATED);
  // Objects get the same check, as each level also has a key and colon to pass.
  std::string objects;
  for (int i = 0; i < levels; i++) objects += "{\"k\":";
  EXPECT_EQ(scan(objects + "0" + std::string(levels, '}')).result, JSON_COMPLETE);
}
}  // namespace
