// The cost of the extra rules, and of the published rules against the bytes themselves:
// tarvok_sniff with the options of sniff_raw()'s defaults (the extended context, no supplied type,
// extra rules on) against the same with the extra rules off and against one SSE2 pass over the
// bytes (the least any look at every byte costs), interleaved buffer by buffer over several
// rounds; each side's time per buffer is the median of its rounds.
//   1. real 4 KiB heads: the first 4 KiB of text and of binary files of the machine (told apart
//      by their bytes), or of the files of a list (--list=FILE: one path a line, or a label list);
//   2. the worst-case set, each case cut to 4 KiB and to 64 KiB: inputs that send a step down a
//      rare path (UTF-16 without a byte order mark, one stray byte, R data in bzip2 and xz, bytes
//      from 80 up, CR LF, one long line, blank lines, text of many scripts), real or built;
//   3. the highest ratio over real 64 KiB heads and the heads built to strain the line walks
//      (bench::built_heads, which tools/extra/count-text counts in instructions).
// Every figure is printed beside its goal with the command and the load average.
// Usage: bench_extra [--rounds=5] [--text=5000] [--wide=1000] [--root=/usr] [--r-root=/usr/lib/R]
//                    [--list=FILE]
#include <cstring>
#include <string>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "bench_support.h"
#include "catalogue/type_ids.h"
#include "tarvok.h"

namespace {
constexpr uint64_t kHead = 4096;
constexpr uint64_t kWideHead = 65536;
// The goals: the defaults on a median real text head against extra = FALSE and against one SSE2
// pass; binary heads against extra = FALSE; every worst case against extra = FALSE, and with
// extra = FALSE against one SSE2 pass.
constexpr double kGoalText = 2.0;
constexpr double kGoalTextPass = 4.0;
constexpr double kGoalBinary = 1.1;
constexpr double kGoalWorst = 5.0;
constexpr double kGoalWorstPass = 4.0;
constexpr size_t kScriptHeads = 6;        // real heads of other scripts in the worst-case set
constexpr double kScriptShare = 0.3;      // ... each with at least this share of bytes from 80 up
constexpr size_t kRDataPerKind = 2;       // real bzip2 and xz R data files in the set

using Buffer = bench::Head;

// One SSE2 pass: every byte compared once, the least a sniff that looks at each byte can cost.
uint32_t one_pass(const uint8_t* p, uint64_t n) {
  uint32_t seen = 0;
  uint64_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
  __m128i acc = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    acc = _mm_or_si128(acc, _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
  }
  seen = static_cast<uint32_t>(_mm_movemask_epi8(acc));
#endif
  for (; i < n; i++) seen |= p[i] < 0x20 || p[i] >= 0x80;
  return seen;
}

enum Side { kOff = 0, kOn = 1, kPass = 2, kSides = 3 };

double time_side(const Buffer& b, int side, long reps) {
  SniffOptions options = tarvok::default_options();
  options.partial = b.partial ? 1 : 0;
  options.extra = side == kOn ? 1 : 0;
  SniffResult result;
  double t0 = bench::now_seconds();
  for (long i = 0; i < reps; i++) {
    if (side == kPass) {
      bench::keep(one_pass(b.data, b.len));
    } else {
      tarvok_sniff(b.data, b.len, &options, &result);
      bench::keep(result.type);
    }
  }
  return (bench::now_seconds() - t0) / static_cast<double>(reps);
}

struct Times {
  std::vector<double> side[kSides];  // median seconds per buffer
  double ratio(size_t i, int a, int b) const { return side[a][i] / side[b][i]; }
};

Times race(const std::vector<Buffer>& buffers, long rounds) {
  const size_t n = buffers.size();
  std::vector<long> reps;
  for (const Buffer& b : buffers) {  // also warms the sniff
    reps.push_back(bench::calibrate([&b](long r) { return time_side(b, kOn, r); }));
  }
  std::vector<std::vector<double>> t[kSides];
  for (auto& s : t) s.resize(n);
  for (long round = 0; round < rounds; round++) {
    for (size_t i = 0; i < n; i++) {
      // Rotate which side goes first so none always runs on another's warm caches.
      for (int k = 0; k < kSides; k++) {
        const int side = static_cast<int>((round + static_cast<long>(i) + k) % kSides);
        // The pass is far cheaper: more repetitions keep its block as long as the others'.
        const long r = side == kPass ? reps[i] * 8 : reps[i];
        t[side][i].push_back(time_side(buffers[i], side, r));
      }
    }
  }
  Times out;
  for (int s = 0; s < kSides; s++) {
    for (size_t i = 0; i < n; i++) out.side[s].push_back(bench::median(t[s][i]));
  }
  return out;
}

const char* met(double figure, double goal) { return figure <= goal ? "MET" : "NOT MET"; }

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a.empty() ? "unknown" : a + " " + b + " " + c + " (1, 5, 15 min)";
}

struct Case {
  std::string name;
  bench::Bytes bytes;
};

bench::Bytes repeat(const std::string& unit, uint64_t size) {
  bench::Bytes b;
  while (b.size() + unit.size() <= size) b.insert(b.end(), unit.begin(), unit.end());
  return b;
}

bool is_ascii(const Buffer& h) {
  for (uint64_t i = 0; i < h.len; i++) {
    if (h.data[i] >= 0x80) return false;
  }
  return true;
}

double high_share(const Buffer& h) {
  uint64_t high = 0;
  for (uint64_t i = 0; i < h.len; i++) high += h.data[i] >= 0x80;
  return h.len == 0 ? 0 : static_cast<double>(high) / static_cast<double>(h.len);
}

// The worst-case set: built inputs, inputs built from a real text (said so in their names), and
// real files of the machine.
std::vector<Case> worst_cases(const bench::TreeHeads& small, const bench::TreeHeads& wide,
                              const std::string& r_root) {
  std::vector<Case> cases;
  cases.push_back({"built: 64 KiB of FF bytes", bench::Bytes(kWideHead, 0xFF)});
  cases.push_back({"built: CR LF lines of text", repeat("a line of some text\r\n", kWideHead)});
  for (auto& built : bench::built_heads(kWideHead)) {
    if (built.name == "blank-lf" || built.name == "random-one-line") {
      cases.push_back({"built: " + built.name, std::move(built.bytes)});
    }
  }
  // A real ASCII text of at least 64 KiB: one byte of windows-1252 in its middle, and the text
  // as UTF-16 without a byte order mark.
  for (const Buffer& h : wide.text) {
    if (h.len < kWideHead || !is_ascii(h)) continue;
    bench::Bytes stray(h.data, h.data + h.len);
    stray[stray.size() / 2] = 0xE9;
    cases.push_back({"one E9 byte in " + h.name, stray});
    bench::Bytes utf16;
    for (uint64_t i = 0; i < h.len / 2; i++) utf16.insert(utf16.end(), {h.data[i], 0});
    cases.push_back({"UTF-16LE, no mark: " + h.name, utf16});
    break;
  }
  // Real text of other scripts: of the real 4 KiB text heads, those with the largest share of
  // bytes from 80 up, one a folder, read again up to 64 KiB.
  std::vector<const Buffer*> scripts;
  for (const Buffer& h : small.text) {
    if (h.len == kHead && high_share(h) >= kScriptShare) scripts.push_back(&h);
  }
  std::sort(scripts.begin(), scripts.end(),
            [](const Buffer* a, const Buffer* b) { return high_share(*a) > high_share(*b); });
  std::vector<std::string> folders;
  for (const Buffer* h : scripts) {
    if (folders.size() >= kScriptHeads) break;
    const std::string folder = h->name.substr(0, h->name.rfind('/'));
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    bench::Bytes b;
    bool partial;
    if (!bench::read_head(h->name, kWideHead, &b, &partial)) continue;
    folders.push_back(folder);
    cases.push_back({"real: " + h->name, b});
  }
  // Real R data compressed with bzip2 and with xz, the smallest first: whole files at 64 KiB.
  std::vector<std::string> files = bench::tree_files(r_root, 600000);
  size_t bz = 0, xz = 0;
  std::vector<std::pair<uint64_t, std::string>> sized;
  for (const std::string& f : files) {
    const size_t dot = f.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : f.substr(dot);
    if (ext != ".rda" && ext != ".RData" && ext != ".rdata") continue;
    struct stat st;
    if (stat(f.c_str(), &st) == 0) sized.push_back({static_cast<uint64_t>(st.st_size), f});
  }
  std::sort(sized.begin(), sized.end());
  for (const auto& s : sized) {
    if (bz >= kRDataPerKind && xz >= kRDataPerKind) break;
    if (s.first < 16 * 1024) continue;  // long enough that the 4 KiB cut is a cut
    bench::Bytes b = bench::read_file(s.second);
    if (b.size() > kWideHead) b.resize(kWideHead);
    const bool is_bz = b.size() > 3 && b[0] == 'B' && b[1] == 'Z' && b[2] == 'h';
    const bool is_xz = b.size() > 6 && b[0] == 0xFD && b[1] == '7' && b[2] == 'z' && b[3] == 'X';
    if (is_bz && bz < kRDataPerKind) {
      bz++;
      cases.push_back({"real bzip2: " + s.second, b});
    } else if (is_xz && xz < kRDataPerKind) {
      xz++;
      cases.push_back({"real xz: " + s.second, b});
    }
  }
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  const long rounds = bench::option(argc, argv, "rounds", 5);
  const size_t n_text = static_cast<size_t>(bench::option(argc, argv, "text", 5000));
  const size_t n_wide = static_cast<size_t>(bench::option(argc, argv, "wide", 1000));
  const std::string root = bench::option_text(argc, argv, "root", "/usr");
  const std::string r_root = bench::option_text(argc, argv, "r-root", "/usr/lib/R");
  const std::string list = bench::option_text(argc, argv, "list", "");
  std::string command = "bench_extra";
  for (int i = 1; i < argc; i++) command += std::string(" ") + argv[i];
  std::printf("command: %s\nload average at the start: %s\n", command.c_str(),
              load_average().c_str());
  std::printf("options: tarvok_sniff, the extended context, no supplied type; extra = TRUE (the "
              "default) against extra = FALSE and against one SSE2 pass over the same bytes\n");

  // 1. Real 4 KiB heads.
  bench::TreeHeads heads;
  const std::string source = list.empty() ? "files of " + root : "the files of " + list;
  if (list.empty()) {
    bench::tree_heads(root, kHead, n_text, &heads);
  } else if (!bench::list_heads(list, kHead, &heads)) {
    std::fprintf(stderr, "extra: cannot read %s\n", list.c_str());
    return 1;
  }
  if (heads.text.empty()) {
    std::fprintf(stderr, "extra: no text among %s\n", source.c_str());
    return 1;
  }
  const Times text = race(heads.text, rounds);
  std::vector<double> ratios;
  double sum_off = 0, sum_on = 0;
  for (size_t i = 0; i < heads.text.size(); i++) {
    ratios.push_back(text.ratio(i, kOn, kOff));
    sum_off += text.side[kOff][i];
    sum_on += text.side[kOn][i];
  }
  const double m_off = bench::median(text.side[kOff]), m_on = bench::median(text.side[kOn]);
  const double m_pass = bench::median(text.side[kPass]);
  std::printf("\n1. %zu real text heads (first %llu bytes of text %s), %ld rounds\n",
              heads.text.size(), static_cast<unsigned long long>(kHead), source.c_str(), rounds);
  std::printf("  one SSE2 pass      median per buffer %8.3f us\n", m_pass * 1e6);
  std::printf("  extra = FALSE      median per buffer %8.3f us\n", m_off * 1e6);
  std::printf("  extra = TRUE       median per buffer %8.3f us\n", m_on * 1e6);
  std::printf("  defaults / extra = FALSE   %6.2fx  (goal: at most %.1fx)  %s\n", m_on / m_off,
              kGoalText, met(m_on / m_off, kGoalText));
  std::printf("  defaults / one SSE2 pass   %6.2fx  (goal: at most %.1fx)  %s\n", m_on / m_pass,
              kGoalTextPass, met(m_on / m_pass, kGoalTextPass));
  std::printf("  median per-buffer ratio %.2fx; ratio of sums %.2fx\n", bench::median(ratios),
              sum_on / sum_off);
  if (!heads.binary.empty()) {
    const Times bin = race(heads.binary, rounds);
    const double b_ratio = bench::median(bin.side[kOn]) / bench::median(bin.side[kOff]);
    std::printf("  %zu binary heads: defaults / extra = FALSE %.2fx (median %.3f against %.3f "
                "us)  (goal: at most %.1fx)  %s\n",
                heads.binary.size(), b_ratio, bench::median(bin.side[kOn]) * 1e6,
                bench::median(bin.side[kOff]) * 1e6, kGoalBinary, met(b_ratio, kGoalBinary));
  }

  // 2. The worst-case set at 4 and 64 KiB.
  bench::TreeHeads wide;
  bench::tree_heads(root, kWideHead, n_wide / 2, &wide);
  const std::vector<Case> cases = worst_cases(heads, wide, r_root);
  std::printf("\n2. worst-case set: %zu cases, each cut to %llu and to %llu bytes, %ld rounds\n",
              cases.size(), static_cast<unsigned long long>(kHead),
              static_cast<unsigned long long>(kWideHead), rounds);
  std::printf("  goals: defaults at most %.1fx extra = FALSE; extra = FALSE at most %.1fx one "
              "SSE2 pass\n",
              kGoalWorst, kGoalWorstPass);
  std::printf("  %-7s %10s %10s %10s %9s %9s  %s\n", "bytes", "pass us", "off us", "on us",
              "on/off", "off/pass", "case");
  int misses_on = 0, misses_off = 0, rows = 0;
  for (uint64_t cut : {kHead, kWideHead}) {
    std::vector<Buffer> buffers;
    for (const Case& c : cases) {
      const uint64_t n = c.bytes.size() < cut ? c.bytes.size() : cut;
      buffers.push_back({c.name, c.bytes.data(), n, c.bytes.size() > cut});
    }
    const Times w = race(buffers, rounds);
    for (size_t i = 0; i < buffers.size(); i++) {
      const double on_off = w.ratio(i, kOn, kOff), off_pass = w.ratio(i, kOff, kPass);
      misses_on += on_off > kGoalWorst;
      misses_off += off_pass > kGoalWorstPass;
      rows++;
      std::printf("  %-7llu %10.3f %10.3f %10.3f %8.2fx%s %8.2fx%s  %s\n",
                  static_cast<unsigned long long>(buffers[i].len), w.side[kPass][i] * 1e6,
                  w.side[kOff][i] * 1e6, w.side[kOn][i] * 1e6, on_off,
                  on_off > kGoalWorst ? "!" : " ", off_pass, off_pass > kGoalWorstPass ? "!" : " ",
                  buffers[i].name.c_str());
    }
  }
  std::printf("  defaults within %.1fx extra = FALSE: %d of %d rows  %s\n", kGoalWorst,
              rows - misses_on, rows, misses_on == 0 ? "MET" : "NOT MET");
  std::printf("  extra = FALSE within %.1fx one SSE2 pass: %d of %d rows  %s  (\"!\": beyond "
              "the goal)\n",
              kGoalWorstPass, rows - misses_off, rows, misses_off == 0 ? "MET" : "NOT MET");

  // 3. The highest ratio over real 64 KiB heads and heads built for the line walks.
  const std::vector<bench::BuiltHead> built = bench::built_heads(kWideHead);
  std::vector<Buffer> all = wide.text;
  all.insert(all.end(), wide.binary.begin(), wide.binary.end());
  const size_t n_real = all.size();
  for (const auto& c : built) all.push_back({"built: " + c.name, c.bytes.data(), c.bytes.size(), true});
  const Times w = race(all, rounds);
  size_t worst = 0, worst_real = 0;
  for (size_t i = 0; i < all.size(); i++) {
    if (w.ratio(i, kOn, kOff) > w.ratio(worst, kOn, kOff)) worst = i;
    if (i < n_real && w.ratio(i, kOn, kOff) > w.ratio(worst_real, kOn, kOff)) worst_real = i;
  }
  std::printf("\n3. the highest ratio: %zu heads of at most %llu bytes (%zu text and %zu binary "
              "files of %s, %zu built), %ld rounds\n",
              all.size(), static_cast<unsigned long long>(kWideHead), wide.text.size(),
              wide.binary.size(), root.c_str(), built.size(), rounds);
  std::printf("  highest %.2fx: %s (off %.2f us, on %.2f us)  (goal: at most %.1fx)  %s\n",
              w.ratio(worst, kOn, kOff), all[worst].name.c_str(), w.side[kOff][worst] * 1e6,
              w.side[kOn][worst] * 1e6, kGoalWorst, met(w.ratio(worst, kOn, kOff), kGoalWorst));
  if (n_real > 0) {
    std::printf("  highest over the files alone %.2fx: %s (off %.2f us, on %.2f us)\n",
                w.ratio(worst_real, kOn, kOff), all[worst_real].name.c_str(),
                w.side[kOff][worst_real] * 1e6, w.side[kOn][worst_real] * 1e6);
  }
  for (size_t k = n_real; k < all.size(); k++) {
    std::printf("    %-44s off %8.2f us  on %8.2f us  %5.2fx\n", all[k].name.c_str(),
                w.side[kOff][k] * 1e6, w.side[kOn][k] * 1e6, w.ratio(k, kOn, kOff));
  }
  std::printf("\nload average at the end: %s\n", load_average().c_str());
  return 0;
}
