// Every text row of the shared corpus, sniffed whole in context 0: type, charset, newline and
// interpreter as truth.tsv gives them.
#include "catalogue/type_ids.h"
#include "test_support.h"

namespace {
std::string charset_label(const SniffResult& r) {
  static const char* const kNames[] = {"",         "UTF-8",        "UTF-16BE",
                                       "UTF-16LE", "windows-1252", "ISO-8859-1"};
  if (r.charset >= 0 && r.charset <= 5) return kNames[r.charset];
  return r.charset == kCharsetNamed ? r.charset_name : "?";
}

std::string newline_label(int32_t n) {
  static const char* const kNames[] = {"", "lf", "crlf", "cr", "mixed"};
  return n >= 0 && n <= 4 ? kNames[n] : "?";
}

TEST(TextCorpus, TextRowsSniffAsTruthSays) {
  TARVOK_REQUIRE_CORPUS();
  int total = 0, passing = 0;
  for (const test::TruthRow& row : test::truth_rows()) {
    TypeId expect = tarvok_type_lookup(row.expect.c_str());
    if (!tarvok_type_is(expect, tarvok::types::text_plain)) continue;
    total++;
    test::Bytes b = test::read_file(test::corpus_dir() + "/" + row.file);
    ASSERT_FALSE(b.empty()) << row.file;
    SniffResult r = test::sniff(b);
    std::string got = test::type_name(r.type) + " " + charset_label(r) + " " +
                      newline_label(r.newline) + " " + r.interpreter;
    std::string want = row.expect + " " + row.charset + " " + row.newline + " " + row.interpreter;
    EXPECT_EQ(got, want) << row.file;
    if (got == want) passing++;
  }
  EXPECT_GT(total, 0);
  std::printf("text corpus rows passing: %d/%d\n", passing, total);
}

// Every prefix, in a buffer of its own size so that the sanitizer sees any read past the end.
// Cut text stays text (from 4 bytes on: the byte order mark patterns are 4 bytes long, so a
// shorter UTF-16 prefix is binary); cut JSON stays JSON when the caller says the bytes are a
// prefix.
TEST(TextCorpus, EveryPrefixOfTextRows) {
  TARVOK_REQUIRE_CORPUS();
  constexpr size_t kMaxPrefix = 1200;
  const TypeId json = tarvok::types::application_json;
  const TypeId ndjson = tarvok::types::application_x_ndjson;
  for (const test::TruthRow& row : test::truth_rows()) {
    TypeId expect = tarvok_type_lookup(row.expect.c_str());
    if (!tarvok_type_is(expect, tarvok::types::text_plain)) continue;
    bool is_json = tarvok_type_is(expect, json) || expect == ndjson;
    test::Bytes whole = test::read_file(test::corpus_dir() + "/" + row.file);
    SniffOptions o = test::options_for(0);
    o.partial = 1;
    for (size_t n = 1; n <= whole.size() && n <= kMaxPrefix; n++) {
      test::Bytes cut(whole.begin(), whole.begin() + n);
      SniffResult r = test::sniff(cut, o);
      if (n < 4) continue;
      ASSERT_TRUE(tarvok_type_is(r.type, tarvok::types::text_plain)) << row.file << " " << n;
      if (is_json) {
        ASSERT_TRUE(tarvok_type_is(r.type, json) || r.type == ndjson) << row.file << " " << n;
      }
    }
  }
}
}  // namespace
