// Program text: the language model over the features of features.h.
#include <climits>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "extra/text/text.h"
#include "extra/text/features.h"
#include "extra/text/features_version.h"

namespace tarvok {
namespace {
#include "extra/text/program_model.inc"

static_assert(kModelFeatureVersion == kFeatureCodeVersion,
              "the language model was trained with other features: retrain it (tools/model/)");
static_assert(kModelTableClasses == kModelClassCount, "a weight per class of TextKind");
static_assert(kModelLanes >= kModelClassCount && kModelLanes % 16 == 0, "whole vectors");

// The decision's settings come with the model (its trainer simulates this scorer): a feature
// counts at most kModelRepeatMax times; a class is chosen after kModelMinFeatures features
// counted, with the lead its threshold asks over every other class (prose and text without a
// named language need kModelUnnamedLead); every kModelDecideEveryLines lines the scan stops once
// a lead is kModelDecisiveFactor times that.

// Scores are summed in 16 bits over at most kWideAddsMax features, then carried into 32 bits.
constexpr uint32_t kWideAddsMax = 256;
static_assert(127 * kWideAddsMax <= 32767, "kWideAddsMax weights of one class fit in 16 bits");
constexpr uint32_t kSlotMask = (1u << kModelSlotBits) - 1;

struct Scores {
  int32_t score[kModelLanes];
  alignas(16) int16_t recent[kModelLanes];  // the weights counted since the last carry
  int32_t counted;
  uint32_t recent_adds;
  uint8_t seen[kModelRows];  // how often the feature of each row was counted
};

void carry(Scores* s) {
  for (int32_t k = 0; k < kModelLanes; k++) s->score[k] += s->recent[k];
  std::memset(s->recent, 0, sizeof s->recent);
  s->recent_adds = 0;
}

#if defined(__GNUC__) || defined(__clang__)
typedef int8_t Bytes16 __attribute__((vector_size(16)));
typedef int16_t Lanes16 __attribute__((vector_size(32)));
inline void add_weights(Scores* s, const int8_t* w) {
  for (int32_t k = 0; k < kModelLanes; k += 16) {
    Bytes16 b;
    Lanes16 a;
    std::memcpy(&b, w + k, sizeof b);
    std::memcpy(&a, s->recent + k, sizeof a);
    a += __builtin_convertvector(b, Lanes16);
    std::memcpy(s->recent + k, &a, sizeof a);
  }
}
#else
inline void add_weights(Scores* s, const int8_t* w) {
  for (int32_t k = 0; k < kModelLanes; k++) s->recent[k] = static_cast<int16_t>(s->recent[k] + w[k]);
}
#endif

// The tags the table holds, one bit each (folded to kTagFilterBits): most features of a text
// are not in the model, and this turns them away without walking a probe chain.
constexpr uint32_t kTagFilterBits = 1u << 15;
static_assert(kTagFilterBits <= 1u << 16, "the filter's bits are a hash's tag bits");
struct TagFilter {
  uint64_t words[kTagFilterBits / 64];
};
constexpr TagFilter make_tag_filter() {
  TagFilter f{};
  for (uint32_t slot : kModelSlots) {
    if (slot == 0) continue;
    const uint32_t t = (slot >> 16) & (kTagFilterBits - 1);
    f.words[t / 64] |= uint64_t{1} << (t % 64);
  }
  // may_hold() looks a hash up by its low bits as they are; a hash whose tag bits are all zero
  // is stored under tag 1, so bit 0 answers for bit 1 too.
  if ((f.words[0] & 2u) != 0) f.words[0] |= 1u;
  return f;
}
constexpr TagFilter kTagFilter = make_tag_filter();

inline uint32_t feature_tag(uint32_t h) {
  const uint32_t tag = h & 0xFFFFu;
  return tag == 0 ? 1 : tag;
}

// False when the table cannot hold the feature (true may still find no row).
inline bool may_hold(uint32_t h) {
  const uint32_t t = h & (kTagFilterBits - 1);
  return ((kTagFilter.words[t / 64] >> (t % 64)) & 1) != 0;
}

void add_feature(Scores* s, uint32_t h) {
  const uint32_t tag = feature_tag(h);
  uint32_t i = h >> (32 - kModelSlotBits);
  // The table is at most half full, so a probe ends at an empty slot soon.
  for (uint32_t probes = 0; probes <= kSlotMask; probes++) {
    const uint32_t slot = kModelSlots[i];
    if (slot == 0) return;
    if ((slot >> 16) == tag) {
      const uint32_t row = slot & 0xFFFFu;
      if (row >= kModelRows || s->seen[row] >= kModelRepeatMax) return;
      s->seen[row]++;
      s->counted++;
      if (s->recent_adds == kWideAddsMax) carry(s);
      add_weights(s, kModelWeights[row]);
      s->recent_adds++;
      return;
    }
    i = (i + 1) & kSlotMask;
  }
}

// The leading class when its lead is at least factor times what it needs, else kTextNone.
TextKind decide(const Scores& s, int32_t factor) {
  if (s.counted < kModelMinFeatures) return kTextNone;
  // One pass: the first class with the highest score, and the highest score of the others
  // (a tie for the lead leaves a lead of 0).
  int32_t best = 0;
  int64_t runner_up = INT64_MIN;
  for (int32_t k = 1; k < kModelClassCount; k++) {
    if (s.score[k] > s.score[best]) {
      if (s.score[best] > runner_up) runner_up = s.score[best];
      best = k;
    } else if (s.score[k] > runner_up) {
      runner_up = s.score[k];
    }
  }
  // lead >= need * sqrt(counted), compared squared.
  const int64_t lead = s.score[best] - runner_up;
  const int32_t need = kModelThresholds[best] > 0 ? kModelThresholds[best] : kModelUnnamedLead;
  const int64_t l = static_cast<int64_t>(need) * factor;
  if (lead <= 0 || lead * lead < l * l * s.counted) return kTextNone;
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
constexpr unsigned kCppNamespaceMark = 0;  // "namespace " is also an English word
static_assert(kCppMarks[kCppNamespaceMark].n == 10 && kCppMarks[kCppNamespaceMark].text[0] == 'n',
              "the mark of a namespace");

// After "namespace ": a name (or none) and then "{", "=" or ";", as a declaration has them, on
// its line or the next; comments that speak of a namespace go on with words.
bool opens_namespace(const uint8_t* d, uint64_t len) {
  uint64_t i = 0;
  while (i < len && (features::is_word_byte(d[i]) || d[i] == ':')) i++;
  uint32_t breaks = 0;
  while (i < len && (d[i] == ' ' || d[i] == '\t' || d[i] == '\r' || d[i] == '\n')) {
    if (d[i] == '\n' && ++breaks > 1) return false;
    i++;
  }
  return i < len && (d[i] == '{' || d[i] == '=' || d[i] == ';');
}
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

// What a mark found at i counts for: strong, one more weak kind, or nothing.
struct CppHits {
  uint32_t marks = 0;
  uint16_t seen = 0;
};
bool cpp_marks_at(const uint8_t* d, uint64_t len, uint64_t i, CppHits* h) {
  const uint8_t b = d[i];
  uint32_t lead = kCppLeads.marks[b];
  if (lead == 0) return false;
  // Words only at a word's start, so "my_namespace " or "btemplate<" do not count.
  if (i > 0 && b != ':' && features::is_word_byte(d[i - 1])) return false;
  for (; lead != 0; lead &= lead - 1) {
    const unsigned k = static_cast<unsigned>(__builtin_ctz(lead));
    const CppMark& m = kCppMarks[k];
    if (i + m.n > len || std::memcmp(d + i, m.text, m.n) != 0) continue;
    if (k == kCppNamespaceMark && !opens_namespace(d + i + m.n, len - i - m.n)) continue;
    if (m.strong) return true;
    if ((h->seen & (1u << k)) == 0) {
      h->seen = static_cast<uint16_t>(h->seen | (1u << k));
      if (++h->marks >= 2) return true;
    }
  }
  return false;
}

#if defined(__SSE2__) || defined(_M_X64)
// The first two bytes of the marks, each pair once: a place whose two bytes are none of these
// begins no mark, and most places of a text are such.
struct CppPairs {
  uint8_t first[kCppMarkCount];
  uint8_t second[kCppMarkCount];
  size_t count;
};
constexpr CppPairs make_cpp_pairs() {
  CppPairs t{};
  for (const CppMark& m : kCppMarks) {
    bool known = false;
    for (size_t j = 0; j < t.count; j++) {
      known = known || (t.first[j] == static_cast<uint8_t>(m.text[0]) &&
                        t.second[j] == static_cast<uint8_t>(m.text[1]));
    }
    if (known) continue;
    t.first[t.count] = static_cast<uint8_t>(m.text[0]);
    t.second[t.count] = static_cast<uint8_t>(m.text[1]);
    t.count++;
  }
  return t;
}
constexpr CppPairs kCppPairs = make_cpp_pairs();
constexpr size_t kCppPairCount = kCppPairs.count;
constexpr uint64_t kCppBlock = 16;  // bytes an SSE2 register holds

// The pairs as vectors of their bytes, made once a text.
struct CppPairVectors {
  __m128i first[kCppPairCount];
  __m128i second[kCppPairCount];
};
inline void make_cpp_pair_vectors(CppPairVectors* v) {
  for (size_t j = 0; j < kCppPairCount; j++) {
    v->first[j] = _mm_set1_epi8(static_cast<char>(kCppPairs.first[j]));
    v->second[j] = _mm_set1_epi8(static_cast<char>(kCppPairs.second[j]));
  }
}

// The places of [i, i + kCppBlock) whose two bytes begin a mark, a bit each; needs
// i + kCppBlock + 1 <= len.
inline uint32_t cpp_pair_places(const CppPairVectors& v, const uint8_t* d, uint64_t i) {
  const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
  const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 1));
  __m128i any = _mm_setzero_si128();
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 16
#endif
  for (size_t j = 0; j < kCppPairCount; j++) {
    any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi8(v0, v.first[j]),
                                          _mm_cmpeq_epi8(v1, v.second[j])));
  }
  return static_cast<uint32_t>(_mm_movemask_epi8(any));
}
#endif

bool has_cpp_syntax(const uint8_t* d, uint64_t len) {
  if (len > kCppScanBytes) len = kCppScanBytes;
  CppHits h;
  uint64_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
  CppPairVectors pairs;
  if (len >= kCppBlock + 1) make_cpp_pair_vectors(&pairs);
  for (; i + kCppBlock + 1 <= len; i += kCppBlock) {
    for (uint32_t places = cpp_pair_places(pairs, d, i); places != 0; places &= places - 1) {
      if (cpp_marks_at(d, len, i + static_cast<uint64_t>(__builtin_ctz(places)), &h)) return true;
    }
  }
#endif
  for (; i < len; i++) {
    if (cpp_marks_at(d, len, i, &h)) return true;
  }
  return false;
}

}  // namespace

TextKind classify_program_text(const uint8_t* d, uint64_t len, bool legacy_ok) {
  Scores s;
  std::memset(&s, 0, sizeof s);
  uint32_t lines = 0;
  TextKind early = kTextNone;
  bool settled = false;
  bool legacy = false;
  visit_text_features(d, len, [&](uint32_t h) {
    if (h >= features::kFirstFeature) {
      if (may_hold(h)) add_feature(&s, h);
      return true;
    }
    if (h == features::kNotUtf8) {
      legacy = true;
      return true;
    }
    if (++lines % kModelDecideEveryLines != 0) return true;
    carry(&s);
    early = decide(s, kModelDecisiveFactor);
    settled = early != kTextNone;
    return !settled;
  });
  carry(&s);
  const TextKind kind = settled ? early : decide(s, 1);
  // Program text in a legacy encoding is named a language only when its marks leave no doubt;
  // else it stays plain text (and no document markup either).
  if (legacy && !legacy_ok && kind >= 0 && kModelThresholds[kind] > 0) return kTextProgramOther;
  return kind == kTextC && has_cpp_syntax(d, len) ? kTextCpp : kind;
}
}  // namespace tarvok
