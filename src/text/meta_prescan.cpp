// The HTML prescan for a meta element that names the charset, over the first 1024 bytes.
#include "text/meta_prescan.h"

#include <cstring>

#include "tarvok.h"
#include "text/ascii.h"
#include "text/charset.h"

namespace tarvok {
namespace {
// Names of the attributes already seen in one meta element, for the duplicate test.
constexpr int kSeenNamesMax = 8;
constexpr uint64_t kSeenNameLengthMax = 16;
constexpr uint64_t kCandidateMax = 63;
constexpr uint64_t kMetaOpenLength = 5;  // "<meta"

// Encoding labels that name UTF-16: a meta element cannot mean them (the bytes it was read from
// are ASCII-compatible), so they are taken as UTF-8.
constexpr const char* kUtf16Labels[] = {"unicodefffe",     "utf-16be", "csunicode",
                                        "iso-10646-ucs-2", "ucs-2",    "unicode",
                                        "unicodefeff",     "utf-16",   "utf-16le"};

enum class NeedPragma { kUnset, kFalse, kTrue };

struct MetaState {
  uint8_t seen[kSeenNamesMax][kSeenNameLengthMax];
  uint64_t seen_length[kSeenNamesMax];
  int seen_count;
  bool got_pragma;
  NeedPragma need_pragma;
  uint8_t candidate[kCandidateMax];
  uint64_t candidate_length;
  uint64_t candidate_start;  // where the candidate lies in the bytes, as written
  bool has_candidate;
};

bool equals_ci(const uint8_t* bytes, uint64_t len, const char* literal) {
  uint64_t n = std::strlen(literal);
  if (len != n) return false;
  for (uint64_t k = 0; k < n; k++) {
    if (ascii_lower(bytes[k]) != static_cast<uint8_t>(ascii_lower(literal[k]))) return false;
  }
  return true;
}

bool already_seen(const MetaState& m, const AttributeCursor& c) {
  for (int i = 0; i < m.seen_count; i++) {
    if (m.seen_length[i] == c.name_length && std::memcmp(m.seen[i], c.name, c.name_length) == 0) {
      return true;
    }
  }
  return false;
}

void set_candidate(MetaState* m, const uint8_t* bytes, uint64_t len, uint64_t start) {
  std::memcpy(m->candidate, bytes, len);
  m->candidate_start = start;
  m->candidate_length = len;
  m->has_candidate = len > 0;
}

void take_attribute(MetaState* m, const AttributeCursor& c) {
  if (equals_ci(c.name, c.name_length, "http-equiv")) {
    if (c.value_length == 12 && std::memcmp(c.value, "content-type", 12) == 0) {
      m->got_pragma = true;
    }
  } else if (equals_ci(c.name, c.name_length, "content")) {
    if (m->has_candidate) return;
    uint64_t start = 0;
    uint64_t n = extract_content_charset(c.value, c.value_length, &start);
    if (n == 0) return;
    set_candidate(m, c.value + start, n, c.value_start + start);
    m->need_pragma = NeedPragma::kTrue;
  } else if (equals_ci(c.name, c.name_length, "charset")) {
    if (c.value_length <= kCandidateMax) set_candidate(m, c.value, c.value_length, c.value_start);
    m->need_pragma = NeedPragma::kFalse;
  }
}

// Reads the attributes of one meta element (the cursor just after "<meta") and gathers what they
// say about the charset.
void read_meta_attributes(AttributeCursor* c, MetaState* m) {
  for (;;) {
    if (!get_attribute(c)) return;
    if (m->seen_count > 0) {
      while (already_seen(*m, *c)) {
        if (!get_attribute(c)) return;
      }
    }
    if (m->seen_count < kSeenNamesMax) {
      if (c->name_length > kSeenNameLengthMax) continue;
      std::memcpy(m->seen[m->seen_count], c->name, c->name_length);
      m->seen_length[m->seen_count] = c->name_length;
      m->seen_count++;
    }
    take_attribute(m, *c);
  }
}

// The charset the gathered attributes name, if they name one that counts.
bool decide_meta_charset(const uint8_t* data, const MetaState& m, SniffResult* result) {
  if (m.need_pragma == NeedPragma::kUnset) return false;
  if (m.need_pragma == NeedPragma::kTrue && !m.got_pragma) return false;
  if (!m.has_candidate) return false;
  uint64_t start = 0, end = m.candidate_length;
  while (start < end && is_ascii_whitespace(m.candidate[start])) start++;
  while (end > start && is_ascii_whitespace(m.candidate[end - 1])) end--;
  if (start == end) return false;
  const uint8_t* label = m.candidate + start;
  const uint8_t* written = data + m.candidate_start + start;
  uint64_t n = end - start;
  int32_t fixed = kCharsetUnknown;
  for (const char* utf16 : kUtf16Labels) {
    if (equals_ci(label, n, utf16)) fixed = kCharsetUtf8;
  }
  if (equals_ci(label, n, "x-user-defined")) fixed = kCharsetWindows1252;
  if (fixed == kCharsetUnknown) return declare_charset(result, written, n, label);
  declare_charset(result, written, n);
  result->charset = fixed;
  result->charset_from = kCharsetFromDeclared;
  return true;
}

uint64_t find_byte(const uint8_t* data, uint64_t bound, uint64_t from, uint8_t b) {
  while (from < bound && data[from] != b) from++;
  return from;
}

// The ">" that ends a comment opened at `open`; its two dashes may be those of the opening.
uint64_t comment_end(const uint8_t* data, uint64_t bound, uint64_t open) {
  for (uint64_t j = open + 2; j < bound; j++) {
    if (data[j] == '>' && data[j - 1] == '-' && data[j - 2] == '-') return j;
  }
  return bound;
}
}  // namespace

bool prescan_meta_charset(const uint8_t* data, uint64_t len, SniffResult* result) {
  if (len == 0) return false;
  const uint64_t bound = len < kDeclarationScanLimit ? len : kDeclarationScanLimit;
  AttributeCursor cursor;
  std::memset(&cursor, 0, sizeof cursor);
  cursor.data = data;
  cursor.bound = bound;
  for (uint64_t position = 0; position < bound; position++) {
    if (data[position] != '<') continue;
    if (match_lower_at(data, bound, position, "<!--")) {
      position = comment_end(data, bound, position);
    } else if (match_lower_at(data, bound, position, "<meta") &&
               position + kMetaOpenLength < bound &&
               (is_ascii_whitespace(data[position + kMetaOpenLength]) ||
                data[position + kMetaOpenLength] == '/')) {
      MetaState meta;
      std::memset(&meta, 0, sizeof meta);
      meta.need_pragma = NeedPragma::kUnset;
      cursor.position = position + kMetaOpenLength;
      read_meta_attributes(&cursor, &meta);
      if (decide_meta_charset(data, meta, result)) return true;
      position = cursor.position;
    } else if ((position + 1 < bound && is_ascii_letter(data[position + 1])) ||
               (position + 2 < bound && data[position + 1] == '/' &&
                is_ascii_letter(data[position + 2]))) {
      cursor.position = position;
      while (cursor.position < bound && !is_ascii_whitespace(data[cursor.position]) &&
             data[cursor.position] != '>') {
        cursor.position++;
      }
      while (get_attribute(&cursor)) {
      }
      position = cursor.position;
    } else if (position + 1 < bound && (data[position + 1] == '!' || data[position + 1] == '/' ||
                                        data[position + 1] == '?')) {
      position = find_byte(data, bound, position, '>');
    }
  }
  return false;
}
}  // namespace tarvok
