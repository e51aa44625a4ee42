// Shared helpers of the benchmarks: the corpus, file reading, a monotonic clock and medians.
#ifndef TARVOK_BENCH_SUPPORT_H
#define TARVOK_BENCH_SUPPORT_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<uint8_t>;

inline bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

// The shared data: $TARVOK_SHARED, else ../shared beside the project.
inline std::string shared_dir() {
  const char* env = std::getenv("TARVOK_SHARED");
  if (env && *env) return env;
  return std::string(TARVOK_SOURCE_DIR) + "/../shared";
}

inline std::string corpus_dir() { return shared_dir() + "/corpus"; }

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct CorpusFile {
  std::string name;
  std::string truth;  // the most specific catalogue type
  Bytes bytes;        // the whole file
};

// Every file named in truth.tsv, read whole. Empty when the corpus is absent.
inline std::vector<CorpusFile> corpus_files() {
  std::vector<CorpusFile> files;
  std::ifstream in(corpus_dir() + "/truth.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::stringstream ss(line);
    CorpusFile f;
    std::getline(ss, f.name, '\t');
    std::getline(ss, f.truth, '\t');
    f.bytes = read_file(corpus_dir() + "/" + f.name);
    files.push_back(std::move(f));
  }
  return files;
}

inline double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Keeps a computed value alive so the optimiser cannot drop the work that made it.
template <typename T>
inline void keep(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

// Reads an integer option "--name=value" from argv, or returns the default.
inline long option(int argc, char** argv, const std::string& name, long fallback) {
  std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a.compare(0, prefix.size(), prefix) == 0) return std::strtol(a.c_str() + prefix.size(), nullptr, 10);
  }
  return fallback;
}

inline std::string option_text(int argc, char** argv, const std::string& name,
                               const std::string& fallback) {
  std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a.compare(0, prefix.size(), prefix) == 0) return a.substr(prefix.size());
  }
  return fallback;
}

}  // namespace bench

#endif
