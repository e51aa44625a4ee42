// The fast scans must answer exactly as the plain byte-at-a-time walks they replace. Each walk
// here is written the simple way and compared with the library over many random inputs built
// from the bytes that matter.
#include <random>
#include <string>

#include "test_support.h"

namespace {
// Newline style by walking byte by byte: a CR that is the last byte stops the walk uncounted;
// CR LF is one break; a lone CR or LF is its own kind.
int32_t walk_newline_style(const test::Bytes& b) {
  bool lf = false, crlf = false, cr = false;
  for (size_t i = 0; i < b.size(); i++) {
    if (b[i] == '\n') {
      lf = true;
    } else if (b[i] == '\r') {
      if (i + 1 == b.size()) break;
      if (b[i + 1] == '\n') {
        crlf = true;
        i++;
      } else {
        cr = true;
      }
    }
  }
  int kinds = int{lf} + int{crlf} + int{cr};
  if (kinds == 0) return kNewlineUnknown;
  if (kinds > 1) return kNewlineMixed;
  return lf ? kNewlineLf : (crlf ? kNewlineCrlf : kNewlineCr);
}

test::Bytes random_bytes(std::mt19937& rng, const std::string& alphabet, size_t max_len) {
  size_t len = std::uniform_int_distribution<size_t>(0, max_len)(rng);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  test::Bytes b(len);
  for (uint8_t& c : b) c = static_cast<uint8_t>(alphabet[pick(rng)]);
  return b;
}

// Charset kind without declarations: byte order mark, then UTF-8 validity checked byte by byte
// by the Unicode table of well-formed sequences, then windows-1252 when a byte is in 80-9F.
int32_t walk_charset(const test::Bytes& b, bool partial) {
  size_t n = b.size();
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return kCharsetUtf8;
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return kCharsetUtf16Be;
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return kCharsetUtf16Le;
  bool valid = true;
  for (size_t i = 0; i < n && valid;) {
    uint8_t c = b[i];
    size_t need = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (need == 0) {
      valid = false;
      break;
    }
    uint8_t lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    uint8_t hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    for (size_t k = 1; k < need; k++) {
      if (i + k >= n) {
        valid = partial;
        break;
      }
      uint8_t d = b[i + k];
      if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF)) {
        valid = false;
        break;
      }
    }
    if (!valid || i + need > n) break;
    i += need;
  }
  if (valid) return kCharsetUtf8;
  for (uint8_t c : b) {
    if (c >= 0x80 && c <= 0x9F) return kCharsetWindows1252;
  }
  return kCharsetIso88591;
}

TEST(FastPaths, CharsetMatchesTheByteWalk) {
  std::mt19937 rng(7);
  // ASCII runs long enough for word-at-a-time steps, and the bytes at every range boundary.
  const std::string ascii = "abcdefgh";
  const std::string edges("\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xEC"
                          "\xED\xEE\xEF\xF0\xF1\xF3\xF4\xF5\xFF\xBB\xFE",
                          25);
  for (int i = 0; i < 200000; i++) {
    const std::string alphabet = i % 4 == 0 ? edges : ascii + ascii + ascii + edges;
    test::Bytes b = random_bytes(rng, alphabet, i % 3 ? 20 : 200);
    for (int partial = 0; partial < 2; partial++) {
      SniffResult r;
      std::memset(&r, 0, sizeof r);
      tarvok_charset(b.data(), b.size(), partial, 0, 0, &r);
      ASSERT_EQ(r.charset, walk_charset(b, partial != 0))
          << "partial " << partial << " length " << b.size();
    }
  }
}

TEST(FastPaths, NewlineStyleMatchesTheByteWalk) {
  std::mt19937 rng(20240611);
  // Few letters between breaks, and long runs of text with rare breaks.
  const std::string dense = "a\r\n";
  const std::string sparse = std::string(30, 'x') + "\r\n";
  for (int i = 0; i < 200000; i++) {
    test::Bytes b = random_bytes(rng, i % 2 ? dense : sparse, i % 3 ? 12 : 300);
    ASSERT_EQ(tarvok_newline_style(b.data(), b.size()), walk_newline_style(b))
        << std::string(b.begin(), b.end());
  }
}
}  // namespace
