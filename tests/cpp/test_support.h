// Shared helpers of the C++ tests: the shared corpus, file reading, and small builders.
#ifndef TARVOK_TESTS_SUPPORT_H
#define TARVOK_TESTS_SUPPORT_H
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tarvok.h"

namespace test {

using Bytes = std::vector<uint8_t>;

inline bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

// The shared test data: $TARVOK_SHARED, else ../shared beside the project.
inline std::string shared_dir() {
  const char* env = std::getenv("TARVOK_SHARED");
  if (env && *env) return env;
  return std::string(TARVOK_SOURCE_DIR) + "/../shared";
}

inline std::string corpus_dir() { return shared_dir() + "/corpus"; }

// Skips the calling test when the corpus is absent, except under CI=true where that fails.
#define TARVOK_REQUIRE_CORPUS()                                                       \
  do {                                                                                \
    if (!test::file_exists(test::corpus_dir() + "/truth.tsv")) {                      \
      const char* ci = std::getenv("CI");                                             \
      if (ci && std::string(ci) == "true") FAIL() << "corpus missing under CI";       \
      GTEST_SKIP() << "corpus not found";                                             \
    }                                                                                 \
  } while (0)

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A string literal's bytes, embedded NULs included (the terminating NUL excluded).
template <size_t N>
inline Bytes lit(const char (&s)[N]) {
  return Bytes(s, s + N - 1);
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct TruthRow {
  std::string file, truth, expect, charset, newline, interpreter, encrypted;
};

// Rows of truth.tsv (the header skipped); missing trailing columns read as empty.
inline std::vector<TruthRow> truth_rows() {
  std::vector<TruthRow> rows;
  std::ifstream in(corpus_dir() + "/truth.tsv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    f.resize(8);
    rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
  }
  return rows;
}

// The published rules alone: the extra rules off, so answers are those of the published tables.
inline SniffOptions options_for(int context = 0, const char* supplied = nullptr) {
  SniffOptions o = tarvok::default_options();
  o.extra = 0;
  o.context = context;
  o.supplied_type = supplied;
  o.supplied_id = supplied ? tarvok_type_lookup(supplied) : -1;
  return o;
}

inline SniffResult sniff(const Bytes& b, const SniffOptions& o) {
  SniffResult r;
  tarvok_sniff(b.data(), b.size(), &o, &r);
  return r;
}

inline SniffResult sniff(const Bytes& b, int context = 0, const char* supplied = nullptr) {
  return sniff(b, options_for(context, supplied));
}

inline std::string type_name(TypeId id) {
  const char* n = tarvok_type_name(id);
  return n ? n : (id == -2 ? "<supplied>" : "<none>");
}

}  // namespace test
#endif
