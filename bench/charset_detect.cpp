// The cost of the encoding detector: tarvok_sniff with the extra rules (as sniff_files() runs it)
// over the first 4 KiB of real files in legacy encodings, against the same sniff over the first
// 4 KiB of their UTF-8 siblings (which the detector never sees): Vim's tutors as Debian's
// vim-runtime ships them, in ROOT (--root=DIR, default /). Each side's time per buffer is the
// median of its rounds, interleaved; the figures are per pair and their median ratio.
#include <cstring>

#include "bench_support.h"
#include "tarvok.h"

namespace {
constexpr uint64_t kPrefix = 4096;
constexpr double kGoalRatio = 3.0;
// Tutor files in a legacy encoding, each beside its UTF-8 sibling.
constexpr const char* kPairs[][2] = {
    {"tutor.ja.sjis", "tutor.ja.utf-8"}, {"tutor.ja.euc", "tutor.ja.utf-8"},
    {"tutor.zh.big5", "tutor.zh.utf-8"}, {"tutor.zh.euc", "tutor.zh.utf-8"},
    {"tutor.ko.euc", "tutor.ko.utf-8"},  {"tutor.ru", "tutor.ru.utf-8"},
    {"tutor.ru.cp1251", "tutor.ru.utf-8"}, {"tutor.el", "tutor.el.utf-8"},
    {"tutor.pl", "tutor.pl.utf-8"},      {"tutor.cs.cp1250", "tutor.cs.utf-8"},
    {"tutor.tr.iso9", "tutor.tr.utf-8"}, {"tutor.fr", "tutor.fr.utf-8"},
};

double time_sniff(const std::vector<uint8_t>& b, long reps) {
  SniffOptions options;
  std::memset(&options, 0, sizeof options);
  options.supplied_id = -1;
  options.partial = 1;
  options.extra = 1;
  SniffResult result;
  double t0 = bench::now_seconds();
  for (long i = 0; i < reps; i++) {
    tarvok_sniff(b.data(), b.size(), &options, &result);
    bench::keep(result.type);
  }
  return (bench::now_seconds() - t0) / static_cast<double>(reps);
}
}  // namespace

int main(int argc, char** argv) {
  const long rounds = bench::option(argc, argv, "rounds", 9);
  const std::string root = bench::option_text(argc, argv, "root", "/");
  const std::string dir = root + "/usr/share/vim/vim90/tutor/";
  std::vector<double> ratios;
  std::printf("%-18s %12s %12s %7s\n", "file", "legacy us", "utf-8 us", "ratio");
  for (const auto& pair : kPairs) {
    std::vector<uint8_t> legacy = bench::read_file(dir + pair[0]);
    std::vector<uint8_t> utf8 = bench::read_file(dir + pair[1]);
    if (legacy.empty() || utf8.empty()) {
      std::fprintf(stderr, "charset: %s or %s missing under %s\n", pair[0], pair[1], dir.c_str());
      return 1;
    }
    if (legacy.size() > kPrefix) legacy.resize(kPrefix);
    if (utf8.size() > kPrefix) utf8.resize(kPrefix);
    const long reps = bench::calibrate([&](long r) { return time_sniff(legacy, r); });
    std::vector<double> a, b;
    for (long round = 0; round < rounds; round++) {
      if (round % 2 == 0) {
        a.push_back(time_sniff(legacy, reps));
        b.push_back(time_sniff(utf8, reps));
      } else {
        b.push_back(time_sniff(utf8, reps));
        a.push_back(time_sniff(legacy, reps));
      }
    }
    const double ta = bench::median(a), tb = bench::median(b);
    ratios.push_back(ta / tb);
    std::printf("%-18s %12.2f %12.2f %7.2f\n", pair[0], ta * 1e6, tb * 1e6, ta / tb);
  }
  const double med = bench::median(ratios);
  std::printf("median ratio %.2f (goal <= %.1f)\n", med, kGoalRatio);
  return med <= kGoalRatio ? 0 : 1;
}
