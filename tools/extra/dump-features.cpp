// Prints the language-model features of each file named on stdin (one path a line) in the order
// the classifier meets them, as "path<TAB>h h 0 h 1 h 0 ...": 0 ends a line and 1 marks a byte
// that is not valid UTF-8 (see visit_text_features). It reads the bytes the classifier itself
// would see: the first kFeatureScanBytes after a UTF-8 byte order mark.
// Built and run by tools/model/train.py.
#include <cstdio>
#include <cstring>
#include <vector>

#include "extra/text/features.h"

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
    std::printf("%s\t", path);
    tarvok::visit_text_features(d, n, [&](uint32_t h) {
      std::printf("%u ", h);
      return true;
    });
    std::printf("\n");
  }
  return 0;
}
