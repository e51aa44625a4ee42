// The answer of tarvok_sniff with the extra rules for every file of a list, read as a file
// (first 64 KiB), as a 4 KiB head, and what the text rules find on heads of a few lengths, one
// line per file: written before and after a change to the rules, the two lists must not differ
// where the change meant to keep answers.
//   tools/extra/answers-text.sh LIST   (LIST: one path a line, or a label list)
#include <cstdio>
#include <cstring>
#include <vector>

#include "catalogue/type_ids.h"
#include "extra/text/kinds.h"
#include "heads.h"
#include "tarvok.h"

namespace {
constexpr size_t kHeads[] = {65536, 16384, 4096, 1000, 200};

const char* name_of(TypeId t) { return t >= 0 ? tarvok_type_name(t) : "-"; }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* list = std::fopen(argv[1], "r");
  if (!list) return 2;
  std::vector<uint8_t> buf(kHeads[0] + 1);
  char line[8192];
  while (std::fgets(line, sizeof line, list)) {
    line[std::strcspn(line, "\t\n")] = '\0';
    FILE* f = std::fopen(line, "rb");
    if (!f) continue;
    const size_t got = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    std::printf("%s", line);
    for (size_t head : kHeads) {
      const size_t n = got < head ? got : head;
      const SniffOptions o = head_options(got > head, 1);
      SniffResult r{};
      tarvok_sniff(buf.data(), n, &o, &r);
      const TypeId c = tarvok::extra_text_candidate(buf.data(), n, tarvok::types::text_plain);
      std::printf("\t%s %d %s", name_of(r.type), r.confidence, name_of(c));
    }
    std::printf("\n");
  }
  return 0;
}
