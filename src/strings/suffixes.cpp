// Extracting the last and the double suffix of a file name.
#include "strings/suffixes.h"

namespace tarvok {

namespace {

SuffixSpan span_after(uint64_t dot, uint64_t length) {
  // `dot` must lie inside the name or this wraps; a final dot gives 0, a found but empty suffix.
  const uint64_t n = length - dot - 1;
  if (n > kMaxSuffixBytes) return SuffixSpan{false, 0, 0};
  return SuffixSpan{true, dot + 1, n};
}

}  // namespace

NameSuffixes find_suffixes(const uint8_t* name, uint64_t length) {
  NameSuffixes out{{false, 0, 0}, {false, 0, 0}};
  uint64_t base = 0;
  for (uint64_t i = 0; i < length; i++) {
    // A trailing separator puts base at length, so "dir.d/" yields no suffix.
    if (name[i] == '/' || name[i] == '\\') base = i + 1;
  }
  uint64_t rest = base;
  while (rest < length && name[rest] == '.') rest++;
  if (rest == length) return out;  // empty base name, or only dots

  bool has_last = false, has_before = false;
  uint64_t last = 0, before = 0;
  for (uint64_t i = rest; i < length; i++) {
    if (name[i] != '.') continue;
    // Shift before overwriting: "archive.tar.gz" ends with before = 7 and last = 11.
    before = last;
    has_before = has_last;
    last = i;
    has_last = true;
  }
  if (!has_last) return out;
  out.last = span_after(last, length);
  // The limit applies to each span separately, so an overlong double suffix can be absent while
  // the last is found.
  if (has_before) out.double_suffix = span_after(before, length);
  return out;
}

void copy_suffix_lower(const uint8_t* name, const SuffixSpan& span, uint8_t* out) {
  // An absent span has length 0, so nothing is written; no NUL is added.
  for (uint64_t i = 0; i < span.length; i++) {
    const uint8_t b = name[span.offset + i];
    out[i] = (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 0x20) : b;
  }
}

}  // namespace tarvok
