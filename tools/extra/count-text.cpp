// One tarvok_sniff per input, for counting instructions under callgrind: either a built 64 KiB
// head that strains the line rules (by name), or the first 4 KiB of every file of a list.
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

std::vector<uint8_t> repeat(const std::string& unit) {
  std::vector<uint8_t> b;
  while (b.size() + unit.size() <= kHead) b.insert(b.end(), unit.begin(), unit.end());
  return b;
}

// Printable ASCII from a fixed linear congruential sequence, one line or lines of 80.
std::vector<uint8_t> printable(size_t line) {
  std::vector<uint8_t> b;
  uint32_t x = 12345;
  while (b.size() < kHead) {
    x = x * 1103515245u + 12345u;
    b.push_back(line != 0 && b.size() % line == line - 1 ? '\n'
                                                         : static_cast<uint8_t>(' ' + (x >> 16) % 95));
  }
  return b;
}

std::vector<uint8_t> opened(const std::string& first, const std::string& unit) {
  std::vector<uint8_t> b(first.begin(), first.end());
  std::vector<uint8_t> rest = repeat(unit);
  b.insert(b.end(), rest.begin(), rest.end() - static_cast<long>(first.size()));
  return b;
}

bool build(const std::string& name, std::vector<uint8_t>* out) {
  struct Named {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Named cases[] = {
      {"blank-lf", repeat("\n")},
      {"blank-crlf", repeat("\r\n")},
      {"blank-spaces", repeat("  \n")},
      {"tabs", repeat("\t\n")},
      {"comments", repeat("#\n")},
      {"continued", repeat("a\\\n")},
      {"random-one-line", printable(0)},
      {"random-lines", printable(80)},
      {"short-lines", repeat("a\n")},
      {"csv-records", repeat("a,b\n")},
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
  for (const Named& c : cases) {
    if (name == c.name) {
      *out = c.bytes;
      return true;
    }
    if (name == "names") std::printf("%s\n", c.name);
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
