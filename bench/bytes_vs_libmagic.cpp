// Bytes in memory: tarvok_sniff with the options of sniff_raw()'s defaults (the extended context,
// no supplied type, the extra rules on), and beside it with the extra rules off, against
// libmagic's magic_buffer with MAGIC_MIME_TYPE, over the first 4 KiB of real files: text and
// binary files of the machine (labelled from their bytes), reported apart, and the corpus. All
// run in this process, interleaved buffer by buffer over several rounds; each side's time per
// buffer is the median of its rounds, and the figures reported are medians over the buffers.
// Usage: bench_bytes [--rounds=5] [--files=1000] [--root=/usr] [--detail=1]
#include <magic.h>

#include <cstring>

#include "bench_support.h"
#include "tarvok.h"

namespace {
constexpr uint64_t kPrefix = 4096;
constexpr double kGoal = 300;

using Buffer = bench::Head;

double time_tarvok(const Buffer& b, int32_t extra, long reps) {
  SniffOptions options = tarvok::default_options();
  options.extra = extra;
  options.partial = b.partial ? 1 : 0;
  SniffResult result;
  double t0 = bench::now_seconds();
  for (long i = 0; i < reps; i++) {
    tarvok_sniff(b.data, b.len, &options, &result);
    bench::keep(result.type);
  }
  return (bench::now_seconds() - t0) / static_cast<double>(reps);
}

double time_magic(magic_t cookie, const Buffer& b, long reps) {
  double t0 = bench::now_seconds();
  for (long i = 0; i < reps; i++) {
    const char* answer = magic_buffer(cookie, b.data, b.len);
    bench::keep(answer);
  }
  return (bench::now_seconds() - t0) / static_cast<double>(reps);
}

constexpr int kSides = 3;  // tarvok extra on, tarvok extra off, libmagic
const char* kSideNames[kSides] = {"tarvok_sniff, extra = TRUE", "tarvok_sniff, extra = FALSE",
                                  "libmagic magic_buffer"};

void race(const char* label, const std::vector<Buffer>& buffers, magic_t cookie, long rounds,
          bool goal, bool detail) {
  const size_t n = buffers.size();
  if (n == 0) return;
  auto run = [&](int side, const Buffer& b, long reps) {
    return side == 2 ? time_magic(cookie, b, reps) : time_tarvok(b, side == 0 ? 1 : 0, reps);
  };
  std::vector<long> reps[kSides];
  for (const Buffer& b : buffers) {  // warms every side and sizes the timing blocks
    for (int s = 0; s < kSides; s++) {
      reps[s].push_back(bench::calibrate([&](long r) { return run(s, b, r); }));
    }
  }
  std::vector<std::vector<double>> t[kSides];
  for (int s = 0; s < kSides; s++) t[s].resize(n);
  for (long round = 0; round < rounds; round++) {
    for (size_t i = 0; i < n; i++) {
      // Rotate which side goes first so none always runs on another's warm caches.
      for (int k = 0; k < kSides; k++) {
        const int s = static_cast<int>((static_cast<size_t>(round) + i + static_cast<size_t>(k)) % kSides);
        t[s][i].push_back(run(s, buffers[i], reps[s][i]));
      }
    }
  }
  std::vector<double> med[kSides];
  double sum[kSides] = {0, 0, 0};
  std::vector<double> ratios;
  size_t worst = 0;
  for (size_t i = 0; i < n; i++) {
    for (int s = 0; s < kSides; s++) {
      med[s].push_back(bench::median(t[s][i]));
      sum[s] += med[s][i];
    }
    ratios.push_back(med[2][i] / med[0][i]);
    if (ratios[i] < ratios[worst]) worst = i;
  }
  std::printf("bytes in memory, %s: %zu buffers (first %llu bytes), %ld rounds\n", label, n,
              static_cast<unsigned long long>(kPrefix), rounds);
  double m[kSides];
  for (int s = 0; s < kSides; s++) {
    m[s] = bench::median(med[s]);
    std::printf("  %-30s median per buffer %10.2f us\n", kSideNames[s], m[s] * 1e6);
  }
  const double ratio = m[2] / m[0];
  if (goal) {
    std::printf("  libmagic / tarvok (extra = TRUE), ratio of medians   %.1fx  (goal: at least %.0fx)  %s\n",
                ratio, kGoal, ratio >= kGoal ? "MET" : "NOT MET");
  } else {
    std::printf("  libmagic / tarvok (extra = TRUE), ratio of medians   %.1fx\n", ratio);
  }
  std::printf("  libmagic / tarvok (extra = FALSE), ratio of medians  %.1fx\n", m[2] / m[1]);
  std::printf("  per-buffer ratio (extra = TRUE) median %.1fx, lowest %.1fx (%s: tarvok %.2f us, libmagic %.2f us)\n",
              bench::median(ratios), ratios[worst], buffers[worst].name.c_str(), med[0][worst] * 1e6,
              med[2][worst] * 1e6);
  std::printf("  all buffers: libmagic / tarvok %.1fx (extra = TRUE), %.1fx (extra = FALSE)\n",
              sum[2] / sum[0], sum[2] / sum[1]);
  if (detail) {
    for (size_t i = 0; i < n; i++) {
      std::printf("  %-60s on %8.2f us  off %8.2f us  libmagic %9.2f us\n", buffers[i].name.c_str(),
                  med[0][i] * 1e6, med[1][i] * 1e6, med[2][i] * 1e6);
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  const long rounds = bench::option(argc, argv, "rounds", 5);
  const size_t per_kind = static_cast<size_t>(bench::option(argc, argv, "files", 1000));
  const std::string root = bench::option_text(argc, argv, "root", "/usr");
  const bool detail = bench::option(argc, argv, "detail", 0) != 0;

  magic_t cookie = magic_open(MAGIC_MIME_TYPE);
  if (cookie == nullptr || magic_load(cookie, nullptr) != 0) {
    std::fprintf(stderr, "bytes: libmagic cannot load its database\n");
    return 1;
  }
  bench::TreeHeads heads;
  bench::tree_heads(root, kPrefix, per_kind, &heads);
  if (heads.text.empty() || heads.binary.empty()) {
    std::fprintf(stderr, "bytes: too few files under %s\n", root.c_str());
    return 1;
  }
  race(("text files of " + root).c_str(), heads.text, cookie, rounds, true, detail);
  race(("binary files of " + root).c_str(), heads.binary, cookie, rounds, true, detail);
  std::vector<bench::CorpusFile> files = bench::corpus_files();
  if (!files.empty()) {
    race("the corpus", bench::corpus_heads(files, kPrefix), cookie, rounds, false, detail);
  }
  magic_close(cookie);
  return 0;
}
