// Strict accuracy of the text rules per family over a label list (path, expected type, family),
// with and without the extra text rules, the way sniff_files() reads a file by default (its
// first 64 KiB): the published rules alone, with the extra rules, and what the text rules
// would answer if the type tree let them refine the published answer.
//   sh tools/extra/run.sh measure-text tools/accuracy/labels-text.tsv [-v]
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "extra/extra.h"
#include "extra/text/kinds.h"
#include "tarvok.h"

namespace {
constexpr size_t kHead = 65536;
struct Tally {
  int n = 0, extra = 0, published = 0, candidate = 0;
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  bool verbose = argc > 2 && std::strcmp(argv[2], "-v") == 0;
  FILE* list = std::fopen(argv[1], "r");
  if (!list) return 2;
  std::map<std::string, Tally> fam;
  std::vector<uint8_t> buf;
  char line[8192];
  while (std::fgets(line, sizeof line, list)) {
    line[std::strcspn(line, "\n")] = '\0';
    char* tab1 = std::strchr(line, '\t');
    if (!tab1) continue;
    *tab1 = '\0';
    char* tab2 = std::strchr(tab1 + 1, '\t');
    if (tab2) *tab2 = '\0';
    char* tab3 = tab2 ? std::strchr(tab2 + 1, '\t') : nullptr;
    if (tab3) *tab3 = '\0';
    std::string path = line, expected = tab1 + 1, family = tab2 ? tab2 + 1 : expected;
    if (path == "path") continue;
    bool longer;
    if (!bench::read_head(path, kHead, &buf, &longer)) continue;
    const size_t n = buf.size();
    SniffOptions o{};
    o.supplied_id = -1;
    o.partial = longer;
    SniffResult r{};
    tarvok_sniff(buf.data(), n, &o, &r);
    const char* pub = r.type >= 0 ? tarvok_type_name(r.type) : "?";
    o.extra = 1;
    SniffResult rx{};
    tarvok_sniff(buf.data(), n, &o, &rx);
    const char* ext = rx.type >= 0 ? tarvok_type_name(rx.type) : "?";
    TypeId c = tarvok::extra_text_candidate(buf.data(), n, r.type);
    const char* cand = c >= 0 ? tarvok_type_name(c) : ext;
    Tally& t = fam[family];
    t.candidate += expected == cand;
    t.n++;
    t.published += expected == pub;
    t.extra += expected == ext;
    if (verbose && expected != cand) std::printf("MISS\t%s\t%s\t%s\n", family.c_str(), cand, path.c_str());
  }
  Tally all;
  // "any parent": the extra answer if the tree let it refine the published one.
  std::printf("%-22s %6s %8s %8s %11s\n", "family", "files", "extra", "publ.", "any parent");
  for (const auto& kv : fam) {
    const Tally& t = kv.second;
    all.n += t.n, all.extra += t.extra, all.published += t.published;
    all.candidate += t.candidate;
    std::printf("%-22s %6d %7.1f%% %7.1f%% %10.1f%%\n", kv.first.c_str(), t.n,
                100.0 * t.extra / t.n, 100.0 * t.published / t.n, 100.0 * t.candidate / t.n);
  }
  std::printf("%-22s %6d %7.1f%% %7.1f%% %10.1f%%\n", "ALL", all.n, 100.0 * all.extra / all.n,
              100.0 * all.published / all.n, 100.0 * all.candidate / all.n);
  return 0;
}
