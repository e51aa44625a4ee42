// An accuracy floor on the committed sample of the corpus's test split (tools/corpus/sample/):
// real files from packages the language model never trained on, sniffed with the extra rules
// as users run them. It needs no download, so it runs everywhere.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tarvok.h"

namespace {
// What the sample must keep: the share named exactly, and no text that deserves only
// text/plain given a more specific name.
constexpr int kStrictPercentFloor = 85;
constexpr int kFalseNamesMax = 0;

struct Sample {
  std::string file;
  std::string label;
  bool whole;
};

std::string sample_dir() { return std::string(TARVOK_SOURCE_DIR) + "/tools/corpus/sample/"; }

std::vector<Sample> read_samples() {
  std::ifstream in(sample_dir() + "labels.tsv");
  std::vector<Sample> out;
  std::string line;
  std::getline(in, line);  // header: file, label, class, package, version, path, head
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    if (cols.size() < 7) continue;
    out.push_back({cols[0], cols[1], cols[6] == "whole"});
  }
  return out;
}

std::string sniff_extra(const std::vector<uint8_t>& b, bool whole) {
  SniffOptions o{};
  o.supplied_id = -1;
  o.extra = 1;
  o.partial = whole ? 0 : 1;
  SniffResult r{};
  tarvok_sniff(b.data(), b.size(), &o, &r);
  const char* n = tarvok_type_name(r.type);
  return n ? n : "(none)";
}
}  // namespace

TEST(TextAccuracyFloor, CommittedSampleOfTheTestSplit) {
  const std::vector<Sample> samples = read_samples();
  ASSERT_GE(samples.size(), 30u) << "tools/corpus/sample/labels.tsv";
  int right = 0, false_names = 0;
  std::string misses;
  for (const Sample& s : samples) {
    std::ifstream in(sample_dir() + s.file, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(b.empty()) << s.file;
    const std::string got = sniff_extra(b, s.whole);
    if (got == s.label) {
      right++;
      continue;
    }
    misses += " " + s.file + " (" + s.label + " as " + got + ")";
    if (s.label == "text/plain") false_names++;
  }
  const int n = static_cast<int>(samples.size());
  EXPECT_GE(right * 100, kStrictPercentFloor * n) << right << " of " << n << ";" << misses;
  EXPECT_LE(false_names, kFalseNamesMax) << misses;
}
