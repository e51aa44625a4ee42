// The features of program text that the language model weighs: how each line starts and ends,
// its indentation, its words and its operator pairs. The model's trainer (tools/model/) runs this
// same code over real files through tools/extra/dump-features.cpp, and the model records a hash
// of this file: a change here needs a retrained model (the build refuses a stale one).
#ifndef TARVOK_EXTRA_TEXT_FEATURES_H
#define TARVOK_EXTRA_TEXT_FEATURES_H
#include <cstdint>
#include <cstring>

namespace tarvok {
constexpr uint64_t kFeatureScanBytes = 16384;  // the language is judged on this much of the text
constexpr uint32_t kFeatureScanLines = 160;    // and on at most this many lines of it

namespace features {
// Values that visit() receives besides features, which never take them.
constexpr uint32_t kLineEnd = 0;
constexpr uint32_t kNotUtf8 = 1;  // a byte >= 0x80 that does not begin valid UTF-8
constexpr uint32_t kFirstFeature = 2;

constexpr uint32_t kHashStart = 2166136261u;
constexpr uint32_t kHashPrime = 16777619u;
// A word is hashed one byte at a time; its features then differ only in how the hash ends.
inline uint32_t step(uint32_t h, uint8_t b) { return (h ^ b) * kHashPrime; }
inline uint32_t finish(uint32_t h, uint32_t kind) {
  h ^= kind * 0x9E3779B1u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h < kFirstFeature ? h + kFirstFeature : h;
}
inline uint32_t pair(uint8_t kind, uint8_t a, uint8_t b) {
  return finish((uint32_t{a} << 8) | b, kind);
}

// What each byte is, looked up rather than tested: the scan asks this of every byte.
enum : uint8_t { kWordByte = 1, kBlankByte = 2, kPunctByte = 4, kDigitByte = 8, kHighByte = 16 };
struct ByteTable {
  uint8_t kind[256];
  uint8_t cls[256];
};
constexpr ByteTable make_byte_table() {
  ByteTable t{};
  for (int b = 0; b < 256; b++) {
    const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
    const bool digit = b >= '0' && b <= '9';
    const bool blank = b == ' ' || b == '\t' || b == '\r' || b == '\f';
    t.kind[b] = static_cast<uint8_t>((letter || digit ? kWordByte : 0) | (digit ? kDigitByte : 0) |
                                     (blank ? kBlankByte : 0) | (b >= 0x80 ? kHighByte : 0) |
                                     (b > 0x20 && b < 0x7F && !letter && !digit ? kPunctByte : 0));
    // What follows a token, reduced: letters to 'a', digits to '0', the end of the line to '\n'.
    t.cls[b] = static_cast<uint8_t>(letter ? 'a' : digit ? '0' : b >= 0x80 ? 'u' : b);
  }
  return t;
}
inline constexpr ByteTable kBytes = make_byte_table();
inline bool is_word_byte(uint8_t b) { return kBytes.kind[b] & kWordByte; }
inline bool is_blank(uint8_t b) { return kBytes.kind[b] & kBlankByte; }
// Printable ASCII that is neither a word byte nor a blank.
inline bool is_punct(uint8_t b) { return kBytes.kind[b] & kPunctByte; }
inline uint8_t byte_class(uint8_t b) { return kBytes.cls[b]; }

// The length of the UTF-8 sequence at d[i] (lead byte >= 0x80), or 0 when it is not valid
// UTF-8. A sequence cut by `end` counts as valid: the head may stop inside a character.
inline uint64_t utf8_length(const uint8_t* d, uint64_t i, uint64_t end) {
  const uint8_t b = d[i];
  uint64_t n;
  uint8_t lo = 0x80, hi = 0xBF;  // the bounds of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (uint64_t k = 1; k < n; k++) {
    if (i + k >= end) return end - i;
    const uint8_t c = d[i + k];
    if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return 0;
  }
  return n;
}
}  // namespace features

// Calls visit(hash) for every feature of the text, in order; visit returns false to stop. After
// the features of a line, visit(kLineEnd) marks its end; visit(kNotUtf8) reports a byte that is
// not valid UTF-8 (before the features of its line end). Bounded by kFeatureScanBytes and
// kFeatureScanLines; every word byte is hashed once.
template <class Visit>
void visit_text_features(const uint8_t* data, uint64_t len, Visit&& visit) {
  using namespace features;
  const uint64_t end = len < kFeatureScanBytes ? len : kFeatureScanBytes;
  uint64_t p = 0;
  uint32_t lines = 0;
  while (p < end && lines < kFeatureScanLines) {
    const void* nl = std::memchr(data + p, '\n', end - p);
    const uint64_t line_end =
        nl ? static_cast<uint64_t>(static_cast<const uint8_t*>(nl) - data) : end;
    uint64_t q = p;
    while (q < line_end && is_blank(data[q])) q++;
    uint64_t last = line_end;
    while (last > q && is_blank(data[last - 1])) last--;
    const bool indented = q > p;
    const uint8_t indent = data[p];
    p = line_end + 1;
    if (q >= last) continue;
    lines++;
    bool go = !indented || visit(pair('I', indent == '\t' ? 't' : 's', 0));
    bool first = true;
    uint64_t i = q;
    while (go && i < last) {
      const uint8_t b = data[i];
      const uint8_t kind = kBytes.kind[b];
      if (kind & kWordByte) {
        uint32_t h = kHashStart;
        do {
          h = step(h, data[i]);
          i++;
        } while (i < last && is_word_byte(data[i]));
        if (first) {
          // How the line starts: its first word, alone and with what follows it.
          first = false;
          uint64_t n = i;
          while (n < last && is_blank(data[n])) n++;
          go = visit(finish(h, 'S')) &&
               visit(finish(step(h, n < last ? byte_class(data[n]) : '\n'), 'N'));
        }
        if (go && !(kind & kDigitByte)) go = visit(finish(h, 'W'));
        if (go && i < last && is_punct(data[i])) go = visit(pair('O', 'a', data[i]));
        continue;
      }
      if (first) {
        // Or its first two symbols.
        first = false;
        go = visit(pair('S', b, i + 1 < last && is_punct(data[i + 1]) ? data[i + 1] : 0));
      }
      if (go && (kind & kPunctByte) && i + 1 < last && !is_blank(data[i + 1])) {
        go = visit(pair('O', b, byte_class(data[i + 1])));
      }
      if ((kind & kHighByte) == 0) {
        i++;
        continue;
      }
      const uint64_t n = utf8_length(data, i, end);
      if (n == 0) {
        if (go) go = visit(kNotUtf8);
        i++;
      } else {
        i += n;
      }
    }
    if (!go || !visit(pair('E', byte_class(data[last - 1]), 0)) || !visit(kLineEnd)) return;
  }
}
}  // namespace tarvok
#endif
