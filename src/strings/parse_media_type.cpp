// Parsing a media type string (type "/" subtype, then ";"-separated name=value parameters) the way
// the web does: invalid parameters vanish, the first of each name wins, a bad type or subtype fails.
#include "strings/http_chars.h"
#include "strings/media_type.h"

namespace tarvok {

namespace {

// A kept parameter spends at least four code points (";a=b" or ";a=\""), so a string of n code
// points has fewer than n / 4 + 1 of them.
uint64_t parameter_capacity(uint64_t count) { return count / 4 + 1; }

// The first-wins check keeps the kept names in a trie: its cost per name is bounded by the name's
// length times the token alphabet, whatever names a hostile string chooses. A name of n code
// points adds at most n nodes, so the root and one node per code point always suffice.
struct NameNode {
  uint32_t first_child;   // node index, 0 for none (the root is never a child)
  uint32_t next_sibling;  // node index, 0 for none
  uint32_t parameter;     // kept parameter index + 1, 0 when no name ends here
  uint32_t byte;
};
static_assert(sizeof(NameNode) == 2 * sizeof(uint64_t), "nodes fill whole words");

uint64_t name_node_capacity(uint64_t count) { return count + 1; }

struct NameTrie {
  NameNode* nodes;
  uint64_t used;
  uint64_t capacity;
};

// Every written code point comes from its own input code point and takes at most two bytes.
uint64_t text_capacity(uint64_t count) { return 2 * count; }

static_assert(sizeof(MimeParameter) % sizeof(uint64_t) == 0, "parameters fill whole words");

// Collects UTF-8 bytes of the record; a code point outside the field's class marks the field bad
// and is not written, so only code points up to U+00FF ever reach the text.
struct TextWriter {
  uint8_t* text;
  uint64_t length;
  uint64_t capacity;
};

void put(TextWriter& w, uint32_t cp) {
  if (cp < 0x80) {
    if (w.length < w.capacity) w.text[w.length++] = static_cast<uint8_t>(cp);
  } else if (w.length + 2 <= w.capacity) {
    w.text[w.length++] = static_cast<uint8_t>(0xC0 | (cp >> 6));
    w.text[w.length++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  }
}

MimeText text_from(const TextWriter& w, uint64_t start) {
  return MimeText{w.text + start, w.length - start};
}

// The code points as the parser reads them, counting every read.
struct CountedInput {
  const uint32_t* cp;
  uint64_t reads;
  uint32_t operator[](uint64_t i) {
    ++reads;
    return cp[i];
  }
};

// Records `index` under `name` unless a parameter of that name was kept before; every node it
// passes adds one to `steps`.
bool claim_name(NameTrie& trie, const MimeText& name, uint32_t index, uint64_t* steps) {
  uint32_t at = 0;
  for (uint64_t i = 0; i < name.length; i++) {
    const uint8_t b = name.data[i];
    uint32_t child = trie.nodes[at].first_child;
    ++*steps;
    while (child != 0 && trie.nodes[child].byte != b) {
      child = trie.nodes[child].next_sibling;
      ++*steps;
    }
    if (child == 0) {
      if (trie.used == trie.capacity) return false;  // cannot happen: capacity covers every byte
      child = static_cast<uint32_t>(trie.used++);
      trie.nodes[child] = NameNode{0, trie.nodes[at].first_child, 0, b};
      trie.nodes[at].first_child = child;
    }
    at = child;
  }
  if (trie.nodes[at].parameter != 0) return false;
  trie.nodes[at].parameter = index + 1;
  return true;
}

}  // namespace

uint64_t mime_parse_scratch_words(uint64_t count) {
  return parameter_capacity(count) * (sizeof(MimeParameter) / sizeof(uint64_t)) +
         name_node_capacity(count) * (sizeof(NameNode) / sizeof(uint64_t)) +
         (text_capacity(count) + 7) / 8;
}

bool parse_mime_type(const uint32_t* code_points, uint64_t count, uint64_t* scratch,
                     MimeRecord* record, uint64_t* steps) {
  if (count > kMimeMaxCodePoints) return false;
  CountedInput cp{code_points, 0};
  // Reports the work on every way out.
  struct StepReport {
    const CountedInput& input;
    uint64_t* out;
    ~StepReport() {
      if (out != nullptr) *out = input.reads;
    }
  } report{cp, steps};
  const uint64_t max_parameters = parameter_capacity(count);
  MimeParameter* parameters = reinterpret_cast<MimeParameter*>(scratch);
  uint64_t* after_parameters = scratch + max_parameters * (sizeof(MimeParameter) / sizeof(uint64_t));
  NameTrie names{reinterpret_cast<NameNode*>(after_parameters), 1, name_node_capacity(count)};
  names.nodes[0] = NameNode{0, 0, 0, 0};
  uint8_t* text = reinterpret_cast<uint8_t*>(
      after_parameters + names.capacity * (sizeof(NameNode) / sizeof(uint64_t)));
  TextWriter w{text, 0, text_capacity(count)};

  uint64_t start = 0, end = count;
  while (start < end && is_http_whitespace(cp[start])) start++;
  while (end > start && is_http_whitespace(cp[end - 1])) end--;

  // Type: a non-empty token run ended by "/".
  uint64_t pos = start;
  while (pos < end && cp[pos] != '/') {
    if (!is_http_token(cp[pos])) return false;
    pos++;
  }
  if (pos == start || pos == end) return false;
  for (uint64_t i = start; i < pos; i++) put(w, ascii_lower(cp[i]));
  const MimeText type = text_from(w, 0);
  pos++;

  // Subtype: up to ";", trailing whitespace removed, a non-empty token run.
  const uint64_t subtype_start = pos;
  while (pos < end && cp[pos] != ';') pos++;
  uint64_t subtype_end = pos;
  while (subtype_end > subtype_start && is_http_whitespace(cp[subtype_end - 1])) subtype_end--;
  if (subtype_end == subtype_start) return false;
  const uint64_t subtype_at = w.length;
  for (uint64_t i = subtype_start; i < subtype_end; i++) {
    if (!is_http_token(cp[i])) return false;
    put(w, ascii_lower(cp[i]));
  }
  const MimeText subtype = text_from(w, subtype_at);

  uint64_t kept = 0;
  while (pos < end) {
    pos++;  // the ";"
    while (pos < end && is_http_whitespace(cp[pos])) pos++;

    const uint64_t name_at = w.length;
    bool name_ok = true;
    const uint64_t name_start = pos;
    while (pos < end && cp[pos] != ';' && cp[pos] != '=') {
      if (is_http_token(cp[pos])) {
        put(w, ascii_lower(cp[pos]));
      } else {
        name_ok = false;
      }
      pos++;
    }
    if (pos == end) break;
    if (cp[pos] == ';') {
      w.length = name_at;
      continue;
    }
    if (pos == name_start) name_ok = false;
    const MimeText name = text_from(w, name_at);
    pos++;  // the "="
    if (pos == end) break;

    const uint64_t value_at = w.length;
    bool value_ok = true;
    if (cp[pos] == '"') {
      // A quoted string: backslash escapes the next code point; the closing quote or the end of
      // input ends it, and whatever follows up to the next ";" is ignored.
      pos++;
      for (;;) {
        while (pos < end && cp[pos] != '"' && cp[pos] != '\\') {
          if (is_http_quoted_string_token(cp[pos])) {
            put(w, cp[pos]);
          } else {
            value_ok = false;
          }
          pos++;
        }
        if (pos == end) break;
        const uint32_t quote_or_backslash = cp[pos++];
        if (quote_or_backslash != '\\') break;
        if (pos == end) {
          put(w, '\\');
          break;
        }
        if (is_http_quoted_string_token(cp[pos])) {
          put(w, cp[pos]);
        } else {
          value_ok = false;
        }
        pos++;
      }
      while (pos < end && cp[pos] != ';') pos++;
    } else {
      const uint64_t value_start = pos;
      while (pos < end && cp[pos] != ';') pos++;
      uint64_t value_end = pos;
      while (value_end > value_start && is_http_whitespace(cp[value_end - 1])) value_end--;
      if (value_end == value_start) {
        w.length = name_at;
        continue;
      }
      for (uint64_t i = value_start; i < value_end; i++) {
        if (is_http_quoted_string_token(cp[i])) {
          put(w, cp[i]);
        } else {
          value_ok = false;
        }
      }
    }

    if (!name_ok || !value_ok || kept == max_parameters ||
        !claim_name(names, name, static_cast<uint32_t>(kept), &cp.reads)) {
      w.length = name_at;
      continue;
    }
    parameters[kept].name = name;
    parameters[kept].value = text_from(w, value_at);
    kept++;
  }

  record->type = type;
  record->subtype = subtype;
  record->parameters = parameters;
  record->parameter_count = kept;
  return true;
}

}  // namespace tarvok
