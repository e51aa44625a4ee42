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

// The first `prefix` bytes of a corpus file, as the sniff is handed them.
struct Head {
  std::string name;
  const uint8_t* data;
  uint64_t len;
  bool partial;  // the file is longer than the prefix
};

inline std::vector<Head> corpus_heads(const std::vector<CorpusFile>& files, uint64_t prefix) {
  std::vector<Head> heads;
  for (const CorpusFile& f : files) {
    uint64_t n = f.bytes.size() < prefix ? f.bytes.size() : prefix;
    heads.push_back({f.name, f.bytes.data(), n, f.bytes.size() > prefix});
  }
  return heads;
}

// Repeat a call until one timing block lasts this long.
constexpr double kMinBlockSeconds = 2e-4;

// Repetitions that make one timing block last about kMinBlockSeconds; `once(reps)` returns the
// seconds per call over `reps` calls.
template <typename F>
long calibrate(F once) {
  double t = once(1);
  if (t <= 0) t = 1e-9;
  long reps = static_cast<long>(kMinBlockSeconds / t) + 1;
  return reps < 1 ? 1 : reps;
}

}  // namespace bench

#endif
