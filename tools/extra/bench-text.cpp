// Time of tarvok_sniff over the first 4 KiB of files, with the extra rules off and on, side by
// side: each buffer is timed in blocks of repeated calls on both sides, in alternating order,
// over several rounds; a buffer's time is the median of its rounds, and the figure is the
// median over buffers.
//   tools/extra/bench-text.sh LIST   (LIST: one path a line, or a label list)
// With a second argument "off", "on" or "load" it instead sniffs every buffer once (extra rules
// off or on) or only loads them, for counting instructions: tools/extra/count-text.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tarvok.h"

namespace {
constexpr size_t kHead = 4096;
constexpr int kRounds = 7;
constexpr int kRepeat = 50;

double time_block(const std::vector<uint8_t>& b, bool partial, int extra) {
  SniffOptions o{};
  o.supplied_id = -1;
  o.partial = partial;
  o.extra = extra;
  SniffResult r{};
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRepeat; i++) tarvok_sniff(b.data(), b.size(), &o, &r);
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / kRepeat;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* list = std::fopen(argv[1], "r");
  if (!list) return 2;
  std::vector<std::vector<uint8_t>> bufs;
  std::vector<bool> partial;
  char line[8192];
  while (std::fgets(line, sizeof line, list)) {
    line[std::strcspn(line, "\t\n")] = '\0';
    FILE* f = std::fopen(line, "rb");
    if (!f) continue;
    std::vector<uint8_t> b(kHead + 1);
    size_t n = std::fread(b.data(), 1, b.size(), f);
    std::fclose(f);
    partial.push_back(n > kHead);
    b.resize(std::min(n, kHead));
    bufs.push_back(std::move(b));
  }
  if (argc > 2) {
    const std::string mode = argv[2];
    if (mode != "off" && mode != "on" && mode != "load") return 2;
    SniffOptions o{};
    o.supplied_id = -1;
    o.extra = mode == "on";
    SniffResult r{};
    int32_t sum = 0;
    for (size_t i = 0; mode != "load" && i < bufs.size(); i++) {
      o.partial = partial[i];
      tarvok_sniff(bufs[i].data(), bufs[i].size(), &o, &r);
      sum += r.type;
    }
    std::printf("%zu buffers, type sum %d\n", bufs.size(), static_cast<int>(sum));
    return 0;
  }
  std::vector<double> off, on, ratio;
  for (size_t i = 0; i < bufs.size(); i++) {
    std::vector<double> a, b;
    for (int r = 0; r < kRounds; r++) {
      if (r % 2 == 0) {
        a.push_back(time_block(bufs[i], partial[i], 0));
        b.push_back(time_block(bufs[i], partial[i], 1));
      } else {
        b.push_back(time_block(bufs[i], partial[i], 1));
        a.push_back(time_block(bufs[i], partial[i], 0));
      }
    }
    off.push_back(median(a));
    on.push_back(median(b));
    ratio.push_back(median(b) / median(a));
  }
  std::printf("%zu buffers (first %zu bytes), %d rounds of %d calls\n", bufs.size(), kHead,
              kRounds, kRepeat);
  std::printf("  extra off  median per buffer %8.2f us\n", median(off));
  std::printf("  extra on   median per buffer %8.2f us\n", median(on));
  std::printf("  ratio of medians %.2fx; median of per-buffer ratios %.2fx; slowest buffer "
              "%.2f us\n",
              median(on) / median(off), median(ratio), *std::max_element(on.begin(), on.end()));
  return 0;
}
