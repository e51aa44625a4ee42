// Bytes in memory: tarvok_sniff (context 0, no supplied type) against libmagic's magic_buffer
// with MAGIC_MIME_TYPE, over the first 4 KiB of every corpus file. Both run in this process,
// interleaved buffer by buffer over several rounds; each side's time per buffer is the median of
// its rounds, and the figures reported are medians over the buffers.
#include <magic.h>

#include <cstring>

#include "bench_support.h"
#include "tarvok.h"

namespace {
constexpr uint64_t kPrefix = 4096;

using Buffer = bench::Head;

double time_tarvok(const Buffer& b, long reps) {
  SniffOptions options;
  std::memset(&options, 0, sizeof options);
  options.supplied_id = -1;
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

}  // namespace

int main(int argc, char** argv) {
  long rounds = bench::option(argc, argv, "rounds", 7);
  std::vector<bench::CorpusFile> files = bench::corpus_files();
  if (files.empty()) {
    std::fprintf(stderr, "bytes: corpus not found under %s\n", bench::corpus_dir().c_str());
    return 1;
  }
  std::vector<Buffer> buffers = bench::corpus_heads(files, kPrefix);

  magic_t cookie = magic_open(MAGIC_MIME_TYPE);
  if (cookie == nullptr || magic_load(cookie, nullptr) != 0) {
    std::fprintf(stderr, "bytes: libmagic cannot load its database\n");
    return 1;
  }

  std::vector<long> reps_tarvok, reps_magic;
  for (const Buffer& b : buffers) {  // warms both sides and sizes the timing blocks
    reps_tarvok.push_back(bench::calibrate([&](long r) { return time_tarvok(b, r); }));
    reps_magic.push_back(bench::calibrate([&](long r) { return time_magic(cookie, b, r); }));
  }

  size_t n = buffers.size();
  std::vector<std::vector<double>> t_tarvok(n), t_magic(n);
  for (long round = 0; round < rounds; round++) {
    for (size_t i = 0; i < n; i++) {
      // Alternate which side goes first so neither always runs on the other's warm caches.
      if ((round + static_cast<long>(i)) % 2 == 0) {
        t_tarvok[i].push_back(time_tarvok(buffers[i], reps_tarvok[i]));
        t_magic[i].push_back(time_magic(cookie, buffers[i], reps_magic[i]));
      } else {
        t_magic[i].push_back(time_magic(cookie, buffers[i], reps_magic[i]));
        t_tarvok[i].push_back(time_tarvok(buffers[i], reps_tarvok[i]));
      }
    }
  }
  magic_close(cookie);

  std::vector<double> med_tarvok, med_magic, ratios;
  double sum_tarvok = 0, sum_magic = 0;
  size_t worst = 0, slowest = 0;
  for (size_t i = 0; i < n; i++) {
    med_tarvok.push_back(bench::median(t_tarvok[i]));
    med_magic.push_back(bench::median(t_magic[i]));
    ratios.push_back(med_magic[i] / med_tarvok[i]);
    sum_tarvok += med_tarvok[i];
    sum_magic += med_magic[i];
    if (ratios[i] < ratios[worst]) worst = i;
    if (med_tarvok[i] > med_tarvok[slowest]) slowest = i;
  }
  double m_tarvok = bench::median(med_tarvok), m_magic = bench::median(med_magic);
  double ratio = m_magic / m_tarvok;

  std::printf("bytes in memory: %zu buffers (first %llu bytes of each corpus file), %ld rounds\n",
              n, static_cast<unsigned long long>(kPrefix), rounds);
  std::printf("  tarvok_sniff       median per buffer %10.2f us\n", m_tarvok * 1e6);
  std::printf("  libmagic           median per buffer %10.2f us\n", m_magic * 1e6);
  std::printf("  ratio of medians   %.1fx  (goal: at least 50x)  %s\n", ratio,
              ratio >= 50 ? "MET" : "NOT MET");
  std::printf("  per-buffer ratio   median %.1fx, lowest %.1fx (%s: tarvok %.2f us, libmagic %.2f us)\n",
              bench::median(ratios), ratios[worst], buffers[worst].name.c_str(),
              med_tarvok[worst] * 1e6, med_magic[worst] * 1e6);
  std::printf("  all buffers        tarvok %.3f ms, libmagic %.3f ms, ratio %.1fx\n", sum_tarvok * 1e3,
              sum_magic * 1e3, sum_magic / sum_tarvok);
  std::printf("  slowest for tarvok %s (%.2f us)\n", buffers[slowest].name.c_str(),
              med_tarvok[slowest] * 1e6);
  if (bench::option(argc, argv, "detail", 0)) {
    for (size_t i = 0; i < n; i++) {
      std::printf("  %-28s tarvok %8.2f us  libmagic %9.2f us  %7.1fx\n", buffers[i].name.c_str(),
                  med_tarvok[i] * 1e6, med_magic[i] * 1e6, ratios[i]);
    }
  }
  return 0;
}
