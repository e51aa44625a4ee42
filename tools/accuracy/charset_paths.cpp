// Reads paths, one a line, and prints for each: the path, the charset with the extra rules and
// the charset with the published rules alone, as sniff_files() reads a file (the first 64 KiB),
// by the Encoding Standard's names (NA when none).
// Usage: charset_paths < paths.txt > answers.tsv
#include <cstdio>
#include <cstdlib>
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
std::string charset_one(const std::string& path, int32_t extra, tarvok::ReadBuffer* buffer) {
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
  switch (result.sniff.charset) {
    case kCharsetUtf8:
      return "UTF-8";
    case kCharsetUtf16Be:
      return "UTF-16BE";
    case kCharsetUtf16Le:
      return "UTF-16LE";
    case kCharsetWindows1252:
    case kCharsetIso88591:
      return "windows-1252";
    case kCharsetNamed:
      return result.sniff.charset_name;
    default:
      return "NA";
  }
}
}  // namespace

int main() {
  tarvok::ReadBuffer buffer;
  std::string path;
  while (std::getline(std::cin, path)) {
    if (path.empty()) continue;
    const std::string with = charset_one(path, 1, &buffer);
    const std::string without = charset_one(path, 0, &buffer);
    std::printf("%s\t%s\t%s\n", path.c_str(), with.c_str(), without.c_str());
  }
  return 0;
}
