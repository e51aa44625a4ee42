// Shared helpers of the benchmarks: the corpus, file reading, a monotonic clock and medians.
#ifndef TARVOK_BENCH_SUPPORT_H
#define TARVOK_BENCH_SUPPORT_H

#include <ftw.h>
#include <sys/stat.h>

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

// Regular files under `root`, sorted: a walk that never follows a symbolic link (so no link loop
// is entered) nor leaves the file system, and stops after `max_entries` entries.
namespace detail {
struct TreeWalk {
  std::vector<std::string>* files;
  size_t entries;
  size_t max_entries;
};
inline TreeWalk& tree_walk() {
  static TreeWalk walk;
  return walk;
}
inline int tree_visit(const char* path, const struct stat* st, int flag, struct FTW*) {
  TreeWalk& walk = tree_walk();
  if (++walk.entries > walk.max_entries) return 1;
  if (flag == FTW_F && S_ISREG(st->st_mode) && st->st_size > 0) walk.files->push_back(path);
  return 0;
}
}  // namespace detail

inline std::vector<std::string> tree_files(const std::string& root, size_t max_entries) {
  std::vector<std::string> files;
  detail::tree_walk() = {&files, 0, max_entries};
  nftw(root.c_str(), detail::tree_visit, 32, FTW_PHYS | FTW_MOUNT);
  std::sort(files.begin(), files.end());
  return files;
}

// Whether a head is text, from its bytes alone: well-formed UTF-8 (a sequence cut by the end of
// the head counts) with no control byte but tab, line feed, form feed, carriage return and escape.
inline bool bytes_are_text(const uint8_t* p, uint64_t n) {
  uint64_t i = 0;
  while (i < n) {
    const uint8_t c = p[i];
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != 0x1B) || c == 0x7F) {
        return false;
      }
      i++;
      continue;
    }
    int more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (more < 0) return false;
    for (int k = 1; k <= more; k++) {
      if (i + static_cast<uint64_t>(k) >= n) return true;  // cut by the end of the head
      const uint8_t d = p[i + static_cast<uint64_t>(k)];
      uint8_t lo = 0x80, hi = 0xBF;
      if (k == 1 && c == 0xE0) lo = 0xA0;
      if (k == 1 && c == 0xED) hi = 0x9F;
      if (k == 1 && c == 0xF0) lo = 0x90;
      if (k == 1 && c == 0xF4) hi = 0x8F;
      if (d < lo || d > hi) return false;
    }
    i += static_cast<uint64_t>(more) + 1;
  }
  return true;
}

// The first `prefix` bytes of the file at `path` into `head`, and whether the file is longer;
// false when it cannot be opened. Every benchmark and tool reads heads through this.
inline bool read_head(const std::string& path, uint64_t prefix, Bytes* head, bool* partial) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  head->resize(prefix + 1);
  in.read(reinterpret_cast<char*>(head->data()), static_cast<std::streamsize>(prefix + 1));
  const uint64_t got = static_cast<uint64_t>(in.gcount());
  *partial = got > prefix;
  head->resize(*partial ? prefix : got);
  return true;
}

// Real heads: the first `prefix` bytes of regular files of the machine (the files its packages
// installed), read once. Up to `per_kind` text heads and as many binary heads, labelled by
// bytes_are_text, taken evenly over the sorted list of `root`'s files.
struct TreeHeads {
  std::vector<Bytes> store;
  std::vector<Head> text, binary;
};

// Keeps `head` in `out` as text or binary, unless that kind holds `per_kind` already.
inline void keep_head(const std::string& path, Bytes&& head, bool partial, size_t per_kind,
                      TreeHeads* out) {
  const bool text = bytes_are_text(head.data(), head.size());
  std::vector<Head>& kind = text ? out->text : out->binary;
  if (kind.size() >= per_kind) return;
  out->store.push_back(std::move(head));
  const Bytes& kept = out->store.back();
  kind.push_back({path, kept.data(), kept.size(), partial});
}

inline void tree_heads(const std::string& root, uint64_t prefix, size_t per_kind, TreeHeads* out) {
  std::vector<std::string> files = tree_files(root, 600000);
  // Looks at files in an order spread over the whole list, until both kinds are full.
  const size_t n = files.size();
  size_t stride = 1;
  while (stride * stride < n) stride++;
  out->store.reserve(2 * per_kind);
  for (size_t offset = 0; offset < stride; offset++) {
    for (size_t i = offset; i < n; i += stride) {
      if (out->text.size() >= per_kind && out->binary.size() >= per_kind) return;
      Bytes head;
      bool partial;
      if (read_head(files[i], prefix, &head, &partial) && !head.empty()) {
        keep_head(files[i], std::move(head), partial, per_kind, out);
      }
    }
  }
}

// The heads of the files a list names (one path a line; of a label list, the first column),
// text and binary told apart by their bytes; unreadable files are skipped. False when the list
// cannot be read.
inline bool list_heads(const std::string& list, uint64_t prefix, TreeHeads* out) {
  std::ifstream in(list);
  if (!in) return false;
  std::vector<std::string> paths;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('\t'));
    if (!line.empty()) paths.push_back(line);
  }
  out->store.reserve(paths.size());
  for (const std::string& path : paths) {
    Bytes head;
    bool partial;
    if (read_head(path, prefix, &head, &partial) && !head.empty()) {
      keep_head(path, std::move(head), partial, paths.size(), out);
    }
  }
  return true;
}

// Heads built to strain the line walks and statistics of the text rules, `size` bytes each (the
// benchmarks time them; tools/extra/count-text counts their instructions).
struct BuiltHead {
  std::string name;
  Bytes bytes;
};

inline std::vector<BuiltHead> built_heads(uint64_t size) {
  const auto repeat = [size](const std::string& unit) {
    Bytes b;
    while (b.size() + unit.size() <= size) b.insert(b.end(), unit.begin(), unit.end());
    return b;
  };
  // Printable ASCII from a fixed linear congruential sequence: one line, lines of 80, or words.
  const auto printable = [size](uint64_t line, bool words) {
    Bytes b;
    uint32_t x = 12345;
    while (b.size() < size) {
      x = x * 1103515245u + 12345u;
      const uint32_t r = x >> 16;
      if (line != 0 && b.size() % line == line - 1) {
        b.push_back('\n');
      } else if (words) {
        b.push_back(r % 7 == 0 ? ' ' : static_cast<uint8_t>('a' + r % 26));
      } else {
        b.push_back(static_cast<uint8_t>(' ' + r % 95));
      }
    }
    return b;
  };
  const auto opened = [&repeat](const std::string& first, const std::string& unit) {
    Bytes b(first.begin(), first.end());
    const Bytes rest = repeat(unit);
    b.insert(b.end(), rest.begin(), rest.end() - static_cast<long>(first.size()));
    return b;
  };
  return {
      {"blank-lf", repeat("\n")},
      {"blank-crlf", repeat("\r\n")},
      {"blank-spaces", repeat("  \n")},
      {"spaces", repeat(" ")},
      {"tabs", repeat("\t\n")},
      {"comments", repeat("#\n")},
      {"continued", repeat("a\\\n")},
      {"random-one-line", printable(0, false)},
      {"random-lines", printable(80, false)},
      {"words-one-line", printable(0, true)},
      {"short-lines", repeat("a\n")},
      {"csv-records", repeat("a,b\n")},
      {"csv-rows-a", repeat("a,\n")},
      {"yaml-items", repeat("- a\n")},
      {"yaml-keys", repeat("key: value\n")},
      {"yaml-block", opened("a: |\n", "  text\n")},
      {"yaml-plain", opened("a: b\n", "  c\n")},
      {"toml-string", opened("a = \"\"\"\n", "x\n")},
      {"toml-array", opened("a = [\n", "1,\n")},
      {"dashes", repeat("-")},
      {"dash-lines", repeat("---\n")},
      {"fences", repeat("```\n")},
      {"backticks", repeat("`")},
      {"stars", repeat("*")},
      {"links", repeat("](")},
      {"begin-lines", repeat("-----BEGIN \n")},
      {"tags", opened("<a>", "<")},
      {"dots", repeat(".\n")},
  };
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
