// Every file of the shared corpus, sniffed whole as bytes in the extended browsing context with
// no supplied type, gives the answer truth.tsv expects, with charset, newline, interpreter and
// encryption.
#include "catalogue/type_ids.h"
#include "test_support.h"

namespace {
const char* charset_label(const SniffResult& r) {
  static const char* const kNames[] = {"", "UTF-8", "UTF-16BE", "UTF-16LE", "windows-1252",
                                       "ISO-8859-1"};
  if (r.charset == kCharsetNamed) return r.charset_name;
  return r.charset >= 0 && r.charset <= 5 ? kNames[r.charset] : "?";
}

const char* newline_label(int32_t n) {
  static const char* const kNames[] = {"", "lf", "crlf", "cr", "mixed"};
  return n >= 0 && n <= 4 ? kNames[n] : "?";
}

std::string encrypted_label(int32_t e) { return e < 0 ? "NA" : (e ? "TRUE" : "FALSE"); }
}  // namespace

TEST(Corpus, WholeFileSniffMatchesTruth) {
  TARVOK_REQUIRE_CORPUS();
  std::vector<test::TruthRow> rows = test::truth_rows();
  ASSERT_GT(rows.size(), 150u);
  int passed = 0;
  for (const test::TruthRow& row : rows) {
    test::Bytes data = test::read_file(test::corpus_dir() + "/" + row.file);
    SniffResult r = test::sniff(data, 0);
    bool ok = true;
    auto check = [&](const std::string& got, const std::string& want, const char* what) {
      EXPECT_EQ(got, want) << row.file << ": " << what;
      ok = ok && got == want;
    };
    check(test::type_name(r.type), row.expect, "type");
    check(charset_label(r), row.charset, "charset");
    check(newline_label(r.newline), row.newline, "newline");
    check(r.interpreter, row.interpreter, "interpreter");
    // The encryption column is empty where no ZIP or PDF finding applies; a PDF's comes from
    // the completeness check of the file reader, not from the sniff.
    bool is_pdf = row.expect == "application/pdf";
    if (!row.encrypted.empty() && !is_pdf) check(encrypted_label(r.encrypted), row.encrypted, "encrypted");
    passed += ok;
  }
  std::cout << "[ corpus ] " << passed << " of " << rows.size() << " files match\n";
}
