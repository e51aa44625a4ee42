// Reads paths, one a line, and prints for each: the path, then the answer with the extra rules
// and with the published rules alone, as sniff_files() reads a file (the first 64 KiB). The
// answer is the media type, or with --charset the charset by the Encoding Standard's names (NA
// when none).
// Usage: sniff_paths [--charset] < paths.txt > answers.tsv
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "files/files.h"
#include "files/host.h"
#include "tarvok.h"

namespace {
constexpr uint64_t kMaxBytes = 65536;  // sniff_files()'s default
}  // namespace

namespace tarvok {
bool check_interrupt_guarded() { return true; }
}  // namespace tarvok

namespace {
std::string charset_name(const SniffResult& r) {
  if (const char* fixed = tarvok::charset_code_name(r.charset)) return fixed;
  return r.charset == kCharsetNamed ? r.charset_name : "NA";
}

std::string sniff_one(const std::string& path, int32_t extra, bool charset,
                      tarvok::ReadBuffer* buffer) {
  SniffOptions options = tarvok::default_options();
  options.extra = extra;
  tarvok::FileRequest request;
  request.path = path.c_str();
  request.options = &options;
  request.limit = kMaxBytes;
  request.buffer = buffer;
  FileSniffResult result;
  tarvok::sniff_file(request, &result);
  if (result.failed) return "ERROR";
  if (charset) return charset_name(result.sniff);
  const char* name = tarvok_type_name(result.sniff.type);
  return name ? name : "NA";
}
}  // namespace

int main(int argc, char** argv) {
  const bool charset = argc > 1 && std::strcmp(argv[1], "--charset") == 0;
  // The head buffer grows from one path to the next and lives to the end, as in a call of
  // sniff_files().
  tarvok::ReadBuffer buffer;
  std::string path;
  while (std::getline(std::cin, path)) {
    if (path.empty()) continue;
    const std::string with = sniff_one(path, 1, charset, &buffer);
    const std::string without = sniff_one(path, 0, charset, &buffer);
    std::printf("%s\t%s\t%s\n", path.c_str(), with.c_str(), without.c_str());
  }
  return 0;
}
