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

#include "heads.h"
#include "tarvok.h"

namespace {
constexpr size_t kHead = 4096;
constexpr int kRounds = 7;
constexpr int kRepeat = 50;

double time_block(const Head& h, int extra) {
  const SniffOptions o = head_options(h.partial, extra);
  SniffResult r{};
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRepeat; i++) tarvok_sniff(h.bytes.data(), h.bytes.size(), &o, &r);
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
  std::vector<Head> bufs;
  if (!read_heads(argv[1], kHead, &bufs)) return 2;
  if (argc > 2) {
    const std::string mode = argv[2];
    if (mode != "off" && mode != "on" && mode != "load") return 2;
    SniffResult r{};
    int32_t sum = 0;
    for (size_t i = 0; mode != "load" && i < bufs.size(); i++) {
      const SniffOptions o = head_options(bufs[i].partial, mode == "on");
      tarvok_sniff(bufs[i].bytes.data(), bufs[i].bytes.size(), &o, &r);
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
        a.push_back(time_block(bufs[i], 0));
        b.push_back(time_block(bufs[i], 1));
      } else {
        b.push_back(time_block(bufs[i], 1));
        a.push_back(time_block(bufs[i], 0));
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
