// One tarvok_sniff per input, for counting instructions under callgrind: either a built 64 KiB
// head that strains the line rules (by name, from the benchmarks' table of built heads), or the
// first 4 KiB of every file of a list.
//   count-text CASE EXTRA        (EXTRA: 0 or 1; CASE: a name below, or "list:PATH")
// tools/extra/count-text.sh runs it under callgrind for every case, with the rules off and on.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "heads.h"
#include "tarvok.h"

namespace {
constexpr size_t kHead = 65536;
constexpr size_t kFileHead = 4096;

// A built head by name (bench/bench_support.h); "names" prints every name.
bool build(const std::string& name, std::vector<uint8_t>* out) {
  for (bench::BuiltHead& c : bench::built_heads(kHead)) {
    if (name == c.name) {
      *out = std::move(c.bytes);
      return true;
    }
    if (name == "names") std::printf("%s\n", c.name.c_str());
  }
  return false;
}

void sniff(const std::vector<uint8_t>& b, bool partial, int extra) {
  const SniffOptions o = head_options(partial, extra);
  SniffResult r{};
  tarvok_sniff(b.data(), b.size(), &o, &r);
  std::fprintf(stderr, "%s\n", r.type >= 0 ? tarvok_type_name(r.type) : "-");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string name = argv[1];
  const int extra = std::strcmp(argv[2], "1") == 0 ? 1 : 0;
  if (name.rfind("list:", 0) == 0) {
    std::vector<Head> heads;
    if (!read_heads(name.c_str() + 5, kFileHead, &heads)) return 2;
    for (const Head& h : heads) sniff(h.bytes, h.partial, extra);
    return 0;
  }
  std::vector<uint8_t> b;
  if (!build(name, &b)) return name == "names" ? 0 : 2;
  sniff(b, false, extra);
  return 0;
}
