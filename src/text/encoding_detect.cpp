// Wide text and legacy encodings: what the extra rules add to the published charset guess.
#include "text/encoding_detect.h"

#include <cstring>

#include "catalogue/type_ids.h"
#include "text/ascii.h"
#include "text/charset.h"
#include "text/wide_units.h"

namespace tarvok {
namespace {
#include "text/encoding_model.inc"

constexpr uint8_t kFirstHigh = 0x80;
constexpr uint8_t kNotAscii = 0x80;  // stands for any character beyond ASCII in a view
constexpr uint64_t kUtf16Unit = 2;
constexpr uint64_t kUtf32Unit = 4;
constexpr uint64_t kWideUnitsMin = 4;  // shorter runs of zero-laden bytes are not called text
constexpr uint64_t kWideUnitsLong = 64;
constexpr uint64_t kNarrowShareShort = 2;  // one unit in two
constexpr uint64_t kNarrowShareLong = 8;   // one unit in eight
constexpr uint32_t kUnicodeLimit = 0x110000;
constexpr uint32_t kSurrogateFirst = 0xD800;
constexpr uint32_t kHighSurrogateLast = 0xDBFF;
constexpr uint32_t kSurrogateLast = 0xDFFF;
constexpr uint32_t kNonCharacterFFFE = 0xFFFE;
constexpr uint8_t kEsc = 0x1B;
// A multi-byte reading is taken when at least this share (in percent) of its two-byte
// characters are among the language's most frequent, over at least kMultiCharsMin of them.
constexpr uint64_t kMultiHitPercentMin = 50;
constexpr uint64_t kMultiCharsMin = 3;
// A run of at least kMultiCharsClean characters without a stray byte needs only
// kMultiHitPercentClean percent frequent ones, and kMultiLeadNum / kMultiLeadDen times the share
// of the next reading.
constexpr uint64_t kMultiCharsClean = 64;
constexpr uint64_t kMultiHitPercentClean = 20;
constexpr uint64_t kMultiLeadNum = 3;
constexpr uint64_t kMultiLeadDen = 2;
// Stray bytes a multi-byte reading forgives: one per this many characters; a reading with more
// than kMultiErrorsQuick of them over too few characters is given up at once.
constexpr uint64_t kMultiErrorsQuick = 3;
constexpr uint64_t kMultiCharsPerError = 200;
// windows-1252 keeps a single-byte text unless another encoding fits it better by this many
// cost units per pair: Western text must not be lost to a near tie.
constexpr uint64_t kWesternMargin = kCostScale / 4;
constexpr const char* kWestern = "windows-1252";
// After this many pairs, a single-byte model more than kPruneMargin cost units per pair behind
// the best is dropped.
constexpr uint64_t kPrunePairs = 64;
constexpr uint64_t kPruneMargin = 2 * kCostScale;

// Single-byte encodings whose weighed pairs cost within this many units a pair of the best one
// are near ties (a windows code page and the ISO-8859 part that place the letters of the text
// alike): the bytes further on decide between them. At most kNearTiesMax are followed.
constexpr uint64_t kNearTieMargin = kCostScale / 8;
constexpr int kNearTiesMax = 8;
// windows-1252 drops out of a near tie only at this many bytes it reads worse than another.
constexpr uint64_t kWesternLossesMax = 3;
// The walk that settles near ties looks at no more than this many bytes one by one.
constexpr uint64_t kNearTieVisitsMax = 16384;
// The trainer's last two classes: a byte that is no letter, and an unassigned byte.
constexpr uint8_t kClassSymbol = kClassCount - 2;
constexpr uint8_t kClassUnassigned = kClassCount - 1;


bool in(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }

// One character of a multi-byte encoding at d[i..end): its length (0 for a byte that cannot
// start one here, -1 for one cut by the end); *code is its two bytes for a two-byte character
// that a frequency set can hold, else 0. *four is set by gb18030's four-byte form.
int mb_char(int structure, const uint8_t* d, uint64_t i, uint64_t end, uint32_t* code,
            bool* four) {
  *code = 0;
  const uint8_t b = d[i];
  if (b < kFirstHigh) return 1;
  const uint64_t left = end - i;
  const uint8_t c = left >= 2 ? d[i + 1] : 0;
  switch (structure) {
    case kShiftJis:
      if (in(b, 0xA1, 0xDF)) return 1;  // half-width katakana
      if (!in(b, 0x81, 0x9F) && !in(b, 0xE0, 0xFC)) return 0;
      if (left < 2) return -1;
      if (!in(c, 0x40, 0x7E) && !in(c, 0x80, 0xFC)) return 0;
      break;
    case kEucJp:
      if (b == 0x8E) {
        if (left < 2) return -1;
        return in(c, 0xA1, 0xDF) ? 2 : 0;
      }
      if (b == 0x8F) {
        if (left < 3) return -1;
        return in(c, 0xA1, 0xFE) && in(d[i + 2], 0xA1, 0xFE) ? 3 : 0;
      }
      if (!in(b, 0xA1, 0xFE)) return 0;
      if (left < 2) return -1;
      if (!in(c, 0xA1, 0xFE)) return 0;
      break;
    case kGbk:
      if (b == 0x80) return 1;  // the euro sign
      if (b == 0xFF) return 0;
      if (left < 2) return -1;
      if (in(c, 0x30, 0x39)) {
        if (left < 4) return -1;
        if (!in(d[i + 2], 0x81, 0xFE) || !in(d[i + 3], 0x30, 0x39)) return 0;
        *four = true;
        return 4;
      }
      if (!in(c, 0x40, 0x7E) && !in(c, 0x80, 0xFE)) return 0;
      break;
    case kBig5:
      if (!in(b, 0x81, 0xFE)) return 0;
      if (left < 2) return -1;
      if (!in(c, 0x40, 0x7E) && !in(c, 0xA1, 0xFE)) return 0;
      break;
    default:  // kEucKr, with the extended lead and trail bytes the Standard decodes
      if (!in(b, 0x81, 0xFE)) return 0;
      if (left < 2) return -1;
      if (!in(c, 0x41, 0x5A) && !in(c, 0x61, 0x7A) && !in(c, 0x81, 0xFE)) return 0;
      break;
  }
  *code = (uint32_t{b} << 8) | c;
  return 2;
}

bool frequent(const MultiByteModel& m, uint32_t code) {
  return (m.frequent[code >> 6] >> (code & 63)) & 1;
}

uint64_t pair_costs(const SingleByteModel& model, const uint8_t* data, const uint32_t* pairs,
                    uint64_t from, uint64_t to) {
  uint64_t cost = 0;
  for (uint64_t p = from; p < to; p++) {
    const uint32_t i = pairs[p];
    cost += model.costs[model.classes[data[i]] * kClassCount + model.classes[data[i + 1]]];
  }
  return cost;
}

struct MultiScore {
  uint64_t chars;   // two-byte characters
  uint64_t hits;    // of them, frequent in the language
  uint64_t errors;  // bytes that start no character
  bool four;        // a gb18030 four-byte character
};

// The readings of the characters in d[start, end): `start` is a character boundary (the text
// before it is ASCII). ASCII is one character in every structure, so runs of it are stepped over.
MultiScore score_multi(const MultiByteModel& m, const uint8_t* d, uint64_t start, uint64_t end,
                       bool partial, EncodingGuess* work) {
  MultiScore s = {0, 0, 0, false};
  uint64_t i = start;
  while (i < end) {
    if (d[i] < kFirstHigh && end - i >= kAsciiRun && is_ascii_run(d + i)) {
      i += kAsciiRun;
      work->ascii_runs++;
      continue;
    }
    work->bytes_visited++;
    uint32_t code;
    const int step = mb_char(m.structure, d, i, end, &code, &s.four);
    if (step < 0) {
      if (!partial) s.errors++;
      break;
    }
    if (step == 0) {
      s.errors++;
      // Past a few stray bytes, more than the reading forgives: it is not this encoding.
      if (s.errors > kMultiErrorsQuick && s.errors * kMultiCharsPerError > s.chars) break;
      i++;
      continue;
    }
    if (code != 0) {
      s.chars++;
      if (frequent(m, code)) s.hits++;
    }
    i += static_cast<uint64_t>(step);
  }
  return s;
}

// How a single-byte encoding reads a byte from 80 up: 0 a letter, 1 a symbol, 2 unassigned.
int reading(const SingleByteModel& m, uint8_t b) {
  const uint8_t c = m.classes[b];
  return c == kClassUnassigned ? 2 : c == kClassSymbol ? 1 : 0;
}

// Of the near ties (`alive`, the best first), the one the text reads best by: walking the bytes
// beyond ASCII in d[start, end), at each that they read differently, those that read it worse
// (a symbol where another reads a letter, an unassigned byte where another reads either) drop
// out. The first left (the best, when it stays) is the answer; *dropped_western is set when
// windows-1252 was among them and dropped out.
int settle_near_ties(const uint8_t* d, uint64_t start, uint64_t end, int* alive, int count,
                     bool* dropped_western, EncodingGuess* work) {
  bool western = false;
  uint64_t western_losses = 0;
  for (int k = 0; k < count; k++) {
    western |= std::strcmp(kSingleModels[alive[k]].name, kWestern) == 0;
  }
  for (uint64_t i = start, visits = 0; i < end && count > 1 && visits < kNearTieVisitsMax; i++) {
    if (end - i >= kAsciiRun && is_ascii_run(d + i)) {
      i += kAsciiRun - 1;
      work->ascii_runs++;
      continue;
    }
    work->bytes_visited++;
    visits++;
    if (d[i] < kFirstHigh) continue;
    int lowest = 2, highest = 0;
    for (int k = 0; k < count; k++) {
      const int r = reading(kSingleModels[alive[k]], d[i]);
      lowest = r < lowest ? r : lowest;
      highest = r > highest ? r : highest;
    }
    if (lowest == highest) continue;
    int kept = 0;
    for (int k = 0; k < count; k++) {
      const bool worse = reading(kSingleModels[alive[k]], d[i]) != lowest;
      // windows-1252, the web's default, gives way only to several such bytes.
      const bool is_western = std::strcmp(kSingleModels[alive[k]].name, kWestern) == 0;
      if (worse && is_western) western_losses++;
      if (!worse || (is_western && western_losses < kWesternLossesMax)) alive[kept++] = alive[k];
    }
    count = kept;
  }
  bool western_left = false;
  for (int k = 0; k < count; k++) {
    western_left |= std::strcmp(kSingleModels[alive[k]].name, kWestern) == 0;
  }
  *dropped_western = western && !western_left;
  return alive[0];
}

uint32_t load_unit(const uint8_t* u, uint64_t width, bool big) {
  if (width == kUtf16Unit) return big ? (uint32_t{u[0]} << 8) | u[1] : (uint32_t{u[1]} << 8) | u[0];
  return big ? (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3]
             : (uint32_t{u[3]} << 24) | (uint32_t{u[2]} << 16) | (uint32_t{u[1]} << 8) | u[0];
}

bool is_text_control(uint32_t v) {
  return v < 0x20 && v != 0x09 && v != 0x0A && v != 0x0C && v != 0x0D;
}

// Whether every unit from `start` is a character in this form, counting the units whose high
// bytes are zero (ASCII and Latin-1 characters) in *narrow.
bool wide_units_ok(const uint8_t* d, uint64_t n, uint64_t start, uint64_t width, bool big,
                   uint64_t* narrow) {
  *narrow = 0;
  bool high_surrogate = false;
  uint64_t i = start;
  if (width == kUtf16Unit) {
    const WideRun run = check_utf16_blocks(d, n, start, big);
    if (!run.ok) return false;
    i = run.end;
    *narrow = run.narrow;
    high_surrogate = run.high_surrogate;
  }
  for (; i + width <= n; i += width) {
    const uint32_t v = load_unit(d + i, width, big);
    if (v == 0 || is_text_control(v) || v >= kUnicodeLimit) return false;
    if ((v & 0xFFFF) >= kNonCharacterFFFE) return false;
    const bool surrogate = v >= kSurrogateFirst && v <= kSurrogateLast;
    if (width == kUtf32Unit && surrogate) return false;
    if (width == kUtf16Unit) {
      if (high_surrogate != (surrogate && v > kHighSurrogateLast)) return false;
      high_surrogate = surrogate && v <= kHighSurrogateLast;
    }
    if (v < 0x100) (*narrow)++;
  }
  return true;
}

// Unmarked UTF-16 shows itself by its zero bytes: half its characters ASCII or Latin-1, or, over
// a longer run, an eighth (spaces and digits between letters of another script).
bool enough_narrow(uint64_t narrow, uint64_t units) {
  return narrow * kNarrowShareShort >= units ||
         (units >= kWideUnitsLong && narrow * kNarrowShareLong >= units);
}

int32_t newline_of(bool lf, bool crlf, bool cr) {
  const int kinds = int{lf} + int{crlf} + int{cr};
  if (kinds == 0) return kNewlineUnknown;
  if (kinds > 1) return kNewlineMixed;
  return lf ? kNewlineLf : crlf ? kNewlineCrlf : kNewlineCr;
}

void set_name(SniffResult* result, const char* name, int32_t from) {
  std::memset(result->charset_name, 0, sizeof result->charset_name);
  std::memcpy(result->charset_name, name, std::strlen(name));
  result->charset = kCharsetNamed;
  result->charset_from = from;
}

bool named(const SniffResult& result, const char* name) {
  return result.charset == kCharsetNamed &&
         std::strncmp(result.charset_name, name, kCharsetNameSize) == 0;
}

// The structure of a multi-byte legacy encoding named in the result, or -1.
int named_structure(const SniffResult& result) {
  if (result.charset != kCharsetNamed || result.charset_from != kCharsetFromGuess) return -1;
  for (const MultiByteModel& m : kMultiModels) {
    if (named(result, m.name)) return m.structure;
  }
  if (named(result, "gb18030")) return kGbk;
  return -1;
}

uint64_t view_wide(const uint8_t* d, uint64_t n, uint64_t start, uint64_t width, bool big,
                   uint8_t* out) {
  uint64_t k = 0;
  for (uint64_t i = start; i + width <= n && k < kTextViewMax; i += width) {
    const uint32_t v = load_unit(d + i, width, big);
    if (width == kUtf16Unit && v >= kSurrogateFirst && v <= kHighSurrogateLast) continue;
    out[k++] = v < kFirstHigh ? static_cast<uint8_t>(v) : kNotAscii;
  }
  return k;
}

uint64_t view_multibyte(const uint8_t* d, uint64_t n, int structure, uint8_t* out) {
  uint64_t k = 0;
  bool four = false;
  for (uint64_t i = 0; i < n && k < kTextViewMax;) {
    uint32_t code;
    const int step = mb_char(structure, d, i, n, &code, &four);
    if (step < 0) break;
    out[k++] = step == 1 && d[i] < kFirstHigh ? d[i] : kNotAscii;
    i += step == 0 ? 1 : static_cast<uint64_t>(step);
  }
  return k;
}

// ISO-2022-JP: escape sequences switch between ASCII (ESC ( B, ESC ( J) and two-byte JIS
// (ESC $ @, ESC $ B); the escapes themselves are not characters.
uint64_t view_iso2022jp(const uint8_t* d, uint64_t n, uint8_t* out) {
  uint64_t k = 0;
  bool two = false;
  for (uint64_t i = 0; i < n && k < kTextViewMax;) {
    if (d[i] == kEsc && n - i >= 3) {
      if (d[i + 1] == '$' && (d[i + 2] == 'B' || d[i + 2] == '@')) two = true;
      if (d[i + 1] == '(' && (d[i + 2] == 'B' || d[i + 2] == 'J')) two = false;
      i += 3;
      continue;
    }
    if (two && d[i] > 0x20 && n - i >= 2) {
      out[k++] = kNotAscii;
      i += 2;
      continue;
    }
    out[k++] = d[i++];
  }
  return k;
}
}  // namespace

EncodingGuess guess_legacy_encoding(const uint8_t* data, uint64_t n, bool partial) {
  EncodingGuess guess = {nullptr, LegacyKind::kNone, 0, 0};
  // The byte pairs that carry evidence: those with a byte from 80 up. ASCII text is stepped
  // over eight bytes at a time (seven pairs, the eighth byte starting the next), so a stray byte
  // in a long ASCII text costs about a pass over it, not a detection over all of it.
  uint32_t pairs[kEncodingEvidenceMax];
  uint64_t count = 0, end = n;
  bool capped = false;  // the evidence went on beyond the pairs weighed
  for (uint64_t i = 0; i + 1 < n;) {
    if (n - i >= kAsciiRun && is_ascii_run(data + i)) {
      i += kAsciiRun - 1;
      guess.ascii_runs++;
      continue;
    }
    guess.bytes_visited++;
    if (data[i] < kFirstHigh && data[i + 1] < kFirstHigh) {
      i++;
      continue;
    }
    if (count == kEncodingEvidenceMax) {
      end = i;
      capped = true;
      break;
    }
    pairs[count++] = static_cast<uint32_t>(i);
    i++;
  }
  // Too few pairs cannot move the answer from the windows-1252 guess: nothing more to read.
  if (count < kEncodingEvidenceMin) return guess;
  // Everything before the first pair and after the last is ASCII, so the multi-byte readings
  // look only between them (the last pair holds the last character's trail byte).
  const uint64_t start = pairs[0];
  if (end == n && pairs[count - 1] + 2 < n) end = pairs[count - 1] + 2;

  // Multi-byte readings: the one whose characters are most often frequent ones. It is taken
  // when most of its characters are frequent, or, for a long run without a stray byte (a list
  // of rare characters), when it stands clearly above the next reading.
  int best_multi = -1;
  MultiScore top = {0, 0, 0, false}, second = {0, 0, 0, false};
  for (int m = 0; m < kMultiModelCount; m++) {
    const MultiScore s = score_multi(kMultiModels[m], data, start, end, partial || capped,
                                     &guess);
    if (s.chars < kMultiCharsMin || s.errors * kMultiCharsPerError > s.chars) continue;
    if (best_multi < 0 || s.hits * top.chars > top.hits * s.chars) {
      second = top;
      top = s;
      best_multi = m;
    } else if (s.hits * second.chars > second.hits * s.chars || second.chars == 0) {
      second = s;
    }
  }
  if (best_multi >= 0) {
    const bool most = top.hits * 100 >= kMultiHitPercentMin * top.chars;
    const bool clear = top.errors == 0 && top.chars >= kMultiCharsClean &&
                       top.hits * 100 >= kMultiHitPercentClean * top.chars &&
                       top.hits * second.chars * kMultiLeadDen >=
                           second.hits * top.chars * kMultiLeadNum;
    if (most || clear) {
      const MultiByteModel& m = kMultiModels[best_multi];
      guess.name = m.structure == kGbk && top.four ? "gb18030" : m.name;
      guess.kind = LegacyKind::kMultiByte;
      return guess;
    }
  }

  // Single-byte readings: the lowest cost of the evidence pairs, over every model (an encoding
  // may have one per language). Models far behind after the first pairs (another script) are
  // dropped, so the rest of the pairs are weighed only for the close ones.
  uint64_t costs[kSingleModelCount];
  const uint64_t first = count < kPrunePairs ? count : kPrunePairs;
  uint64_t lead = ~uint64_t{0};
  for (int m = 0; m < kSingleModelCount; m++) {
    costs[m] = static_cast<uint64_t>(kSingleModels[m].penalty) * first +
               pair_costs(kSingleModels[m], data, pairs, 0, first);
    if (costs[m] < lead) lead = costs[m];
  }
  int best = 0;
  uint64_t best_cost = ~uint64_t{0}, western = ~uint64_t{0};
  bool weighed[kSingleModelCount] = {};
  for (int m = 0; m < kSingleModelCount; m++) {
    if (costs[m] > lead + kPruneMargin * first) continue;
    const SingleByteModel& model = kSingleModels[m];
    costs[m] += static_cast<uint64_t>(model.penalty) * (count - first) +
                pair_costs(model, data, pairs, first, count);
    weighed[m] = true;
    if (std::strcmp(model.name, kWestern) == 0 && costs[m] < western) western = costs[m];
    if (costs[m] < best_cost) {
      best = m;
      best_cost = costs[m];
    }
  }
  // Near ties of another name, the best first: the rest of the text may tell them apart.
  int alive[kNearTiesMax];
  int ties = 0;
  alive[ties++] = best;
  for (int m = 0; m < kSingleModelCount && ties < kNearTiesMax; m++) {
    if (!weighed[m] || m == best || costs[m] > best_cost + kNearTieMargin * count) continue;
    if (std::strcmp(kSingleModels[m].name, kSingleModels[best].name) == 0) continue;
    alive[ties++] = m;
  }
  // A windows-1252 reading the text itself has ruled out no longer wins a near tie.
  bool dropped_western = false;
  if (ties > 1) {
    best = settle_near_ties(data, start, n, alive, ties, &dropped_western, &guess);
    best_cost = costs[best];
  }
  guess.kind = LegacyKind::kSingleByte;
  guess.name = !dropped_western && western <= best_cost + kWesternMargin * count
                   ? kWestern
                   : kSingleModels[best].name;
  return guess;
}

bool is_iso2022jp(const uint8_t* data, uint64_t n) {
  if (n == 0 || std::memchr(data, kEsc, n) == nullptr) return false;
  bool switched = false;
  for (uint64_t i = 0; i < n; i++) {
    if (data[i] >= kFirstHigh) return false;
    if (data[i] == kEsc && n - i >= 3 && data[i + 1] == '$' &&
        (data[i + 2] == 'B' || data[i + 2] == '@')) {
      switched = true;
    }
  }
  return switched;
}

WideText wide_text_kind(const uint8_t* data, uint64_t n, bool partial) {
  uint64_t narrow = 0;
  if (n >= kUtf32Unit && (n % kUtf32Unit == 0 || partial)) {
    const bool bom_le = data[0] == 0xFF && data[1] == 0xFE && data[2] == 0 && data[3] == 0;
    const bool bom_be = data[0] == 0 && data[1] == 0 && data[2] == 0xFE && data[3] == 0xFF;
    if (bom_le || bom_be) {
      return wide_units_ok(data, n, kUtf32Unit, kUtf32Unit, bom_be, &narrow)
                 ? (bom_be ? WideText::kUtf32Be : WideText::kUtf32Le)
                 : WideText::kNone;
    }
    if (n >= kWideUnitsMin * kUtf32Unit) {
      if (wide_units_ok(data, n, 0, kUtf32Unit, false, &narrow)) return WideText::kUtf32Le;
      if (wide_units_ok(data, n, 0, kUtf32Unit, true, &narrow)) return WideText::kUtf32Be;
    }
  }
  if (n < kWideUnitsMin * kUtf16Unit || (n % kUtf16Unit != 0 && !partial)) return WideText::kNone;
  if ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)) {
    return WideText::kNone;  // marked UTF-16 is the published rules' own
  }
  uint64_t narrow_le = 0, narrow_be = 0;
  const uint64_t units = n / kUtf16Unit;
  const bool le = wide_units_ok(data, n, 0, kUtf16Unit, false, &narrow_le) &&
                  enough_narrow(narrow_le, units);
  // Little-endian text whose every unit is narrow wins whatever the other reading finds.
  if (le && narrow_le == units) return WideText::kUtf16Le;
  const bool be = wide_units_ok(data, n, 0, kUtf16Unit, true, &narrow_be) &&
                  enough_narrow(narrow_be, units);
  if (le && (!be || narrow_le >= narrow_be)) return WideText::kUtf16Le;
  if (be) return WideText::kUtf16Be;
  return WideText::kNone;
}

int32_t wide_newline_style(const uint8_t* data, uint64_t n, WideText kind) {
  const uint64_t width =
      kind == WideText::kUtf32Le || kind == WideText::kUtf32Be ? kUtf32Unit : kUtf16Unit;
  const bool big = kind == WideText::kUtf16Be || kind == WideText::kUtf32Be;
  bool lf = false, crlf = false, cr = false;
  uint64_t looked = 0;  // UTF-16 blocks up to here are known to hold no break
  for (uint64_t i = 0; i + width <= n; i += width) {
    if (width == kUtf16Unit && i >= looked) {
      i = next_utf16_break_block(data, n, i, big);
      looked = i + kUtf16Block;
      if (i + width > n) break;
    }
    const uint32_t v = load_unit(data + i, width, big);
    if (v == '\n') {
      lf = true;
    } else if (v == '\r') {
      if (i + 2 * width > n) break;  // a last CR may yet be followed by LF
      if (load_unit(data + i + width, width, big) == '\n') {
        crlf = true;
        i += width;
      } else {
        cr = true;
      }
    }
  }
  return newline_of(lf, crlf, cr);
}

bool charset_is_legacy_multibyte(const SniffResult& result) {
  return named_structure(result) >= 0 ||
         (result.charset_from == kCharsetFromGuess && named(result, "ISO-2022-JP"));
}

uint64_t encoded_text_view(const uint8_t* data, uint64_t n, const SniffResult& result,
                           uint8_t* out) {
  const uint64_t skip = result.charset_from == kCharsetFromBom ? kUtf32Unit : 0;
  if (named(result, "UTF-32LE")) return view_wide(data, n, skip, kUtf32Unit, false, out);
  if (named(result, "UTF-32BE")) return view_wide(data, n, skip, kUtf32Unit, true, out);
  if (result.charset_from != kCharsetFromGuess) return 0;
  if (result.charset == kCharsetUtf16Le) return view_wide(data, n, 0, kUtf16Unit, false, out);
  if (result.charset == kCharsetUtf16Be) return view_wide(data, n, 0, kUtf16Unit, true, out);
  if (named(result, "ISO-2022-JP")) return view_iso2022jp(data, n, out);
  const int structure = named_structure(result);
  return structure < 0 ? 0 : view_multibyte(data, n, structure, out);
}

void refine_charset(const uint8_t* data, uint64_t n, bool partial, SniffResult* result) {
  // Text whose later bytes hold a control byte (a minified script with a raw 01 in a string)
  // gets no charset from the published rules, yet its characters have an encoding. A zero byte
  // keeps it out: that is data appended to text, not text.
  if (result->charset == kCharsetUnknown && result->type >= 0 &&
      tarvok_type_is(result->type, types::text_plain) && std::memchr(data, 0, n) == nullptr) {
    tarvok_charset(data, n, partial ? 1 : 0, tarvok_type_is(result->type, types::application_xml),
                   tarvok_type_is(result->type, types::text_html), result);
    result->newline = tarvok_newline_style(data, n);
  }
  if (result->type == types::application_octet_stream ||
      (result->charset == kCharsetUtf16Le && result->charset_from == kCharsetFromBom)) {
    const WideText kind = wide_text_kind(data, n, partial);
    if (kind == WideText::kNone) return;
    const bool marked = n >= kUtf32Unit && ((data[0] == 0xFF && data[1] == 0xFE) ||
                                            (data[0] == 0 && data[1] == 0 && data[2] == 0xFE));
    const int32_t from = marked ? kCharsetFromBom : kCharsetFromGuess;
    switch (kind) {
      case WideText::kUtf32Le:
        set_name(result, "UTF-32LE", from);
        break;
      case WideText::kUtf32Be:
        set_name(result, "UTF-32BE", from);
        break;
      case WideText::kUtf16Le:
        result->charset = kCharsetUtf16Le;
        result->charset_from = kCharsetFromGuess;
        break;
      default:
        result->charset = kCharsetUtf16Be;
        result->charset_from = kCharsetFromGuess;
        break;
    }
    if (result->type == types::application_octet_stream) {
      result->type = types::text_plain;
      result->confidence = kConfidenceProbable;
    }
    result->newline = wide_newline_style(data + (marked ? kUtf32Unit : 0),
                                         n - (marked ? kUtf32Unit : 0), kind);
    return;
  }
  if (result->charset_from == kCharsetFromValidUtf8) {
    if (is_iso2022jp(data, n)) set_name(result, "ISO-2022-JP", kCharsetFromGuess);
    return;
  }
  if (result->charset_from != kCharsetFromGuess) return;
  const EncodingGuess guess = guess_legacy_encoding(data, n, partial);
  if (guess.name != nullptr) set_name(result, guess.name, kCharsetFromGuess);
}
}  // namespace tarvok
