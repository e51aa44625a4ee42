// File name suffixes: "gz" and "tar.gz" for "archive.tar.gz", from the text of a name alone.
#ifndef TARVOK_STRINGS_SUFFIXES_H
#define TARVOK_STRINGS_SUFFIXES_H

#include <cstdint>

namespace tarvok {

// Suffixes longer than this are not suffixes a caller can map to a type; they are reported as none.
constexpr uint64_t kMaxSuffixBytes = 63;

// Where the suffixes of one name lie. A suffix that is absent or too long has found == false.
struct SuffixSpan {
  bool found;
  uint64_t offset;
  uint64_t length;
};

struct NameSuffixes {
  SuffixSpan last;           // after the last dot of the base name
  SuffixSpan double_suffix;  // after the dot before it, to the end
};

// The base name starts after the last "/" or "\"; dots at its start (hidden files) start no
// suffix. Works on bytes: any ASCII-compatible encoding gives the same answer.
NameSuffixes find_suffixes(const uint8_t* name, uint64_t length);

// Copies a span with A to Z lowered (no other byte changes); `out` needs span.length bytes.
void copy_suffix_lower(const uint8_t* name, const SuffixSpan& span, uint8_t* out);

}  // namespace tarvok

#endif
