// Every text row of the shared corpus, sniffed whole in context 0: type, charset, newline and
// interpreter as truth.tsv gives them.
#include "catalogue/type_ids.h"
#include "test_support.h"

namespace {
std::string charset_label(const SniffResult& r) {
  static const char* const kNames[] = {"", "UTF-8", "UTF-16BE", "UTF-16LE", "windows-1252",
                                       "ISO-8859-1"};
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
}  // namespace
