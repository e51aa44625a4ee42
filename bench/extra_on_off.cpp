// The cost of the extra rules: tarvok_sniff (context 0, no supplied type) over the first 4 KiB of
// every corpus file, with the extra rules off and on, interleaved buffer by buffer over several
// rounds. Each side's time per buffer is the median of its rounds; the figures are medians over
// the buffers and their ratio.
#include <cstring>

#include "bench_support.h"
#include "tarvok.h"

namespace {
constexpr uint64_t kPrefix = 4096;
constexpr double kGoalRatio = 1.5;

using Buffer = bench::Head;

double time_sniff(const Buffer& b, int32_t extra, long reps) {
  SniffOptions options;
  std::memset(&options, 0, sizeof options);
  options.supplied_id = -1;
  options.partial = b.partial ? 1 : 0;
  options.extra = extra;
  SniffResult result;
  double t0 = bench::now_seconds();
  for (long i = 0; i < reps; i++) {
    tarvok_sniff(b.data, b.len, &options, &result);
    bench::keep(result.type);
  }
  return (bench::now_seconds() - t0) / static_cast<double>(reps);
}

}  // namespace

int main(int argc, char** argv) {
  long rounds = bench::option(argc, argv, "rounds", 9);
  std::vector<bench::CorpusFile> files = bench::corpus_files();
  if (files.empty()) {
    std::fprintf(stderr, "extra: corpus not found under %s\n", bench::corpus_dir().c_str());
    return 1;
  }
  std::vector<Buffer> buffers = bench::corpus_heads(files, kPrefix);
  const size_t n = buffers.size();
  std::vector<long> reps;
  for (const Buffer& b : buffers) {  // also warms the sniff
    reps.push_back(bench::calibrate([&b](long r) { return time_sniff(b, 1, r); }));
  }
  std::vector<std::vector<double>> t_off(n), t_on(n);
  for (long round = 0; round < rounds; round++) {
    for (size_t i = 0; i < n; i++) {
      // Alternate which side goes first so neither always runs on the other's warm caches.
      if ((round + static_cast<long>(i)) % 2 == 0) {
        t_off[i].push_back(time_sniff(buffers[i], 0, reps[i]));
        t_on[i].push_back(time_sniff(buffers[i], 1, reps[i]));
      } else {
        t_on[i].push_back(time_sniff(buffers[i], 1, reps[i]));
        t_off[i].push_back(time_sniff(buffers[i], 0, reps[i]));
      }
    }
  }
  std::vector<double> med_off, med_on, ratios;
  size_t worst = 0;
  for (size_t i = 0; i < n; i++) {
    med_off.push_back(bench::median(t_off[i]));
    med_on.push_back(bench::median(t_on[i]));
    ratios.push_back(med_on[i] / med_off[i]);
    if (ratios[i] > ratios[worst]) worst = i;
  }
  const double m_off = bench::median(med_off), m_on = bench::median(med_on);
  const double ratio = m_on / m_off;
  std::printf("extra rules: %zu buffers (first %llu bytes of each corpus file), %ld rounds\n", n,
              static_cast<unsigned long long>(kPrefix), rounds);
  std::printf("  extra off          median per buffer %8.2f us\n", m_off * 1e6);
  std::printf("  extra on           median per buffer %8.2f us\n", m_on * 1e6);
  std::printf("  ratio of medians   %.2fx  (goal: at most %.1fx)  %s\n", ratio, kGoalRatio,
              ratio <= kGoalRatio ? "MET" : "NOT MET");
  std::printf("  per-buffer ratio   median %.2fx, highest %.2fx (%s: off %.2f us, on %.2f us)\n",
              bench::median(ratios), ratios[worst], buffers[worst].name.c_str(),
              med_off[worst] * 1e6, med_on[worst] * 1e6);
  return 0;
}
