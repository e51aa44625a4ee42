// File name suffixes against a plain reading of the rule: the base name starts after the last
// "/" or "\", its leading dots start nothing, the last suffix follows the last dot and the double
// suffix the dot before it, each at most 63 bytes; the lower-cased copy lowers A to Z only.
#include <cstring>

#include "fuzz_support.h"
#include "strings/suffixes.h"

namespace {
tarvok::NameSuffixes expected(const uint8_t* name, uint64_t len) {
  tarvok::NameSuffixes s{};
  uint64_t base = 0;
  for (uint64_t i = 0; i < len; ++i)
    if (name[i] == '/' || name[i] == '\\') base = i + 1;
  while (base < len && name[base] == '.') ++base;
  uint64_t last = len, before = len;  // positions of the last dot and the one before it
  for (uint64_t i = base; i < len; ++i)
    if (name[i] == '.') {
      before = last;
      last = i;
    }
  if (last == len) return s;
  if (len - (last + 1) <= tarvok::kMaxSuffixBytes) s.last = {true, last + 1, len - (last + 1)};
  if (before != len && len - (before + 1) <= tarvok::kMaxSuffixBytes)
    s.double_suffix = {true, before + 1, len - (before + 1)};
  return s;
}

bool same(const tarvok::SuffixSpan& a, const tarvok::SuffixSpan& b) {
  return a.found == b.found && (!a.found || (a.offset == b.offset && a.length == b.length));
}

void check_copy(const uint8_t* name, const tarvok::SuffixSpan& span) {
  if (!span.found) return;
  fuzz::Copy out(name, span.length);  // exact size; overwritten below
  std::memset(out.get(), 0, span.length);
  tarvok::copy_suffix_lower(name, span, out.get());
  for (uint64_t i = 0; i < span.length; ++i) {
    const uint8_t c = name[span.offset + i];
    const uint8_t want = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    FUZZ_CHECK(out.get()[i] == want, "suffix copy lowered a byte wrongly");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tarvok::NameSuffixes got = tarvok::find_suffixes(data, size);
  const tarvok::NameSuffixes want = expected(data, size);
  FUZZ_CHECK(same(got.last, want.last), "last suffix differs from the rule");
  FUZZ_CHECK(same(got.double_suffix, want.double_suffix), "double suffix differs from the rule");
  check_copy(data, got.last);
  check_copy(data, got.double_suffix);
  return 0;
}
