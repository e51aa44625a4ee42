// Reads paths, one a line, and prints for each: the path, the type with the extra rules and the
// type with the published rules alone, as sniff_files() reads a file (the first 64 KiB).
// Usage: sniff_paths < paths.txt > answers.tsv
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/host.h"
#include "tarvok.h"

namespace {
std::vector<void*> g_transient;
constexpr uint64_t kMaxBytes = 65536;  // sniff_files()'s default
}  // namespace

namespace tarvok {
bool check_interrupt_guarded() { return true; }
void* transient_alloc(uint64_t bytes) {
  void* p = std::malloc(bytes);
  if (p) g_transient.push_back(p);
  return p;
}
void* transient_mark() { return reinterpret_cast<void*>(g_transient.size()); }
void transient_release(void* mark) {
  size_t keep = reinterpret_cast<size_t>(mark);
  while (g_transient.size() > keep) {
    std::free(g_transient.back());
    g_transient.pop_back();
  }
}
}  // namespace tarvok

namespace {
std::string sniff_one(const std::string& path, int32_t extra, tarvok::ReadBuffer* buffer) {
  SniffOptions options;
  std::memset(&options, 0, sizeof options);
  options.supplied_id = -1;
  options.extra = extra;
  tarvok::FileRequest request;
  request.path = path.c_str();
  request.options = &options;
  request.limit = kMaxBytes;
  request.buffer = buffer;
  FileSniffResult result;
  tarvok::sniff_file(request, &result);
  if (result.failed) return "ERROR";
  const char* name = tarvok_type_name(result.sniff.type);
  return name ? name : "NA";
}
}  // namespace

int main() {
  // The head buffer grows from one path to the next; it lives to the end.
  tarvok::ReadBuffer buffer;
  std::string path;
  while (std::getline(std::cin, path)) {
    if (path.empty()) continue;
    std::string with = sniff_one(path, 1, &buffer);
    std::string without = sniff_one(path, 0, &buffer);
    std::printf("%s\t%s\t%s\n", path.c_str(), with.c_str(), without.c_str());
  }
  return 0;
}
