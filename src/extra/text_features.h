// The features of program text that the language model weighs: how each line starts and ends,
// its indentation, its words and its operator pairs. tools/extra/dump-features.cpp runs this same
// code over real files to build the model, so the generator and the scorer cannot drift apart.
#ifndef TARVOK_EXTRA_TEXT_FEATURES_H
#define TARVOK_EXTRA_TEXT_FEATURES_H
#include <cstdint>
#include <cstring>

namespace tarvok {
constexpr uint64_t kFeatureScanBytes = 16384;  // the language is judged on this much of the text
constexpr uint32_t kFeatureScanLines = 160;    // and on at most this many lines of it
constexpr uint32_t kFeatureWordMax = 24;       // longer words are hashed on their first bytes

namespace features {
constexpr uint32_t kHashStart = 2166136261u;
constexpr uint32_t kHashPrime = 16777619u;
inline uint32_t mix(uint32_t h, uint8_t b) { return (h ^ b) * kHashPrime; }
// What each byte is, looked up rather than tested: the scan asks this of every byte.
enum : uint8_t { kWordByte = 1, kBlankByte = 2, kPunctByte = 4 };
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
    t.kind[b] = static_cast<uint8_t>((letter || digit ? kWordByte : 0) | (blank ? kBlankByte : 0) |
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
inline uint32_t word_hash(uint8_t kind, const uint8_t* w, uint64_t n) {
  uint32_t h = mix(kHashStart, kind);
  for (uint64_t i = 0; i < n && i < kFeatureWordMax; i++) h = mix(h, w[i]);
  return h;
}
inline uint32_t pair_hash(uint8_t kind, uint8_t a, uint8_t b) {
  return mix(mix(mix(kHashStart, kind), a), b);
}
}  // namespace features

// Calls visit(hash) for every feature of the text, in order; visit returns false to stop. After
// the features of a line, visit(0) marks the line's end (0 is never a feature's hash).
// Bounded by kFeatureScanBytes and kFeatureScanLines.
template <class Visit>
void visit_text_features(const uint8_t* data, uint64_t len, Visit&& visit) {
  using namespace features;
  const uint64_t end = len < kFeatureScanBytes ? len : kFeatureScanBytes;
  uint64_t p = 0;
  uint32_t lines = 0;
  while (p < end && lines < kFeatureScanLines) {
    const void* nl = std::memchr(data + p, '\n', end - p);
    uint64_t line_end = nl ? static_cast<uint64_t>(static_cast<const uint8_t*>(nl) - data) : end;
    uint64_t q = p;
    while (q < line_end && is_blank(data[q])) q++;
    uint64_t last = line_end;
    while (last > q && is_blank(data[last - 1])) last--;
    if (q < last) {
      lines++;
      bool go = true;
      if (q > p) go = visit(pair_hash('I', data[p] == '\t' ? 't' : 's', 0));
      // How the line starts: its first word (and what follows it), or its first two symbols.
      // The first word is hashed as a start, a start with what follows it, and a word, in one
      // loop: three independent chains run side by side.
      uint32_t first_word = 0;
      uint64_t first_word_end = q;
      if (go && is_word_byte(data[q])) {
        uint64_t w = q;
        while (w < last && is_word_byte(data[w])) w++;
        uint32_t hs = mix(kHashStart, 'S'), hn = mix(kHashStart, 'N'), hw = mix(kHashStart, 'W');
        for (uint64_t k = q; k < w && k - q < kFeatureWordMax; k++) {
          hs = mix(hs, data[k]);
          hn = mix(hn, data[k]);
          hw = mix(hw, data[k]);
        }
        first_word = hw;
        first_word_end = w;
        go = visit(hs);
        uint64_t n = w;
        while (n < last && is_blank(data[n])) n++;
        if (go) go = visit(mix(hn, n < last ? byte_class(data[n]) : '\n'));
      } else if (go) {
        uint8_t second = q + 1 < last && is_punct(data[q + 1]) ? data[q + 1] : 0;
        go = visit(pair_hash('S', data[q], second));
      }
      if (go) go = visit(pair_hash('E', byte_class(data[last - 1]), 0));
      // Words, and each symbol with what follows it.
      uint64_t i = q;
      while (go && i < last) {
        uint8_t b = data[i];
        if (is_word_byte(b)) {
          uint64_t w = i;
          while (w < last && is_word_byte(data[w])) w++;
          if (!(b >= '0' && b <= '9')) {
            go = visit(i == q && w == first_word_end ? first_word : word_hash('W', data + i, w - i));
          }
          if (go && w < last && is_punct(data[w])) go = visit(pair_hash('O', 'a', data[w]));
          i = w;
        } else {
          if (is_punct(b) && i + 1 < last && !is_blank(data[i + 1])) {
            go = visit(pair_hash('O', b, byte_class(data[i + 1])));
          }
          i++;
        }
      }
      if (!go || !visit(0)) return;
    }
    p = line_end + 1;
  }
}
}  // namespace tarvok
#endif
