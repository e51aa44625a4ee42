// The cost of the extra rules: tarvok_sniff with the options of sniff_raw()'s defaults (the
// extended context, no supplied type, extra rules on) against the same with the extra rules off,
// interleaved buffer by buffer over several rounds; each side's time per buffer is the median of
// its rounds.
//   1. real 4 KiB text heads: the first 4 KiB of text files of the machine (labelled text from
//      their bytes), the median per buffer on each side and their ratio, and the ratio of sums;
//   2. real 4 KiB binary heads: the same ratios, over all of them and over those the published
//      rules leave as application/octet-stream (where every row of the binary signature table
//      and every binary reader is tried);
//   3. the worst case of any 64 KiB head: the highest per-buffer ratio over the first 64 KiB of
//      text and binary files of the machine and over heads built to be hard for line-based and
//      statistical checks (blank lines, one line of random printable ASCII, ...).
// Usage: bench_extra [--rounds=5] [--text=5000] [--wide=1000] [--root=/usr]
#include <cstring>
#include <random>

#include "bench_support.h"
#include "catalogue/type_ids.h"
#include "tarvok.h"

namespace {
constexpr uint64_t kHead = 4096;
constexpr uint64_t kWideHead = 65536;
constexpr double kGoalText = 1.3;
constexpr double kGoalWorst = 3.0;
constexpr double kGoalBinary = 1.1;

using Buffer = bench::Head;

double time_sniff(const Buffer& b, int32_t extra, long reps) {
  SniffOptions options = tarvok::default_options();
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

struct OnOff {
  std::vector<double> off, on;  // median seconds per buffer
};

OnOff race(const std::vector<Buffer>& buffers, long rounds) {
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
  OnOff out;
  for (size_t i = 0; i < n; i++) {
    out.off.push_back(bench::median(t_off[i]));
    out.on.push_back(bench::median(t_on[i]));
  }
  return out;
}

// Heads built to be hard for the extra rules' line walks and statistics.
std::vector<bench::Bytes> built_heads() {
  std::vector<bench::Bytes> heads;
  heads.emplace_back(kWideHead, '\n');                              // blank lines
  bench::Bytes crlf;
  while (crlf.size() < kWideHead) crlf.insert(crlf.end(), {'\r', '\n'});
  heads.push_back(crlf);                                            // blank CR LF lines
  std::mt19937 rng(24);
  bench::Bytes printable(kWideHead);
  for (uint8_t& c : printable) c = static_cast<uint8_t>(0x20 + rng() % 95);
  heads.push_back(printable);                                       // one line of random ASCII
  bench::Bytes words;
  while (words.size() < kWideHead) words.push_back(rng() % 7 == 0 ? ' ' : static_cast<uint8_t>('a' + rng() % 26));
  heads.push_back(words);                                           // one line of words
  bench::Bytes commas;
  while (commas.size() < kWideHead) commas.insert(commas.end(), {'a', ',', '\n'});
  heads.push_back(commas);                                          // many short CSV rows
  bench::Bytes spaces(kWideHead, ' ');
  heads.push_back(spaces);                                          // one blank line
  return heads;
}
}  // namespace

int main(int argc, char** argv) {
  const long rounds = bench::option(argc, argv, "rounds", 5);
  const size_t n_text = static_cast<size_t>(bench::option(argc, argv, "text", 5000));
  const size_t n_wide = static_cast<size_t>(bench::option(argc, argv, "wide", 1000));
  const std::string root = bench::option_text(argc, argv, "root", "/usr");

  bench::TreeHeads heads;
  bench::tree_heads(root, kHead, n_text, &heads);
  if (heads.text.empty()) {
    std::fprintf(stderr, "extra: no text files under %s\n", root.c_str());
    return 1;
  }
  const OnOff text = race(heads.text, rounds);
  double sum_off = 0, sum_on = 0;
  std::vector<double> ratios;
  for (size_t i = 0; i < text.off.size(); i++) {
    sum_off += text.off[i];
    sum_on += text.on[i];
    ratios.push_back(text.on[i] / text.off[i]);
  }
  const double m_off = bench::median(text.off), m_on = bench::median(text.on);
  const double ratio = m_on / m_off;
  std::printf("extra rules: %zu real text heads (first %llu bytes of text files of %s), %ld rounds\n",
              heads.text.size(), static_cast<unsigned long long>(kHead), root.c_str(), rounds);
  std::printf("  options: tarvok_sniff, the extended context, no supplied type; extra = TRUE (the default) against FALSE\n");
  std::printf("  extra = FALSE      median per buffer %8.2f us\n", m_off * 1e6);
  std::printf("  extra = TRUE       median per buffer %8.2f us\n", m_on * 1e6);
  std::printf("  ratio of medians   %.2fx  (goal: at most %.1fx)  %s\n", ratio, kGoalText,
              ratio <= kGoalText ? "MET" : "NOT MET");
  std::printf("  median per-buffer ratio %.2fx; ratio of sums %.2fx\n", bench::median(ratios),
              sum_on / sum_off);

  // Binary heads: what the table of signatures and the binary readers cost.
  if (!heads.binary.empty()) {
    const OnOff bin = race(heads.binary, rounds);
    std::vector<double> off_octet, on_octet;
    for (size_t i = 0; i < heads.binary.size(); i++) {
      SniffOptions options = tarvok::default_options();
      options.extra = 0;
      options.partial = heads.binary[i].partial ? 1 : 0;
      SniffResult r;
      tarvok_sniff(heads.binary[i].data, heads.binary[i].len, &options, &r);
      if (r.type == tarvok::types::application_octet_stream) {
        off_octet.push_back(bin.off[i]);
        on_octet.push_back(bin.on[i]);
      }
    }
    const double b_ratio = bench::median(bin.on) / bench::median(bin.off);
    std::printf("extra rules on binary heads: %zu real binary heads (first %llu bytes of binary files of %s), %ld rounds\n",
                heads.binary.size(), static_cast<unsigned long long>(kHead), root.c_str(), rounds);
    std::printf("  extra = FALSE      median per buffer %8.2f us\n", bench::median(bin.off) * 1e6);
    std::printf("  extra = TRUE       median per buffer %8.2f us\n", bench::median(bin.on) * 1e6);
    std::printf("  ratio of medians   %.2fx  (goal: at most %.1fx)  %s\n", b_ratio, kGoalBinary,
                b_ratio <= kGoalBinary ? "MET" : "NOT MET");
    if (!off_octet.empty()) {
      std::printf("  the %zu left as application/octet-stream: off %.2f us, on %.2f us, ratio of medians %.2fx\n",
                  off_octet.size(), bench::median(off_octet) * 1e6, bench::median(on_octet) * 1e6,
                  bench::median(on_octet) / bench::median(off_octet));
    }
  }

  // The worst case over 64 KiB heads, real and built.
  bench::TreeHeads wide;
  bench::tree_heads(root, kWideHead, n_wide / 2, &wide);
  std::vector<bench::Bytes> built = built_heads();
  std::vector<Buffer> all = wide.text;
  all.insert(all.end(), wide.binary.begin(), wide.binary.end());
  const char* built_names[] = {"built: 64 KiB of blank lines", "built: 64 KiB of blank CR LF lines",
                               "built: one line of random printable ASCII", "built: one line of words",
                               "built: 21,845 rows \"a,\"", "built: one line of spaces"};
  for (size_t k = 0; k < built.size(); k++) {
    all.push_back({built_names[k], built[k].data(), built[k].size(), true});
  }
  const OnOff w = race(all, rounds);
  size_t worst = 0;
  for (size_t i = 0; i < all.size(); i++) {
    if (w.on[i] / w.off[i] > w.on[worst] / w.off[worst]) worst = i;
  }
  const double worst_ratio = w.on[worst] / w.off[worst];
  std::printf("extra rules, worst case: %zu heads of at most %llu bytes (%zu text and %zu binary files of %s, %zu built), %ld rounds\n",
              all.size(), static_cast<unsigned long long>(kWideHead), wide.text.size(), wide.binary.size(),
              root.c_str(), built.size(), rounds);
  std::printf("  highest per-buffer ratio %.2fx: %s (off %.2f us, on %.2f us)  (goal: at most %.1fx)  %s\n",
              worst_ratio, all[worst].name.c_str(), w.off[worst] * 1e6, w.on[worst] * 1e6, kGoalWorst,
              worst_ratio <= kGoalWorst ? "MET" : "NOT MET");
  const size_t n_real = all.size() - built.size();
  size_t worst_real = 0;
  for (size_t i = 0; i < n_real; i++) {
    if (w.on[i] / w.off[i] > w.on[worst_real] / w.off[worst_real]) worst_real = i;
  }
  if (n_real > 0) {
    std::printf("  highest over the files alone %.2fx: %s (off %.2f us, on %.2f us)\n",
                w.on[worst_real] / w.off[worst_real], all[worst_real].name.c_str(),
                w.off[worst_real] * 1e6, w.on[worst_real] * 1e6);
  }
  for (size_t k = n_real; k < all.size(); k++) {
    std::printf("    %-44s off %8.2f us  on %8.2f us  %5.2fx\n", all[k].name.c_str(), w.off[k] * 1e6,
                w.on[k] * 1e6, w.on[k] / w.off[k]);
  }
  return 0;
}
