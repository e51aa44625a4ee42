// Prints the language-model features of each file named on stdin (one path a line) as
// "path<TAB>hash:count hash:count ...", over the bytes the classifier itself would see.
// Built and run by tools/extra/make-program-model.py.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "extra/text_features.h"

int main() {
  char path[4096];
  std::vector<uint8_t> buf(tarvok::kFeatureScanBytes + 3);
  while (std::fgets(path, sizeof path, stdin)) {
    path[std::strcspn(path, "\n")] = '\0';
    FILE* f = std::fopen(path, "rb");
    if (!f) continue;
    size_t n = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    const uint8_t* d = buf.data();
    if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) {
      d += 3;
      n -= 3;
    }
    std::map<uint32_t, int> counts;
    tarvok::visit_text_features(d, n, [&](uint32_t h) {
      if (h != 0) counts[h]++;
      return true;
    });
    std::printf("%s\t", path);
    for (const auto& c : counts) std::printf("%u:%d ", c.first, c.second);
    std::printf("\n");
  }
  return 0;
}
