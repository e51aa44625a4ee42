// Charset detection: byte order mark, declarations, UTF-8 validation, single-byte fallback.
#include "text/charset.h"

#include <cstring>

#include "tarvok.h"
#include "text/ascii.h"
#include "text/charset_labels.h"

namespace tarvok {
namespace {
bool has_bom(const uint8_t* data, uint64_t len, uint8_t a, uint8_t b) {
  return len >= 2 && data[0] == a && data[1] == b;
}

// Well-formed UTF-8 by the Unicode table of byte sequences. A sequence cut off by the end of the
// bytes counts only when the bytes are a prefix of something longer.
bool is_utf8(const uint8_t* data, uint64_t len, bool partial) {
  uint64_t i = 0;
  while (i < len) {
    // Text is mostly ASCII: step over eight ASCII bytes at once.
    if (len - i >= kAsciiRun && is_ascii_run(data + i)) {
      i += kAsciiRun;
      continue;
    }
    uint8_t b = data[i];
    if (b < 0x80) {
      i++;
      continue;
    }
    uint64_t need;
    uint8_t second_lo = 0x80, second_hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 2;
    } else if (b == 0xE0) {
      need = 3;
      second_lo = 0xA0;
    } else if (b == 0xED) {
      need = 3;
      second_hi = 0x9F;
    } else if (b >= 0xE1 && b <= 0xEF) {
      need = 3;
    } else if (b == 0xF0) {
      need = 4;
      second_lo = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
      need = 4;
    } else if (b == 0xF4) {
      need = 4;
      second_hi = 0x8F;
    } else {
      return false;
    }
    for (uint64_t k = 1; k < need; k++) {
      if (i + k >= len) return partial;
      uint8_t c = data[i + k];
      uint8_t lo = k == 1 ? second_lo : 0x80;
      uint8_t hi = k == 1 ? second_hi : 0xBF;
      if (c < lo || c > hi) return false;
    }
    i += need;
  }
  return true;
}

bool has_c1_byte(const uint8_t* data, uint64_t len) {
  for (uint64_t i = 0; i < len; i++) {
    if (data[i] >= 0x80 && data[i] <= 0x9F) return true;
  }
  return false;
}
}  // namespace

bool match_lower_at(const uint8_t* data, uint64_t bound, uint64_t position, const char* literal) {
  uint64_t n = std::strlen(literal);
  if (position > bound || bound - position < n) return false;
  for (uint64_t k = 0; k < n; k++) {
    if (ascii_lower(data[position + k]) != static_cast<uint8_t>(literal[k])) return false;
  }
  return true;
}

const char* encoding_of_label(const uint8_t* label, uint64_t len) {
  uint64_t start = 0, end = len;
  while (start < end && is_ascii_whitespace(label[start])) start++;
  while (end > start && is_ascii_whitespace(label[end - 1])) end--;
  char lower[kCharsetLabelLongest + 1];
  const uint64_t n = end - start;
  if (n == 0 || n > kCharsetLabelLongest) return nullptr;
  for (uint64_t k = 0; k < n; k++) lower[k] = static_cast<char>(ascii_lower(label[start + k]));
  lower[n] = '\0';
  int lo = 0, hi = kCharsetLabelCount;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int order = std::strcmp(kCharsetLabels[mid].label, lower);
    if (order == 0) return kEncodingNames[kCharsetLabels[mid].name];
    if (order < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

bool declare_charset(SniffResult* result, const uint8_t* label, uint64_t len,
                     const uint8_t* name) {
  uint64_t start = 0, end = len;
  while (start < end && is_ascii_whitespace(label[start])) start++;
  while (end > start && is_ascii_whitespace(label[end - 1])) end--;
  uint64_t n = end - start;
  if (n == 0 || n > kCharsetNameMax) return false;
  // The name fields are NUL-terminated text: a label holding a NUL byte would read as a shorter
  // (or empty) name than the one declared, so it is no name at all.
  if (std::memchr(label + start, 0, n) != nullptr) return false;
  // A label that names an encoding wins over an earlier one that did not.
  const char* encoding = encoding_of_label(label + start, n);
  // UTF-32 is not an encoding a document can declare: those names are the package's own.
  const bool usable = encoding != nullptr && std::strncmp(encoding, "UTF-32", 6) != 0;
  if (usable || result->declared_charset[0] == '\0') {
    std::memcpy(result->declared_charset, label + start, n);
    result->declared_charset[n] = '\0';
  }
  if (!usable) return false;
  std::memcpy(result->charset_name, (name != nullptr ? name : label) + start, n);
  result->charset_name[n] = '\0';
  result->charset = kCharsetNamed;
  result->charset_from = kCharsetFromDeclared;
  return true;
}
}  // namespace tarvok

namespace tarvok {
bool charset_by_marks(const uint8_t* data, uint64_t len, bool is_xml, bool is_html,
                      SniffResult* result) {
  result->declared_charset[0] = '\0';
  if (len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    result->charset = kCharsetUtf8;
    result->charset_from = kCharsetFromBom;
    return true;
  }
  if (has_bom(data, len, 0xFE, 0xFF)) {
    result->charset = kCharsetUtf16Be;
    result->charset_from = kCharsetFromBom;
    return true;
  }
  if (has_bom(data, len, 0xFF, 0xFE)) {
    result->charset = kCharsetUtf16Le;
    result->charset_from = kCharsetFromBom;
    return true;
  }
  if (is_xml && read_xml_declaration_charset(data, len, result)) return true;
  if (is_html && prescan_meta_charset(data, len, result)) return true;
  return false;
}

void charset_by_bytes(bool utf8, bool c1, SniffResult* result) {
  if (utf8) {
    result->charset = kCharsetUtf8;
    result->charset_from = kCharsetFromValidUtf8;
    return;
  }
  // Not UTF-8: bytes 80-9F are printable only in windows-1252. Either way this is a guess, so a
  // definite type answer is no longer definite about the whole.
  result->charset = c1 ? kCharsetWindows1252 : kCharsetIso88591;
  result->charset_from = kCharsetFromGuess;
  if (result->confidence > kConfidenceProbable) result->confidence = kConfidenceProbable;
}
}  // namespace tarvok

extern "C" void tarvok_charset(const uint8_t* data, uint64_t len, int partial, int is_xml,
                               int is_html, SniffResult* result) {
  if (tarvok::charset_by_marks(data, len, is_xml != 0, is_html != 0, result)) return;
  const bool utf8 = tarvok::is_utf8(data, len, partial != 0);
  tarvok::charset_by_bytes(utf8, !utf8 && tarvok::has_c1_byte(data, len), result);
}
