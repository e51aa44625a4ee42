// Text that names its format in its first bytes; the formats named by their first lines come
// from the line walk (text_shaped.cpp).
#include "extra/text_extra.h"

namespace tarvok {
namespace {
constexpr uint64_t kNumberDigitsMax = 9;

bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }
bool is_letter(uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
bool is_space(uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f'; }

// "#define NAME_width 16": the first line of an X bitmap, after the comment some editors put
// first ("/* Created with The GIMP */"). Names are file names, so they may hold "-" and ".".
bool is_xbm(const uint8_t* d, uint64_t len) {
  if (starts_with(d, len, "/*")) {
    uint64_t end = 2;
    while (end + 1 < len && !(d[end] == '*' && d[end + 1] == '/')) end++;
    if (end + 1 >= len) return false;
    end += 2;
    while (end < len && is_space(d[end])) end++;
    d += end;
    len -= end;
  }
  if (!starts_with(d, len, "#define ")) return false;
  uint64_t i = 8;
  uint64_t name = i;
  while (i < len && (is_letter(d[i]) || is_digit(d[i]) || d[i] == '_' || d[i] == '.' ||
                     d[i] == '-')) {
    i++;
  }
  if (i - name < 6 || !starts_with(d + i - 6, 6, "_width")) return false;
  if (i >= len || (d[i] != ' ' && d[i] != '\t')) return false;
  while (i < len && (d[i] == ' ' || d[i] == '\t')) i++;
  uint64_t digits = i;
  while (i < len && is_digit(d[i])) i++;
  return i > digits && i < len && (d[i] == '\n' || d[i] == '\r');
}

// Plain netpbm: "P1" to "P3", then width, height (and the largest value) as decimal numbers,
// with "#" comments between them, and at least one sample after them.
TextKind plain_netpbm(const uint8_t* d, uint64_t len) {
  if (len < 3 || d[0] != 'P' || d[1] < '1' || d[1] > '3' || !is_space(d[2])) return kTextNone;
  const uint32_t wanted = d[1] == '1' ? 3 : 4;  // header numbers and the first sample
  uint64_t i = 2;
  for (uint32_t k = 0; k < wanted; k++) {
    for (;;) {
      while (i < len && is_space(d[i])) i++;
      if (i < len && d[i] == '#') {
        while (i < len && d[i] != '\n' && d[i] != '\r') i++;
        continue;
      }
      break;
    }
    uint64_t s = i;
    // A bitmap may run its samples together ("0101"), so its sample is one digit.
    uint64_t max = (d[1] == '1' && k == 2) ? 1 : kNumberDigitsMax;
    while (i < len && is_digit(d[i]) && i - s < max) i++;
    if (i == s) return kTextNone;
    if (k < 2 && d[s] == '0') return kTextNone;  // no empty image
    if (i < len && !is_space(d[i]) && !(d[1] == '1' && k == 2)) return kTextNone;
  }
  return d[1] == '1' ? kTextPbm : d[1] == '2' ? kTextPgm : kTextPpm;
}

}  // namespace

TextKind classify_marked_text(const uint8_t* d, uint64_t len, const LineKinds& lines) {
  if (len < 2) return kTextNone;
  if (starts_with(d, len, "<?php") || starts_with(d, len, "<?PHP")) return kTextPhp;
  if (starts_with(d, len, "/* XPM */") || starts_with(d, len, "! XPM2")) return kTextXpm;
  if (starts_with(d, len, "#FIG ") && len > 5 && is_digit(d[5])) return kTextXfig;
  if (starts_with(d, len, "%YAML ")) return kTextYaml;
  if (is_xbm(d, len)) return kTextXbm;
  TextKind pnm = plain_netpbm(d, len);
  if (pnm != kTextNone) return pnm;
  return lines.marked;
}
}  // namespace tarvok
