// The answer of tarvok_sniff with the extra rules for every file of a list, read as a file
// (first 64 KiB), as a 4 KiB head, and what the text rules find on heads of a few lengths, one
// line per file; each head also with the extra rules off, and with charset, newline style and
// interpreter, so a change to the text scan shows too. Written before and after a change to the
// rules, the two lists must not differ where the change meant to keep answers.
//   sh tools/extra/run.sh answers-text LIST   (LIST: one path a line, or a label list)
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

void print_result(const SniffResult& r) {
  std::printf(" %s %d %d/%.*s/%d %d %s", name_of(r.type), r.confidence, r.charset,
              static_cast<int>(sizeof r.charset_name), r.charset_name, r.charset_from, r.newline,
              r.interpreter[0] ? r.interpreter : "-");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::vector<std::string> paths;
  if (!read_paths(argv[1], &paths)) return 2;
  std::vector<uint8_t> buf;
  for (const std::string& path : paths) {
    bool longer;
    if (!bench::read_head(path, kHeads[0], &buf, &longer)) continue;
    const size_t got = buf.size() + (longer ? 1 : 0);  // past a head only when the file is longer
    std::printf("%s", path.c_str());
    for (size_t head : kHeads) {
      const size_t n = got < head ? got : head;
      std::printf("\t");
      for (int extra = 1; extra >= 0; extra--) {
        const SniffOptions o = head_options(got > head, extra);
        SniffResult r{};
        tarvok_sniff(buf.data(), n, &o, &r);
        print_result(r);
      }
      const TypeId c = tarvok::extra_text_candidate(buf.data(), n, tarvok::types::text_plain);
      std::printf(" %s", name_of(c));
    }
    std::printf("\n");
  }
  return 0;
}
