// Program text: the language model over the features of text_features.h.
#include <climits>
#include <cstring>

#include "extra/text_extra.h"
#include "extra/text_features.h"

namespace tarvok {
namespace {
#include "extra/text_program_model.inc"

// A feature counts at most this often: a word repeated through a file is no more evidence.
constexpr uint8_t kFeatureRepeatMax = 3;
// A language is named only after this many features counted ...
constexpr int32_t kMinFeatures = 12;
// ... when its log-likelihood beats every other language's by kLeadOverRunnerUp, and that of
// text that is no program by kLeadOverOther, both in eighths of a nat per square root of the
// features counted (the spread of a sum of that many weights grows with its square root).
constexpr int32_t kLeadOverRunnerUp = 8;
constexpr int32_t kLeadOverOther = 20;
// Every kDecideEveryLines lines the scan stops once the leads are kDecisiveFactor times those.
constexpr uint32_t kDecideEveryLines = 8;
constexpr int32_t kDecisiveFactor = 3;

// Scores are summed in 16 bits, a whole number of vectors wide, over at most kWideAddsMax
// features, then carried into 32 bits: a feature's weights then add in three vector steps.
constexpr int32_t kScoreLanes = 24;
constexpr uint32_t kWideAddsMax = 256;
static_assert(kScoreLanes >= kModelClassCount && kScoreLanes % 8 == 0, "whole vectors");

struct WideWeights {
  int16_t w[kModelRows][kScoreLanes];
};
constexpr WideWeights widen_weights() {
  WideWeights t{};
  for (uint32_t r = 0; r < kModelRows; r++) {
    for (int32_t k = 0; k < kModelClassCount; k++) t.w[r][k] = kModelWeights[r][k];
  }
  return t;
}
constexpr WideWeights kWideWeights = widen_weights();
constexpr bool weights_fit_16_bits() {
  for (uint32_t r = 0; r < kModelRows; r++) {
    for (int32_t k = 0; k < kModelClassCount; k++) {
      const int32_t w = kModelWeights[r][k];
      if (w * static_cast<int32_t>(kWideAddsMax) < -32768 ||
          w * static_cast<int32_t>(kWideAddsMax) > 32767) {
        return false;
      }
    }
  }
  return true;
}
static_assert(weights_fit_16_bits(), "kWideAddsMax weights of one class fit in 16 bits");

struct Scores {
  int32_t score[kModelClassCount];
  int32_t counted;
  int16_t recent[kScoreLanes];  // the weights of the features counted since the last carry
  uint32_t recent_adds;
  uint8_t seen[kModelRows];  // how often the feature of each row was counted (a row per slot)
};

void carry(Scores* s) {
  for (int32_t k = 0; k < kModelClassCount; k++) s->score[k] += s->recent[k];
  std::memset(s->recent, 0, sizeof s->recent);
  s->recent_adds = 0;
}

#if defined(__GNUC__) || defined(__clang__)
typedef int16_t Lanes16 __attribute__((vector_size(16)));
inline void add_weights(Scores* s, const int16_t* w) {
  for (int32_t k = 0; k < kScoreLanes; k += 8) {
    Lanes16 a, b;
    std::memcpy(&a, s->recent + k, sizeof a);
    std::memcpy(&b, w + k, sizeof b);
    a += b;
    std::memcpy(s->recent + k, &a, sizeof a);
  }
}
#else
inline void add_weights(Scores* s, const int16_t* w) {
  for (int32_t k = 0; k < kScoreLanes; k++) s->recent[k] = static_cast<int16_t>(s->recent[k] + w[k]);
}
#endif

void add_feature(Scores* s, uint32_t h) {
  uint32_t i = h & (kModelSlots - 1);
  // The table is at most half full, so a probe ends at an empty slot soon.
  for (uint32_t probes = 0; probes < kModelSlots; probes++) {
    uint32_t slot = kModelHashes[i];
    if (slot == h) {
      const uint16_t row = kModelRowOf[i];
      if (s->seen[row] >= kFeatureRepeatMax) return;
      s->seen[row]++;
      s->counted++;
      if (s->recent_adds == kWideAddsMax) carry(s);
      add_weights(s, kWideWeights.w[row]);
      s->recent_adds++;
      return;
    }
    if (slot == 0) return;
    i = (i + 1) & (kModelSlots - 1);
  }
}

// The best language when it leads clearly enough, else kTextNone.
TextKind decide(const Scores& s, int32_t factor) {
  if (s.counted < kMinFeatures) return kTextNone;
  int32_t best = kTextOther + 1;
  for (int32_t k = best + 1; k < kModelClassCount; k++) {
    if (s.score[k] > s.score[best]) best = k;
  }
  int64_t runner_up = INT32_MIN;
  for (int32_t k = kTextOther + 1; k < kModelClassCount; k++) {
    if (k != best && s.score[k] > runner_up) runner_up = s.score[k];
  }
  // lead >= L * sqrt(counted), compared squared.
  const int64_t n = s.counted;
  const int64_t lead = s.score[best] - runner_up;
  const int64_t over_other = static_cast<int64_t>(s.score[best]) - s.score[kTextOther];
  const int64_t l1 = static_cast<int64_t>(kLeadOverRunnerUp) * factor;
  const int64_t l2 = static_cast<int64_t>(kLeadOverOther) * factor;
  if (lead <= 0 || lead * lead < l1 * l1 * n) return kTextNone;
  if (over_other <= 0 || over_other * over_other < l2 * l2 * n) return kTextNone;
  return static_cast<TextKind>(best);
}

// Syntax of C++ that C lacks. One of the strong ones settles it; the others, two together.
struct CppMark {
  const char* text;
  uint8_t n;
  bool strong;
};
constexpr CppMark kCppMarks[] = {
    {"namespace ", 10, true}, {"template <", 10, true}, {"template<", 9, true},
    {"std::", 5, true},       {"public:", 7, false},    {"private:", 8, false},
    {"protected:", 10, false}, {"typename ", 9, false}, {"nullptr", 7, false},
    {"constexpr ", 10, false}, {"virtual ", 8, false},  {"::", 2, false},
};
constexpr size_t kCppMarkCount = sizeof kCppMarks / sizeof kCppMarks[0];
constexpr uint64_t kCppScanBytes = kFeatureScanBytes;

constexpr size_t str_len(const char* s) { return *s == '\0' ? 0 : 1 + str_len(s + 1); }
constexpr bool mark_lengths_hold() {
  for (const CppMark& m : kCppMarks) {
    if (str_len(m.text) != m.n) return false;
  }
  return true;
}
static_assert(mark_lengths_hold(), "each mark's length is its text's");

// The marks that begin with each byte, as bits of kCppMarks: most bytes begin none.
struct CppLeads {
  uint16_t marks[256];
};
constexpr CppLeads make_cpp_leads() {
  CppLeads t{};
  for (size_t k = 0; k < kCppMarkCount; k++) {
    const uint8_t first = static_cast<uint8_t>(kCppMarks[k].text[0]);
    t.marks[first] = static_cast<uint16_t>(t.marks[first] | (1u << k));
  }
  return t;
}
constexpr CppLeads kCppLeads = make_cpp_leads();

bool has_cpp_syntax(const uint8_t* d, uint64_t len) {
  if (len > kCppScanBytes) len = kCppScanBytes;
  uint32_t marks = 0;
  uint16_t seen = 0;
  for (uint64_t i = 0; i < len; i++) {
    const uint8_t b = d[i];
    uint32_t lead = kCppLeads.marks[b];
    if (lead == 0) continue;
    // Words only at a word's start, so "my_namespace " or "btemplate<" do not count.
    if (i > 0 && b != ':' && features::is_word_byte(d[i - 1])) continue;
    for (; lead != 0; lead &= lead - 1) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(lead));
      const CppMark& m = kCppMarks[k];
      if (i + m.n > len || std::memcmp(d + i, m.text, m.n) != 0) continue;
      if (m.strong) return true;
      if ((seen & (1u << k)) == 0) {
        seen = static_cast<uint16_t>(seen | (1u << k));
        if (++marks >= 2) return true;
      }
    }
  }
  return false;
}

// Text that is no program by a wide margin over every language: the scan can stop.
bool prose_settled(const Scores& s) {
  if (s.counted < kMinFeatures) return false;
  int32_t best = kTextOther + 1;
  for (int32_t k = best + 1; k < kModelClassCount; k++) {
    if (s.score[k] > s.score[best]) best = k;
  }
  const int64_t lead = static_cast<int64_t>(s.score[kTextOther]) - s.score[best];
  const int64_t l = static_cast<int64_t>(kLeadOverOther) * kDecisiveFactor;
  return lead > 0 && lead * lead >= l * l * s.counted;
}
}  // namespace

TextKind classify_program_text(const uint8_t* d, uint64_t len) {
  Scores s;
  std::memset(&s, 0, sizeof s);
  uint32_t lines = 0;
  TextKind early = kTextNone;
  bool settled = false;
  visit_text_features(d, len, [&](uint32_t h) {
    if (h != 0) {
      add_feature(&s, h);
      return true;
    }
    if (++lines % kDecideEveryLines != 0) return true;
    carry(&s);
    early = decide(s, kDecisiveFactor);
    settled = early != kTextNone || prose_settled(s);
    return !settled;
  });
  carry(&s);
  const TextKind kind = settled ? early : decide(s, 1);
  return kind == kTextC && has_cpp_syntax(d, len) ? kTextCpp : kind;
}
}  // namespace tarvok
