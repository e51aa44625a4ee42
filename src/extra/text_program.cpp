// Program text: the language model over the features of text_features.h.
#include <cctype>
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

struct Scores {
  int32_t score[kModelClassCount];
  int32_t counted;
  uint8_t seen[kModelSlots];  // how often the feature of each slot was counted
};

void add_feature(Scores* s, uint32_t h) {
  uint32_t i = h & (kModelSlots - 1);
  // The table is at most half full, so a probe ends at an empty slot soon.
  for (uint32_t probes = 0; probes < kModelSlots; probes++) {
    uint32_t slot = kModelHashes[i];
    if (slot == h) {
      if (s->seen[i] >= kFeatureRepeatMax) return;
      s->seen[i]++;
      s->counted++;
      const int8_t* w = kModelWeights[kModelRowOf[i]];
      for (int32_t k = 0; k < kModelClassCount; k++) s->score[k] += w[k];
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

// Syntax of C++ that C lacks. One of the first three settles it; the others, two together.
constexpr const char* kCppStrong[] = {"namespace ", "template <", "template<", "std::"};
constexpr const char* kCppMarks[] = {"public:", "private:", "protected:", "typename ", "nullptr",
                                     "constexpr ", "virtual ", "::"};
constexpr uint64_t kCppScanBytes = kFeatureScanBytes;

bool has_cpp_syntax(const uint8_t* d, uint64_t len) {
  if (len > kCppScanBytes) len = kCppScanBytes;
  uint32_t marks = 0;
  bool seen[sizeof kCppMarks / sizeof kCppMarks[0]] = {};
  for (uint64_t i = 0; i < len; i++) {
    const uint8_t b = d[i];
    if (b != 'n' && b != 't' && b != 's' && b != 'p' && b != 'c' && b != 'v' && b != ':') {
      continue;
    }
    // Words only at a word's start, so "my_namespace " or "btemplate<" do not count.
    if (i > 0 && b != ':' && (std::isalnum(d[i - 1]) || d[i - 1] == '_')) continue;
    for (const char* w : kCppStrong) {
      const uint64_t n = std::strlen(w);
      if (i + n <= len && std::memcmp(d + i, w, n) == 0) return true;
    }
    for (size_t k = 0; k < sizeof kCppMarks / sizeof kCppMarks[0]; k++) {
      const uint64_t n = std::strlen(kCppMarks[k]);
      if (!seen[k] && i + n <= len && std::memcmp(d + i, kCppMarks[k], n) == 0) {
        seen[k] = true;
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
    early = decide(s, kDecisiveFactor);
    settled = early != kTextNone || prose_settled(s);
    return !settled;
  });
  const TextKind kind = settled ? early : decide(s, 1);
  return kind == kTextC && has_cpp_syntax(d, len) ? kTextCpp : kind;
}
}  // namespace tarvok
