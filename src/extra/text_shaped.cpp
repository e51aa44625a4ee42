// Text whose format shows in the shape of its lines: Markdown, R Markdown, reStructuredText,
// YAML, TOML, delimiter-separated values, PEM bundles with text before the first block.
#include <cstring>

#include "extra/text_extra.h"

namespace tarvok {
namespace {
constexpr uint32_t kShapeLines = 200;       // lines looked at for document markup
constexpr uint32_t kFrontMatterLines = 30;  // a page's header of "key: value" lines
constexpr uint64_t kChunkSearchBytes = 16384;  // R Markdown shows a chunk this early
constexpr uint32_t kStructureLines = 40;    // significant lines checked for YAML and TOML
constexpr uint32_t kTableRecordsMax = 20;   // records compared for CSV and TSV
constexpr uint32_t kTableRecordsMin = 3;    // fewer records show no table
constexpr uint32_t kTableFieldsMax = 1000;  // fields counted per record
constexpr uint64_t kTableRecordBytesMax = 4096;
constexpr uint64_t kPemSearchBytes = 16384; // a bundle's first block starts this early
constexpr uint64_t kPemLabelMax = 64;
constexpr uint64_t kBase64LineMin = 16;

bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }
bool is_letter(uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
bool is_blank(uint8_t b) { return b == ' ' || b == '\t'; }

uint64_t indent_of(const Line& l) {
  uint64_t i = 0;
  while (i < l.n && is_blank(l.p[i])) i++;
  return i;
}

bool all_bytes(const Line& l, uint8_t b, uint64_t min) {
  uint64_t n = l.n;
  while (n > 0 && is_blank(l.p[n - 1])) n--;
  if (n < min) return false;
  for (uint64_t i = 0; i < n; i++) {
    if (l.p[i] != b) return false;
  }
  return true;
}

bool is_adornment(const Line& l) {
  static const char kMarks[] = "=-~^\"'`#*+_:.";
  return l.n >= 3 && std::strchr(kMarks, l.p[0]) != nullptr && l.p[0] != '\0' &&
         all_bytes(l, l.p[0], 3);
}

bool contains(const Line& l, const char* lit) {
  for (uint64_t i = 0; i < l.n; i++) {
    if (starts_with(l.p + i, l.n - i, lit)) return true;
  }
  return false;
}

// The inline marks of one line, in one pass.
struct InlineMarks {
  bool link = false, double_backtick = false, role = false, emphasis = false;
  uint32_t backticks = 0;
};

// The offset of the first byte from i on that may start an inline mark ("`", "]", "*"), or n.
// Prose has few of them, so eight bytes are looked at a time.
uint64_t next_mark_byte(const uint8_t* p, uint64_t i, uint64_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
    uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    const uint64_t a = w ^ (kOnes * '`'), b = w ^ (kOnes * ']'), c = w ^ (kOnes * '*');
    // A byte of a, b or c is zero where w holds that mark; the lowest flag is the first mark
    // (a false flag only ever sits above a true one).
    const uint64_t found = (((a - kOnes) & ~a) | ((b - kOnes) & ~b) | ((c - kOnes) & ~c)) & kHighs;
    if (found != 0) {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      return i + static_cast<uint64_t>(__builtin_ctzll(found) / 8);
#else
      break;
#endif
    }
  }
  while (i < n && p[i] != '`' && p[i] != ']' && p[i] != '*') i++;
  return i;
}

InlineMarks read_inline_marks(const Line& l) {
  InlineMarks m;
  const uint8_t* p = l.p;
  const uint64_t n = l.n;
  for (uint64_t i = next_mark_byte(p, 0, n); i < n; i = next_mark_byte(p, i + 1, n)) {
    const uint8_t b = p[i];
    if (b == '`') {
      m.backticks++;
      if (i + 1 < n && p[i + 1] == '`') m.double_backtick = true;
      // ":name:`text`": a role of reStructuredText
      if (i >= 2 && p[i - 1] == ':') {
        uint64_t j = i - 1;
        while (j > 0 && (is_letter(p[j - 1]) || p[j - 1] == '_' || p[j - 1] == '-')) j--;
        if (j < i - 1 && j > 0 && p[j - 1] == ':') m.role = true;
      }
    } else if (b == ']' && i + 1 < n && (p[i + 1] == '(' || (p[0] == '[' && p[i + 1] == ':'))) {
      m.link = true;
    } else if (b == '*' && i + 1 < n && p[i + 1] == '*') {
      m.emphasis = true;
    }
  }
  return m;
}

// Counts of the marks of Markdown and reStructuredText over the first lines.
struct DocMarks {
  uint32_t fences = 0, r_chunks = 0, atx = 0, underlined = 0, links = 0, code_spans = 0;
  uint32_t directives = 0, literal_blocks = 0, double_backticks = 0, roles = 0, emphasis = 0;
  uint32_t lists = 0, rst_underlined = 0, indented_blocks = 0;
  bool front_matter = false;  // "---", "key: value" lines, "---": the header of a page
  bool leading_directive = false;  // the first line is an explicit markup line
  bool leading_heading = false;    // the first line is a "#" heading followed by a blank line
};

DocMarks read_doc_marks(const uint8_t* d, uint64_t len) {
  DocMarks m;
  LineReader r{d, len, 0};
  Line l, prev{d, 0, true};
  bool prev_blank = true, in_fence = false;
  uint32_t significant = 0, first_heading_at = kShapeLines;
  bool in_front_matter = false;
  for (uint32_t k = 0; k < kShapeLines && next_line(&r, &l); k++) {
    bool blank = line_is_blank(l);
    if (blank && k == first_heading_at + 1) m.leading_heading = true;
    if (k == 0 && all_bytes(l, '-', 3) && l.n == 3) {
      in_front_matter = true;
      prev = l;
      continue;
    }
    if (in_front_matter) {
      if (all_bytes(l, '-', 3) && l.n == 3) {
        m.front_matter = true;
        in_front_matter = false;
        prev_blank = true;
        continue;
      }
      if (k > kFrontMatterLines || blank || l.p[0] == ' ' || !contains(l, ": ")) {
        in_front_matter = false;
      }
      continue;
    }
    if (starts_with(l, "```") || starts_with(l, "~~~")) {
      m.fences++;
      if (starts_with(l, "```{r") || starts_with(l, "```{R")) m.r_chunks++;
      in_fence = !in_fence;
    } else if (!in_fence && !blank) {
      uint64_t h = 0;
      while (h < l.n && h < 7 && l.p[h] == '#') h++;
      if (h >= 1 && h <= 6 && h < l.n && l.p[h] == ' ' && prev_blank) {
        m.atx++;
        if (significant == 0) first_heading_at = k;
      }
      if (prev_blank && indent_of(l) >= 4 && significant > 0) m.indented_blocks++;
      if (!prev_blank && indent_of(prev) == 0 && is_adornment(l) && l.n + 2 >= prev.n) {
        m.underlined++;
        // Markdown underlines with "=" and "-" only.
        if (l.p[0] != '=' && l.p[0] != '-') m.rst_underlined++;
      }
      if (starts_with(l, ".. ") && l.n > 3 &&
          (is_letter(l.p[3]) || l.p[3] == '_' || l.p[3] == ':' || l.p[3] == '|')) {
        m.directives++;
        if (significant == 0) m.leading_directive = true;
      }
      if (l.n >= 2 && l.p[l.n - 1] == ':' && l.p[l.n - 2] == ':') m.literal_blocks++;
      InlineMarks in = read_inline_marks(l);
      if (in.link) m.links++;
      if (in.double_backtick) {
        m.double_backticks++;
      } else if (in.backticks >= 2) {
        m.code_spans++;
      }
      if (in.role) m.roles++;
      if (in.emphasis) m.emphasis++;
      uint64_t i = indent_of(l);
      if (i + 1 < l.n && (l.p[i] == '-' || l.p[i] == '*' || l.p[i] == '+') && l.p[i + 1] == ' ') {
        m.lists++;
      }
    }
    prev = l;
    prev_blank = blank;
    if (!blank) significant++;
  }
  return m;
}

TextKind classify_document(const uint8_t* d, uint64_t len) {
  DocMarks m = read_doc_marks(d, len);
  if (m.r_chunks > 0) return kTextRMarkdown;
  uint32_t rst = m.directives * 2 + m.double_backticks + m.roles * 2 + m.rst_underlined * 2 +
                 (m.literal_blocks > 0 ? 1 : 0);
  uint32_t md = m.fences + m.links + m.code_spans + (m.emphasis > 0 ? 1 : 0) +
                (m.front_matter ? 1 : 0);
  uint32_t headings = m.atx + m.underlined;
  if (m.leading_directive && rst > md) return kTextRst;
  if (m.underlined > 0 && rst >= 2 && rst > md) return kTextRst;
  if (m.directives >= 2 && rst > md) return kTextRst;
  if (headings > 0 && md >= 2 && md > rst) return kTextMarkdown;
  if (m.atx >= 2 && md >= 1 && md > rst) return kTextMarkdown;
  if (m.front_matter && headings + m.lists + md >= 2 && rst == 0) return kTextMarkdown;
  // Headings over lists and little else: Markdown when no program claimed the text first.
  if (m.leading_heading && (m.lists + m.indented_blocks + md) >= 1 && rst == 0) {
    return kTextMarkdown;
  }
  // Setext underlines are common in plain text, so only "#" headings count here.
  if (m.atx > 0 && (m.lists >= 2 || md >= 1) && rst == 0) return kTextMarkdown;
  return kTextNone;
}

// YAML: "key: value", "key:" opening a nested block, "- item", comments and document markers.
TextKind classify_yaml(const uint8_t* d, uint64_t len) {
  LineReader r{d, len, 0};
  Line l;
  uint32_t significant = 0, keys = 0, nested = 0, items = 0, scalars = 0;
  bool marker = false, open_block = false, block_scalar = false, had_value = false;
  uint64_t block_indent = 0, open_indent = 0, value_indent = 0;
  while (significant < kStructureLines && next_line(&r, &l)) {
    if (line_is_blank(l)) continue;
    uint64_t in = indent_of(l);
    if (block_scalar) {
      if (in > block_indent) continue;  // the lines of a "|" or ">" scalar
      block_scalar = false;
    }
    const uint8_t* p = l.p + in;
    uint64_t n = l.n - in;
    if (p[0] == '#') continue;
    if (in == 0 && (starts_with(l, "---") || starts_with(l, "...")) &&
        (l.n == 3 || is_blank(l.p[3]))) {
      if (significant == 0) marker = true;
      continue;
    }
    if (!l.complete && r.pos >= len && significant > 0) break;  // a line cut by the reach
    if (had_value && in > value_indent) continue;  // a plain scalar goes on
    significant++;
    if (open_block && in > open_indent) nested++;
    open_block = false;
    if (n >= 2 && p[0] == '-' && p[1] == ' ') {
      items++;
      p += 2;
      n -= 2;
      in += 2;
      while (n > 0 && *p == ' ') p++, n--, in++;
      if (n == 0) continue;
    } else if (n == 1 && p[0] == '-') {
      items++;
      continue;
    }
    // A key: a plain word (letters, digits, "_-./"), or quoted, then ":" and a blank or the end.
    uint64_t k = 0;
    if (p[0] == '"' || p[0] == '\'') {
      k = 1;
      while (k < n && p[k] != p[0]) k++;
      k++;
    } else {
      while (k < n && (is_letter(p[k]) || is_digit(p[k]) || p[k] == '_' || p[k] == '-' ||
                       p[k] == '.' || p[k] == '/' || p[k] == '$')) {
        k++;
      }
    }
    if (k == 0 || k >= n || p[k] != ':' || (k + 1 < n && p[k + 1] != ' ')) {
      if (items > 0 && p != l.p + indent_of(l)) continue;  // "- plain item"
      return kTextNone;
    }
    keys++;
    had_value = false;
    uint64_t v = k + 1;
    while (v < n && p[v] == ' ') v++;
    if (v == n) {
      open_block = true;
      open_indent = in;
    } else if (p[v] == '|' || p[v] == '>') {
      block_scalar = true;
      block_indent = in;
      scalars++;
    } else if (p[n - 1] == ';' || p[n - 1] == '{') {
      return kTextNone;  // a statement or a rule of some other language
    } else {
      had_value = true;
      value_indent = in;
    }
  }
  if (keys < 2) return kTextNone;
  return (marker || nested > 0 || items > 0 || scalars > 0) ? kTextYaml : kTextNone;
}

// A TOML value: a string, number, boolean, date, array or inline table.
bool is_toml_value(const uint8_t* p, uint64_t n) {
  if (n == 0) return false;
  uint8_t b = p[0];
  if (b == '"' || b == '\'' || b == '[' || b == '{') return true;
  if (starts_with(p, n, "true") || starts_with(p, n, "false")) {
    uint64_t w = p[0] == 't' ? 4 : 5;
    return w == n || is_blank(p[w]) || p[w] == '#';
  }
  if (is_digit(b) || b == '-' || b == '+') {
    for (uint64_t i = 1; i < n && !is_blank(p[i]) && p[i] != '#'; i++) {
      uint8_t c = p[i];
      if (!is_digit(c) && c != '.' && c != '_' && c != '-' && c != ':' && c != 'e' &&
          c != 'E' && c != 'T' && c != 'Z' && c != '+' && c != 'x' && c != 'o' && c != 'b') {
        return false;
      }
    }
    return true;
  }
  return false;
}

TextKind classify_toml(const uint8_t* d, uint64_t len) {
  LineReader r{d, len, 0};
  Line l;
  uint32_t significant = 0, keys = 0, tables = 0, strings = 0, depth = 0;
  bool in_multiline = false;
  while (significant < kStructureLines && next_line(&r, &l)) {
    if (line_is_blank(l)) continue;
    uint64_t in = indent_of(l);
    const uint8_t* p = l.p + in;
    uint64_t n = l.n - in;
    if (in_multiline) {
      if (contains(l, "\"\"\"") || contains(l, "'''")) in_multiline = false;
      continue;
    }
    if (depth > 0) {  // inside a multi-line array
      for (uint64_t i = 0; i < n; i++) depth += p[i] == '[' ? 1 : p[i] == ']' ? -1 : 0;
      continue;
    }
    if (p[0] == '#') continue;
    if (!l.complete && r.pos >= len && significant > 0) break;
    significant++;
    if (p[0] == '[') {
      uint64_t e = n;
      while (e > 0 && is_blank(p[e - 1])) e--;
      if (e < 3 || p[e - 1] != ']') return kTextNone;
      tables++;
      continue;
    }
    // A key: bare words, quoted strings, dotted together.
    uint64_t k = 0;
    while (k < n) {
      if (p[k] == '"' || p[k] == '\'') {
        uint64_t q = k + 1;
        while (q < n && p[q] != p[k]) q++;
        if (q >= n) return kTextNone;
        k = q + 1;
      } else if (is_letter(p[k]) || is_digit(p[k]) || p[k] == '_' || p[k] == '-' ||
                 p[k] == '.') {
        k++;
      } else {
        break;
      }
    }
    uint64_t eq = k;
    while (eq < n && is_blank(p[eq])) eq++;
    if (k == 0 || eq >= n || p[eq] != '=' || (eq + 1 < n && p[eq + 1] == '=')) {
      return kTextNone;
    }
    uint64_t v = eq + 1;
    while (v < n && is_blank(p[v])) v++;
    if (!is_toml_value(p + v, n - v)) return kTextNone;
    keys++;
    if (p[v] == '"' || p[v] == '\'') {
      strings++;
      if (starts_with(p + v, n - v, "\"\"\"") || starts_with(p + v, n - v, "'''")) {
        in_multiline = !(n - v > 6 && (contains(Line{p + v + 3, n - v - 3, true}, "\"\"\"") ||
                                       contains(Line{p + v + 3, n - v - 3, true}, "'''")));
      }
    }
    if (p[v] == '[') {
      int32_t open = 0;
      for (uint64_t i = v; i < n; i++) open += p[i] == '[' ? 1 : p[i] == ']' ? -1 : 0;
      if (open > 0) depth = static_cast<uint32_t>(open);
    }
  }
  if (keys < 2 || (strings == 0 && tables == 0)) return kTextNone;
  return (tables > 0 || keys >= 3) ? kTextToml : kTextNone;
}

// Records of delimiter-separated values: the same number of fields on every record, with
// quoted fields that may hold the delimiter, quotes and line breaks.
TextKind classify_table(const uint8_t* d, uint64_t len, uint8_t delim) {
  const uint32_t min_fields = delim == ';' ? 3 : 2;
  uint64_t i = 0;
  uint32_t records = 0, fields_wanted = 0;
  bool all_last_empty = true;
  while (i < len && records < kTableRecordsMax) {
    uint32_t fields = 1;
    bool quoted = false, field_start = true, first_empty = true, last_empty = true;
    uint64_t start = i;
    for (; i < len; i++) {
      uint8_t b = d[i];
      if (quoted) {
        if (b == '"') {
          if (i + 1 < len && d[i + 1] == '"') {
            i++;
          } else {
            quoted = false;
          }
        }
        continue;
      }
      if (b == '\n') break;
      if (b == '\r') continue;
      if (i - start > kTableRecordBytesMax) return kTextNone;
      if (b == delim) {
        if (++fields > kTableFieldsMax) return kTextNone;
        field_start = true;
        last_empty = true;
        continue;
      }
      if (b == '"' && field_start) quoted = true;
      if (delim == ',' && (b == '{' || b == '}' || b == ';')) return kTextNone;
      if (fields == 1) first_empty = false;
      last_empty = false;
      field_start = false;
    }
    if (i >= len) {
      // The last record is whole only when the text ends with it.
      if (quoted || records == 0) return kTextNone;
      if (fields != fields_wanted) break;
    }
    i++;
    if (i - start <= 1) {
      if (records == 0) return kTextNone;
      continue;  // a blank line
    }
    if (records == 0) {
      if (fields < min_fields) return kTextNone;
      fields_wanted = fields;
    } else if (fields != fields_wanted) {
      return kTextNone;
    }
    if (delim == '\t' && first_empty) return kTextNone;
    if (!last_empty) all_last_empty = false;
    records++;
  }
  if (records < kTableRecordsMin || fields_wanted < min_fields || all_last_empty) {
    return kTextNone;
  }
  return delim == '\t' ? kTextTsv : kTextCsv;
}

// A code chunk of R Markdown ("```{r" at the start of a line) in the first bytes.
bool has_r_chunk(const uint8_t* d, uint64_t len) {
  const uint64_t end = len < kChunkSearchBytes ? len : kChunkSearchBytes;
  for (uint64_t i = 0; i < end;) {
    const void* hit = std::memchr(d + i, '`', end - i);
    if (hit == nullptr) return false;
    i = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - d);
    if ((i == 0 || d[i - 1] == '\n') &&
        (starts_with(d + i, end - i, "```{r") || starts_with(d + i, end - i, "```{R"))) {
      return true;
    }
    i++;
  }
  return false;
}

bool is_make_name(uint8_t b) {
  return is_letter(b) || is_digit(b) || b == '_' || b == '.' || b == '-' || b == '/' ||
         b == '$' || b == '(' || b == ')' || b == '%';
}

// Makefiles: every significant line is an assignment, a rule, a recipe line after a rule, or a
// directive; the text holds a rule with its recipe, ".PHONY", or an assignment only make writes
// (":=", "?=", "+="), and it assigns or references variables.
bool is_makefile(const uint8_t* d, uint64_t len) {
  static const char* const kDirectives[] = {"include ", "-include ", "sinclude ", "ifeq ",
                                           "ifneq ", "ifdef ", "ifndef ", "else", "endif",
                                           "define ", "endef", "export ", "unexport ",
                                           "override ", "vpath "};
  LineReader r{d, len, 0};
  Line l;
  uint32_t significant = 0, odd = 0, strong = 0;
  bool in_rule = false, continued = false, in_define = false, variables = false;
  while (significant < kStructureLines && next_line(&r, &l)) {
    const bool was_continued = continued;
    continued = l.n > 0 && l.p[l.n - 1] == '\\';
    if (line_is_blank(l) || was_continued) continue;
    if (l.p[0] == '#') continue;
    if (!l.complete && r.pos >= len && significant > 0) break;
    significant++;
    if (odd * 10 > kStructureLines) return false;  // too many lines make would not read
    for (uint64_t k = 0; !variables && k + 1 < l.n; k++) {
      const void* dollar = std::memchr(l.p + k, '$', l.n - 1 - k);
      if (dollar == nullptr) break;
      k = static_cast<uint64_t>(static_cast<const uint8_t*>(dollar) - l.p);
      variables = l.p[k + 1] == '(' || l.p[k + 1] == '{';
    }
    if (l.p[0] == '\t') {
      if (in_rule) strong++;
      else if (!in_define) odd++;
      continue;
    }
    if (in_define) {
      if (starts_with(l, "endef")) in_define = false;
      continue;
    }
    bool directive = false;
    for (const char* w : kDirectives) {
      if (starts_with(l, w)) {
        directive = true;
        break;
      }
    }
    if (directive) {
      if (starts_with(l, "define ")) in_define = true;
      continue;
    }
    uint64_t i = 0;
    while (i < l.n && is_make_name(l.p[i])) i++;
    uint64_t name_end = i;
    while (i < l.n && is_blank(l.p[i])) i++;
    if (name_end == 0 || i >= l.n) {
      odd++;
      in_rule = false;
      continue;
    }
    const uint8_t b = l.p[i];
    const uint8_t next = i + 1 < l.n ? l.p[i + 1] : 0;
    if ((b == ':' || b == '?' || b == '+') && next == '=') {
      strong++;
      variables = true;
      in_rule = false;
    } else if (b == '=') {
      variables = true;
      in_rule = false;
    } else if (b == ':' && next != ':') {
      in_rule = true;
      if (starts_with(l, ".PHONY:")) strong++;
    } else {
      odd++;
      in_rule = false;
    }
  }
  // Make text names variables; a list of "Field: value" records with tabbed lines does not.
  return significant >= 3 && strong >= 1 && variables && odd * 10 <= significant;
}

bool is_base64_line(const Line& l) {
  if (l.n < kBase64LineMin) return false;
  for (uint64_t i = 0; i < l.n; i++) {
    uint8_t b = l.p[i];
    if (!is_letter(b) && !is_digit(b) && b != '+' && b != '/' && b != '=') return false;
  }
  return true;
}

// A PEM block whose boundary line starts some line after the first, followed by base64 (or
// the headers of an encrypted key) and preceded by no code fence.
TextKind classify_pem_bundle(const uint8_t* d, uint64_t len) {
  const uint64_t end = len < kPemSearchBytes ? len : kPemSearchBytes;
  uint64_t at = end;
  for (uint64_t i = 0; i < end;) {
    const void* hit = std::memchr(d + i, '-', end - i);
    if (hit == nullptr) break;
    i = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - d);
    if ((i == 0 || d[i - 1] == '\n') && starts_with(d + i, end - i, "-----BEGIN ")) {
      at = i;
      break;
    }
    i++;
  }
  if (at >= end) return kTextNone;
  // No code fence before the block: a document that shows a key is no bundle.
  LineReader before{d, at, 0};
  Line l;
  while (next_line(&before, &l)) {
    if (starts_with(l, "```")) return kTextNone;
  }
  LineReader r{d, end, at};
  if (!next_line(&r, &l)) return kTextNone;
  uint64_t label = l.n - 11;
  if (l.n < 16 || label - 5 > kPemLabelMax || !starts_with(l.p + l.n - 5, 5, "-----")) {
    return kTextNone;
  }
  for (uint64_t i = 11; i < l.n - 5; i++) {
    if (!(l.p[i] >= 'A' && l.p[i] <= 'Z') && l.p[i] != ' ') return kTextNone;
  }
  Line body;
  if (!next_line(&r, &body)) return kTextNone;
  return is_base64_line(body) || starts_with(body, "Proc-Type:") ? kTextPem : kTextNone;
}
}  // namespace

TextKind classify_structured_text(const uint8_t* d, uint64_t len) {
  if (has_r_chunk(d, len)) return kTextRMarkdown;
  if (is_makefile(d, len)) return kTextMakefile;
  TextKind k = classify_yaml(d, len);
  if (k != kTextNone) return k;
  if ((k = classify_toml(d, len)) != kTextNone) return k;
  if ((k = classify_table(d, len, ',')) != kTextNone) return k;
  if ((k = classify_table(d, len, '\t')) != kTextNone) return k;
  return classify_table(d, len, ';');
}

TextKind classify_shaped_text(const uint8_t* d, uint64_t len) {
  TextKind k = classify_document(d, len);
  return k != kTextNone ? k : classify_pem_bundle(d, len);
}
}  // namespace tarvok
