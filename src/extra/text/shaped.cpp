// Text whose format shows in its lines: troff, gettext catalogues, TeX, Makefiles, YAML, TOML,
// delimiter-separated values, Markdown, R Markdown, reStructuredText, PEM bundles with text
// before the first block, Debian copyright files. One walk splits the lines once and hands each
// line to every check still open, until all are done; the markup of documents, which yields to
// a program the language model names, is read by a walk of its own only when the model names
// none. Every check stops after a bound on lines counted blank or not, and every loop over a
// line's bytes is bounded.
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "extra/text/text.h"

namespace tarvok {
namespace {
// The walk: every check ends within this many lines (blank, comment and continued lines count).
constexpr uint32_t kLineChecksLines = 200;
constexpr uint32_t kShapeLines = kLineChecksLines;  // lines looked at for document markup
constexpr uint64_t kInlineScanBytes = 16384;  // bytes of lines searched for inline marks
constexpr uint32_t kFrontMatterLines = 30;    // a page's header of "key: value" lines
constexpr uint64_t kChunkSearchBytes = 16384;  // R Markdown shows a chunk this early
constexpr uint32_t kStructureLines = 40;  // significant lines checked for Makefiles, YAML, TOML
constexpr uint64_t kKeyBytesMax = 256;    // a longer key or name is not one
constexpr uint32_t kFlatMapKeysMin = 3;   // keys of a YAML map without nesting or lists
constexpr uint32_t kFlatMapQuotedValuesMin = 2;  // quoted or flow values that make one YAML
constexpr uint32_t kTableRecordsMax = 20;   // records compared for CSV and TSV
constexpr uint32_t kTableRecordsMin = 3;    // fewer records show no table
constexpr uint32_t kTableFieldsMax = 1000;  // fields counted per record
constexpr uint64_t kTableRecordBytesMax = 4096;
constexpr uint64_t kPemSearchBytes = 16384;  // a bundle's first block starts this early
constexpr uint64_t kPemLabelMax = 64;
constexpr uint64_t kBase64LineMin = 16;
constexpr uint32_t kTroffLines = 40;    // lines looked at for troff requests
constexpr uint32_t kTroffRequests = 3;  // requests needed besides the first line
constexpr uint32_t kTexLines = 60;      // non-blank lines looked at for TeX
constexpr uint32_t kTexLeadLines = 12;  // lines without a command before giving up
constexpr uint32_t kTexCommands = 2;    // lines beginning with a control word
constexpr uint32_t kPoLines = 80;
constexpr uint64_t kAdornmentMax = 4096;  // longer lines of one byte are no underline
// Printable bytes without the blanks of words and with brackets closed that were never opened,
// over the text the language model would read: random data, which is no program.
constexpr uint64_t kNoiseScanBytes = 8192;
constexpr uint64_t kNoiseBlankShare = 20;    // fewer than one blank in this many bytes
constexpr uint64_t kNoiseSlackBytes = 64;   // slack in bytes before the share of blanks counts
constexpr uint32_t kNoiseUnmatchedMin = 8;   // closing brackets without an opening one
constexpr uint32_t kNoiseBracketKindsMin = 2;
constexpr uint32_t kBracketKinds = 3;
// What the noise test makes of each byte: printable, blank, other, or an opening or closing
// bracket of each kind ("(", "[", "{").
enum : uint8_t { kPlainByte, kBlankByte, kOtherByte, kOpenByte, kCloseByte = kOpenByte + 3 };
struct NoiseBytes {
  uint8_t cls[256];
};
constexpr NoiseBytes make_noise_bytes() {
  NoiseBytes t{};
  for (int b = 0; b < 256; b++) {
    t.cls[b] = b == ' ' || b == '\t' || b == '\n' ? kBlankByte
               : (b < 0x20 && b != '\r') || b >= 0x7F ? kOtherByte
                                                      : kPlainByte;
  }
  const char opens[] = "([{", closes[] = ")]}";
  for (int k = 0; k < 3; k++) {
    t.cls[static_cast<uint8_t>(opens[k])] = static_cast<uint8_t>(kOpenByte + k);
    t.cls[static_cast<uint8_t>(closes[k])] = static_cast<uint8_t>(kCloseByte + k);
  }
  return t;
}
constexpr NoiseBytes kNoiseBytes = make_noise_bytes();
// The first line of a Debian machine-readable copyright file (its scheme may be http).
constexpr const char kDebianCopyrightFormat[] =
    "://www.debian.org/doc/packaging-manuals/copyright-format/1.0";

bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }
bool is_letter(uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
bool is_blank(uint8_t b) { return b == ' ' || b == '\t'; }

// A line of the walk with what every check asks of it, found once.
struct WalkLine {
  const uint8_t* p;
  uint64_t n;      // without the line break
  bool complete;   // ended by a line break, not by the end of the text
  bool cr;         // the line break was CR LF
  bool blank;      // only blanks
  uint64_t indent;
  uint32_t index;  // 0 for the first line
};

Line as_line(const WalkLine& l) { return Line{l.p, l.n, l.complete}; }

bool all_bytes(const uint8_t* p, uint64_t n, uint8_t b, uint64_t min) {
  while (n > 0 && is_blank(p[n - 1])) n--;
  if (n < min || n > kAdornmentMax) return false;
  for (uint64_t i = 0; i < n; i++) {
    if (p[i] != b) return false;
  }
  return true;
}

bool is_adornment(const WalkLine& l) {
  static const char kMarks[] = "=-~^\"'`#*+_:.";
  return l.n >= 3 && l.p[0] != '\0' && std::strchr(kMarks, l.p[0]) != nullptr &&
         all_bytes(l.p, l.n, l.p[0], 3);
}

bool is_dashes3(const WalkLine& l) { return l.n == 3 && l.p[0] == '-' && l.p[1] == '-' && l.p[2] == '-'; }

// `lit` somewhere in the n bytes at p.
bool contains(const uint8_t* p, uint64_t n, const char* lit) {
  const uint64_t m = std::strlen(lit);
  for (uint64_t i = 0; i + m <= n;) {
    const void* hit = std::memchr(p + i, lit[0], n - m + 1 - i);
    if (hit == nullptr) return false;
    i = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - p);
    if (std::memcmp(p + i, lit, m) == 0) return true;
    i++;
  }
  return false;
}

// The offset of the first line at or after `from` and before `end` that starts with `lit`, or
// `end`. Lines without lit's first byte are passed over by memchr; a hit inside a line moves on
// to the next line, so every line costs at most two searches.
uint64_t find_line_start(const uint8_t* d, uint64_t from, uint64_t end, const char* lit) {
  uint64_t i = from;
  while (i < end) {
    const void* hit = std::memchr(d + i, lit[0], end - i);
    if (hit == nullptr) return end;
    i = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - d);
    if ((i == 0 || d[i - 1] == '\n') && starts_with(d + i, end - i, lit)) return i;
    const void* nl = std::memchr(d + i, '\n', end - i);
    if (nl == nullptr) return end;
    i = static_cast<uint64_t>(static_cast<const uint8_t*>(nl) - d) + 1;
  }
  return end;
}

// ---- troff, gettext catalogues, TeX: named by their first lines

// A troff request or macro line: "." or "'" then one or two letters, then a blank or the end.
bool is_troff_request(const WalkLine& l) {
  if (l.n < 2 || (l.p[0] != '.' && l.p[0] != '\'')) return false;
  if (l.n >= 3 && l.p[1] == '\\' && l.p[2] == '"') return true;  // comment
  uint64_t i = 1;
  while (i < l.n && i < 4 && (is_letter(l.p[i]) || (i > 1 && is_digit(l.p[i])))) i++;
  return i > 1 && i <= 3 && (i == l.n || l.p[i] == ' ' || l.p[i] == '\t');
}

// A text that starts with a dot line is common; one that keeps to requests is troff.
struct Troff {
  bool done = false, named = false;
  uint32_t requests = 0, seen = 0;
  bool found() const { return named && requests >= kTroffRequests; }
  void feed(const WalkLine& l) {
    if (l.index == 0) {
      if (!is_troff_request(l)) {
        named = false;
        done = true;
        return;
      }
      const Line f = as_line(l);
      named = starts_with(f, ".TH ") || starts_with(f, ".Dd") || starts_with(f, ".\\\"") ||
              starts_with(f, "'\\\"");
      return;
    }
    if (++seen >= kTroffLines) done = true;
    if (!is_troff_request(l)) return;
    requests++;
    const Line f = as_line(l);
    if (starts_with(f, ".TH ") || starts_with(f, ".SH ") || starts_with(f, ".Dt ") ||
        starts_with(f, ".Sh ") || starts_with(f, ".de ")) {
      named = true;
    }
  }
};

struct Po {
  bool done = false, msgid = false, yes = false;
  uint32_t seen = 0;
  void feed(const WalkLine& l) {
    if (++seen >= kPoLines) done = true;
    if (l.blank) return;
    const Line f = as_line(l);
    if (starts_with(f, "msgid \"")) {
      msgid = true;
    } else if (starts_with(f, "msgstr \"") || starts_with(f, "msgstr[")) {
      yes = msgid;
      done = true;
    } else if (l.p[0] != '#' && l.p[0] != '"' && !starts_with(f, "msgctxt ") &&
               !starts_with(f, "msgid_plural ")) {
      done = true;
    }
  }
};

// Control sequences that begin lines of TeX and LaTeX sources.
constexpr const char* kTexStarts[] = {
    "\\documentclass", "\\usepackage", "\\section", "\\subsection", "\\chapter", "\\begin{",
    "\\end{", "\\input", "\\include", "\\def\\", "\\newcommand", "\\renewcommand",
    "\\providecommand", "\\title", "\\author", "\\maketitle", "\\item", "\\label",
    "\\setlength", "\\makeatletter", "\\makeatother", "\\bibliography", "\\let\\", "\\catcode",
    "\\edef", "\\gdef", "\\newif", "\\paragraph", "\\RequirePackage", "\\DeclareOption",
    "\\ProcessOptions", "\\newenvironment", "\\expandafter", "\\csname", "\\ifx", "\\fi",
    "\\else", "\\relax", "\\endinput", "\\newcount", "\\newdimen", "\\newtoks", "\\hbox",
    "\\vskip", "\\noindent", "\\par"};
constexpr const char* kTexStrong[] = {"\\documentclass", "\\NeedsTeXFormat", "\\ProvidesPackage",
                                      "\\ProvidesClass", "\\ProvidesFile", "\\input texinfo"};

struct Tex {
  bool done = false, strong = false, failed = false;
  uint32_t seen = 0, commands = 0, known = 0, other = 0;
  // Prose between commands is TeX's nature, code is not: commands must be a fair share.
  bool found() const {
    return strong || (!failed && known >= 1 && commands >= kTexCommands && commands * 2 >= other);
  }
  void feed(const WalkLine& l) {
    if (l.blank) return;
    if (++seen >= kTexLines) done = true;
    const uint8_t* p = l.p + l.indent;
    const uint64_t n = l.n - l.indent;
    if (p[0] == '%') return;
    if (n < 2 || p[0] != '\\' || !is_letter(p[1])) {
      // TeX shows itself early; a long run of lines without a command is something else.
      if (++other > kTexLeadLines && commands == 0) failed = done = true;
      return;
    }
    commands++;
    for (const char* s : kTexStrong) {
      if (starts_with(p, n, s)) {
        strong = done = true;
        return;
      }
    }
    for (const char* s : kTexStarts) {
      if (starts_with(p, n, s)) {
        known++;
        break;
      }
    }
  }
};

// ---- Makefiles

bool is_make_name(uint8_t b) {
  return is_letter(b) || is_digit(b) || b == '_' || b == '.' || b == '-' || b == '/' ||
         b == '$' || b == '(' || b == ')' || b == '%';
}

constexpr const char* kMakeDirectives[] = {"include ", "-include ", "sinclude ", "ifeq ",
                                           "ifneq ",   "ifdef ",    "ifndef ",   "else",
                                           "endif",    "define ",   "endef",     "export ",
                                           "unexport ", "override ", "vpath "};
constexpr size_t kMakeDirectiveCount = sizeof kMakeDirectives / sizeof kMakeDirectives[0];
static_assert(kMakeDirectiveCount <= 32, "a bit each");
// The directives that begin with each byte, as bits of kMakeDirectives: most lines begin with
// none.
struct MakeDirectiveLeads {
  uint32_t first[256];
};
constexpr MakeDirectiveLeads make_directive_leads() {
  MakeDirectiveLeads t{};
  for (size_t k = 0; k < kMakeDirectiveCount; k++) {
    t.first[static_cast<uint8_t>(kMakeDirectives[k][0])] |= uint32_t{1} << k;
  }
  return t;
}
constexpr MakeDirectiveLeads kMakeDirectiveLeads = make_directive_leads();

// Every significant line is an assignment, a rule, a recipe line after a rule, or a directive;
// the text holds a rule with its recipe, ".PHONY", or an assignment only make writes (":=",
// "?=", "+="), and it assigns or references variables.
struct Make {
  bool done = false, failed = false;
  uint32_t significant = 0, odd = 0, strong = 0;
  bool in_rule = false, continued = false, in_define = false, variables = false;
  // Make text names variables; a list of "Field: value" records with tabbed lines does not.
  bool found() const {
    return !failed && significant >= 3 && strong >= 1 && variables && odd * 10 <= significant;
  }
  void feed(const WalkLine& l) {
    const bool was_continued = continued;
    continued = l.n > 0 && l.p[l.n - 1] == '\\';
    if (l.blank || was_continued) return;
    if (l.p[0] == '#') return;
    if (!l.complete && significant > 0) {  // a line cut by the reach
      done = true;
      return;
    }
    significant++;
    if (odd * 10 > kStructureLines) {  // too many lines make would not read
      failed = done = true;
      return;
    }
    if (significant >= kStructureLines) done = true;
    for (uint64_t k = 0; !variables && k + 1 < l.n; k++) {
      const void* dollar = std::memchr(l.p + k, '$', l.n - 1 - k);
      if (dollar == nullptr) break;
      k = static_cast<uint64_t>(static_cast<const uint8_t*>(dollar) - l.p);
      variables = l.p[k + 1] == '(' || l.p[k + 1] == '{';
    }
    const Line f = as_line(l);
    if (l.p[0] == '\t') {
      if (in_rule) {
        strong++;
      } else if (!in_define) {
        odd++;
      }
      return;
    }
    if (in_define) {
      if (starts_with(f, "endef")) in_define = false;
      return;
    }
    for (uint32_t k = kMakeDirectiveLeads.first[l.p[0]]; k != 0; k &= k - 1) {
      if (starts_with(f, kMakeDirectives[__builtin_ctz(k)])) {
        if (starts_with(f, "define ")) in_define = true;
        return;
      }
    }
    uint64_t i = 0;
    while (i < l.n && i <= kKeyBytesMax && is_make_name(l.p[i])) i++;
    const uint64_t name_end = i;
    while (i < l.n && is_blank(l.p[i])) i++;
    if (name_end == 0 || name_end > kKeyBytesMax || i >= l.n) {
      odd++;
      in_rule = false;
      return;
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
      if (starts_with(f, ".PHONY:")) strong++;
    } else {
      odd++;
      in_rule = false;
    }
  }
};

// A value YAML reads as more than a string: a boolean, null, a number, a quoted string, a flow
// sequence or mapping, all of the rest of the line.
bool is_yaml_typed(const uint8_t* p, uint64_t n) {
  while (n > 0 && is_blank(p[n - 1])) n--;
  if (n == 0) return false;
  if (n >= 2 && ((p[0] == '"' && p[n - 1] == '"') || (p[0] == '\'' && p[n - 1] == '\'') ||
                 (p[0] == '[' && p[n - 1] == ']') || (p[0] == '{' && p[n - 1] == '}'))) {
    return true;
  }
  static const char* const kWords[] = {"true", "false", "null", "~", "yes", "no"};
  for (const char* w : kWords) {
    if (n == std::strlen(w) && starts_with(p, n, w)) return true;
  }
  uint64_t i = p[0] == '-' ? 1 : 0;
  uint32_t digits = 0, dots = 0;
  for (; i < n; i++) {
    if (is_digit(p[i])) {
      digits++;
    } else if (p[i] == '.' && dots == 0) {
      dots++;
    } else {
      return false;
    }
  }
  return digits > 0;
}

// "|" or ">" opening a block scalar, with its chomping and indentation marks ("|-", ">+2") and
// perhaps a comment: the rest of the line.
bool is_block_indicator(const uint8_t* p, uint64_t n) {
  if (n == 0 || (p[0] != '|' && p[0] != '>')) return false;
  uint64_t i = 1;
  while (i < n && (p[i] == '-' || p[i] == '+' || is_digit(p[i]))) i++;
  while (i < n && is_blank(p[i])) i++;
  return i == n || p[i] == '#';
}

// ---- YAML: "key: value", "key:" opening a nested block, "- item", comments, document markers

struct Yaml {
  bool done = false, failed = false;
  uint32_t significant = 0, keys = 0, nested = 0, items = 0, scalars = 0;
  bool marker = false, open_block = false, block_scalar = false, had_value = false;
  uint64_t block_indent = 0, open_indent = 0, value_indent = 0;
  // A flat map: "key: value" lines whose keys are lower case, as in configuration, with a value
  // YAML types. Capitalised fields ("From:", "Package:") are mail headers and Debian or R
  // control files, which are no YAML documents.
  // Capitalised keys are YAML too when values are quoted or flow collections, which headers
  // and control files do not write.
  bool lower_keys = true;
  uint32_t typed_values = 0, quoted_values = 0;
  bool found() const {
    if (failed || keys < 2) return false;
    if (marker || nested > 0 || items > 0 || scalars > 0) return true;
    return keys >= kFlatMapKeysMin &&
           ((lower_keys && typed_values > 0) || quoted_values >= kFlatMapQuotedValuesMin);
  }
  void fail() { failed = done = true; }
  void feed(const WalkLine& l) {
    if (l.blank) return;
    uint64_t in = l.indent;
    if (block_scalar) {
      if (in > block_indent) return;  // the lines of a "|" or ">" scalar
      block_scalar = false;
    }
    const uint8_t* p = l.p + in;
    uint64_t n = l.n - in;
    if (p[0] == '#') return;
    if (in == 0 && l.n >= 3 && ((p[0] == '-' && p[1] == '-' && p[2] == '-') ||
                                (p[0] == '.' && p[1] == '.' && p[2] == '.')) &&
        (l.n == 3 || is_blank(l.p[3]))) {
      if (significant == 0) marker = true;
      return;
    }
    if (!l.complete && significant > 0) {  // a line cut by the reach
      done = true;
      return;
    }
    if (had_value && in > value_indent) return;  // a plain scalar goes on
    // An anchor ("&name") or a tag ("!name") alone on its line, before the node it names.
    if ((p[0] == '&' || p[0] == '!') && open_block && in > open_indent && !contains(p, n, ": ")) {
      return;
    }
    significant++;
    if (significant >= kStructureLines) done = true;
    const bool under_key = open_block && in > open_indent;
    const uint64_t open_indent_before = open_indent;
    if (under_key) nested++;
    open_block = false;
    if (n >= 2 && p[0] == '-' && p[1] == ' ') {
      items++;
      p += 2;
      n -= 2;
      in += 2;
      while (n > 0 && *p == ' ') p++, n--, in++;
      if (n == 0) return;
      // "- |": an item that is a block of text (a CI file's shell lines), indented under it.
      if (is_block_indicator(p, n)) {
        block_scalar = true;
        block_indent = l.indent;
        scalars++;
        return;
      }
    } else if (n == 1 && p[0] == '-') {
      items++;
      return;
    }
    // A key: a plain word (letters, digits, "_-./"), or quoted, then ":" and a blank or the end.
    uint64_t k = 0;
    if (p[0] == '"' || p[0] == '\'') {
      k = 1;
      while (k < n && k <= kKeyBytesMax && p[k] != p[0]) k++;
      k++;
    } else {
      while (k < n && k <= kKeyBytesMax &&
             (is_letter(p[k]) || is_digit(p[k]) || p[k] == '_' || p[k] == '-' || p[k] == '.' ||
              p[k] == '/' || p[k] == '$')) {
        k++;
      }
    }
    if (k == 0 && n >= 3 && p[0] == '<' && p[1] == '<') k = 2;  // "<<: *base", a merge key
    if (k == 0 || k > kKeyBytesMax || k >= n || p[k] != ':' || (k + 1 < n && p[k + 1] != ' ')) {
      if (items > 0 && p != l.p + l.indent) return;  // "- plain item"
      // "key:" with its scalar on the next line, indented by spaces (YAML indents with no tab);
      // not after capitalised fields, whose folded lines are those of Debian control files.
      if (under_key && lower_keys && p == l.p + l.indent && l.p[0] == ' ' && p[n - 1] != ':' &&
          !contains(p, n, ": ")) {
        had_value = true;
        value_indent = open_indent_before;
        return;
      }
      fail();
      return;
    }
    keys++;
    if (!(p[0] >= 'a' && p[0] <= 'z')) lower_keys = false;
    had_value = false;
    uint64_t v = k + 1;
    while (v < n && p[v] == ' ') v++;
    if (v < n && is_yaml_typed(p + v, n - v)) {
      typed_values++;
      if (p[v] == '"' || p[v] == '\'' || p[v] == '[' || p[v] == '{') quoted_values++;
    }
    // "key: &anchor" or "key: !tag" opens a block like "key:" alone.
    if (v < n && (p[v] == '&' || p[v] == '!')) {
      uint64_t w = v + 1;
      while (w < n && !is_blank(p[w])) w++;
      while (w < n && is_blank(p[w])) w++;
      if (w == n) v = n;
    }
    if (v == n) {
      open_block = true;
      open_indent = in;
    } else if (is_block_indicator(p + v, n - v)) {
      block_scalar = true;
      block_indent = in;
      scalars++;
    } else if (p[n - 1] == ';' || p[n - 1] == '{') {
      fail();  // a statement or a rule of some other language
    } else {
      had_value = true;
      value_indent = in;
    }
  }
};

// ---- TOML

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
      if (i > kKeyBytesMax) return false;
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

struct Toml {
  bool done = false, failed = false, in_multiline = false;
  uint32_t significant = 0, keys = 0, tables = 0, strings = 0, depth = 0;
  bool found() const {
    return !failed && keys >= 2 && (strings > 0 || tables > 0) && (tables > 0 || keys >= 3);
  }
  void fail() { failed = done = true; }
  void feed(const WalkLine& l) {
    if (l.blank) return;
    const uint8_t* p = l.p + l.indent;
    const uint64_t n = l.n - l.indent;
    if (in_multiline) {
      if (contains(l.p, l.n, "\"\"\"") || contains(l.p, l.n, "'''")) in_multiline = false;
      return;
    }
    if (depth > 0) {  // inside a multi-line array
      for (uint64_t i = 0; i < n; i++) depth += p[i] == '[' ? 1 : p[i] == ']' ? -1 : 0;
      return;
    }
    if (p[0] == '#') return;
    if (!l.complete && significant > 0) {
      done = true;
      return;
    }
    significant++;
    if (significant >= kStructureLines) done = true;
    if (p[0] == '[') {
      uint64_t e = n;
      while (e > 0 && is_blank(p[e - 1])) e--;
      if (e < 3 || p[e - 1] != ']') return fail();
      tables++;
      return;
    }
    // A key: bare words, quoted strings, dotted together.
    uint64_t k = 0;
    while (k < n && k <= kKeyBytesMax) {
      if (p[k] == '"' || p[k] == '\'') {
        uint64_t q = k + 1;
        while (q < n && q <= kKeyBytesMax && p[q] != p[k]) q++;
        if (q >= n || q > kKeyBytesMax) return fail();
        k = q + 1;
      } else if (is_letter(p[k]) || is_digit(p[k]) || p[k] == '_' || p[k] == '-' ||
                 p[k] == '.') {
        k++;
      } else {
        break;
      }
    }
    if (k > kKeyBytesMax) return fail();
    uint64_t eq = k;
    while (eq < n && is_blank(p[eq])) eq++;
    if (k == 0 || eq >= n || p[eq] != '=' || (eq + 1 < n && p[eq + 1] == '=')) return fail();
    uint64_t v = eq + 1;
    while (v < n && is_blank(p[v])) v++;
    if (!is_toml_value(p + v, n - v)) return fail();
    keys++;
    if (p[v] == '"' || p[v] == '\'') {
      strings++;
      if (starts_with(p + v, n - v, "\"\"\"") || starts_with(p + v, n - v, "'''")) {
        in_multiline = !(n - v > 6 && (contains(p + v + 3, n - v - 3, "\"\"\"") ||
                                       contains(p + v + 3, n - v - 3, "'''")));
      }
    }
    if (p[v] == '[') {
      int32_t open = 0;
      for (uint64_t i = v; i < n; i++) open += p[i] == '[' ? 1 : p[i] == ']' ? -1 : 0;
      if (open > 0) depth = static_cast<uint32_t>(open);
    }
  }
};

// ---- delimiter-separated values

constexpr char kTableMarkBytes[] = ",\t;\"\r{}";
struct TableMarks {
  uint8_t mark[256];
};
constexpr TableMarks make_table_marks() {
  TableMarks t{};
  for (uint32_t i = 0; kTableMarkBytes[i] != '\0'; i++) {
    t.mark[static_cast<uint8_t>(kTableMarkBytes[i])] = 1;
  }
  return t;
}
constexpr TableMarks kTableMarks = make_table_marks();

// The offset of the first table mark in [j, end), or end: runs between marks are most of a
// line, so sixteen bytes are looked at a time where SSE2 is at hand.
uint64_t next_table_mark(const uint8_t* d, uint64_t j, uint64_t end) {
#if defined(__SSE2__) || defined(_M_X64)
  constexpr uint64_t kBlock = 16;
  if (j + kBlock <= end) {
    constexpr size_t kMarks = sizeof kTableMarkBytes - 1;
    __m128i want[kMarks];
    for (size_t k = 0; k < kMarks; k++) want[k] = _mm_set1_epi8(kTableMarkBytes[k]);
    for (; j + kBlock <= end; j += kBlock) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
      __m128i any = _mm_cmpeq_epi8(v, want[0]);
      for (size_t k = 1; k < kMarks; k++) {
        any = _mm_or_si128(any, _mm_cmpeq_epi8(v, want[k]));
      }
      const uint32_t found = static_cast<uint32_t>(_mm_movemask_epi8(any));
      if (found != 0) return j + static_cast<uint64_t>(__builtin_ctz(found));
    }
  }
#endif
  while (j < end && kTableMarks.mark[d[j]] == 0) j++;
  return j;
}

// Records with the same number of fields on every record, with quoted fields that may hold the
// delimiter, quotes and line breaks. A record is fed line by line: a quoted field carries on.
struct Table {
  uint8_t delim;
  bool done = false, failed = false, all_last_empty = true;
  uint32_t records = 0, fields_wanted = 0;
  // the record being read
  bool in_record = false, quoted = false, field_start = true, first_empty = true,
       last_empty = true;
  uint32_t fields = 1;
  uint64_t record_bytes = 0;  // bytes of the record before the current line

  explicit Table(uint8_t d) : delim(d) {}
  // The bytes the record reader must look at one by one; any other byte only makes its field
  // not empty.
  static bool is_table_mark(uint8_t b) { return kTableMarks.mark[b] != 0; }
  uint32_t min_fields() const { return delim == ';' ? 3 : 2; }
  void fail() { failed = done = true; }
  bool found() const {
    return !failed && records >= kTableRecordsMin && fields_wanted >= min_fields() &&
           !all_last_empty;
  }
  void feed(const WalkLine& l) {
    if (!in_record) {
      // Comment lines before the first record, as R and many tools write them (only there:
      // C's "#" lines between lines of commas are no comments of a table).
      if (records == 0 && l.n > 0 && l.p[0] == '#') return;
      in_record = true;
      fields = 1;
      quoted = false;
      field_start = first_empty = last_empty = true;
      record_bytes = 0;
    }
    const uint64_t raw = l.n + (l.cr ? 1 : 0);
    const uint8_t* d = l.p;
    for (uint64_t i = 0; i < raw; i++) {
      if (quoted) {
        const void* q = std::memchr(d + i, '"', raw - i);
        if (q == nullptr) break;
        i = static_cast<uint64_t>(static_cast<const uint8_t*>(q) - d);
        if (i + 1 < raw && d[i + 1] == '"') {
          i++;
        } else {
          quoted = false;
        }
        continue;
      }
      const uint8_t b = d[i];
      if (b == '\r') continue;
      if (!is_table_mark(b)) {
        // A run of bytes that are neither delimiters, quotes nor marks, taken whole.
        // The run ends at the record's byte bound too: a longer record fails just past it.
        const uint64_t stop = record_bytes > kTableRecordBytesMax
                                  ? i + 1
                                  : kTableRecordBytesMax - record_bytes + 2;
        i = next_table_mark(d, i + 1, raw < stop ? raw : stop) - 1;
        if (record_bytes + i > kTableRecordBytesMax) return fail();
        if (fields == 1) first_empty = false;
        last_empty = false;
        field_start = false;
        continue;
      }
      if (record_bytes + i > kTableRecordBytesMax) return fail();
      if (b == delim) {
        if (++fields > kTableFieldsMax) return fail();
        field_start = true;
        last_empty = true;
        continue;
      }
      if (b == '"' && field_start) quoted = true;
      if (delim == ',' && (b == '{' || b == '}' || b == ';')) return fail();
      if (fields == 1) first_empty = false;
      last_empty = false;
      field_start = false;
    }
    if (quoted && l.complete) {  // the line break belongs to a quoted field
      record_bytes += raw + 1;
      return;
    }
    in_record = false;
    if (!l.complete) {
      // The last record is whole only when the text ends with it.
      if (quoted || records == 0) return fail();
      if (fields != fields_wanted) {
        done = true;
        return;
      }
    }
    if (record_bytes == 0 && raw == 0 && l.complete) {
      if (records == 0) fail();
      return;  // a blank line
    }
    if (records == 0) {
      if (fields < min_fields()) return fail();
      fields_wanted = fields;
    } else if (fields != fields_wanted) {
      return fail();
    }
    if (delim == '\t' && first_empty) return fail();
    if (!last_empty) all_last_empty = false;
    if (++records >= kTableRecordsMax) done = true;
  }
  void finish() {
    if (in_record && quoted) failed = true;  // a quoted field the text never closed
  }
};

// ---- Markdown and reStructuredText

// "=====", a title as long, "=====": a title of reStructuredText. The lines must be as long as
// the title (tables drawn in text have rules wider than their cells).
bool is_overlined_title(const WalkLine& over, const WalkLine& title, const WalkLine& under) {
  if (over.p == nullptr || under.p[0] != '=' || over.n != under.n || over.p[0] != '=') return false;
  uint64_t t = title.n;
  while (t > 0 && is_blank(title.p[t - 1])) t--;
  return t > 0 && under.n <= t + 2 && is_adornment(over) && !is_adornment(title);
}

// The inline marks of one line, in one pass.
struct InlineMarks {
  bool link = false, double_backtick = false, role = false, emphasis = false;
  bool quote = false;  // "`word'": a quotation as GNU texts write it, not a code span
  bool reference = false;  // "`text <url>`_", a hyperlink reference of reStructuredText
  uint32_t backticks = 0;
};

// The offset of the first byte from i on that may start an inline mark ("`", "]", "*"; a mark
// already found on the line is not looked for again), or n. Prose has few of them, so eight
// bytes are looked at a time.
uint64_t next_mark_byte(const uint8_t* p, uint64_t i, uint64_t n, bool brackets, bool stars) {
#if defined(__SSE2__) || defined(_M_X64)
  // Sixteen bytes at a time; a line of sixteen or more ends with its last sixteen bytes, those
  // before i masked off.
  constexpr uint64_t kBlock = 16;
  if (n >= kBlock && i < n) {
    const __m128i tick = _mm_set1_epi8('`');
    const __m128i bracket = _mm_set1_epi8(brackets ? ']' : '`');
    const __m128i star = _mm_set1_epi8(stars ? '*' : '`');
    const auto marks = [&](uint64_t at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(v, bracket), _mm_cmpeq_epi8(v, star));
      const __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, tick), either);
      return static_cast<uint32_t>(_mm_movemask_epi8(m));
    };
    for (; i + kBlock <= n; i += kBlock) {
      const uint32_t found = marks(i);
      if (found != 0) return i + static_cast<uint64_t>(__builtin_ctz(found));
    }
    if (i == n) return n;
    const uint64_t at = n - kBlock;  // i > at: the loop above took every whole block
    const uint32_t found = marks(at) & (~0u << (i - at));
    return found != 0 ? at + static_cast<uint64_t>(__builtin_ctz(found)) : n;
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  const uint64_t b_fill = kOnes * (brackets ? ']' : '`');
  const uint64_t c_fill = kOnes * (stars ? '*' : '`');
  for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
    uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    const uint64_t a = w ^ (kOnes * '`'), b = w ^ b_fill, c = w ^ c_fill;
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
#if (defined(__GNUC__) || defined(__clang__)) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The last bytes of a line of eight or more: its last eight bytes, those before i masked
  // off. The test is exact here (no borrow runs from one byte into the next), as a mark below
  // i would otherwise flag the byte above it.
  if (i < n && n >= sizeof(uint64_t)) {
    constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7Fu;
    const uint64_t at = n - sizeof(uint64_t);
    uint64_t w;
    std::memcpy(&w, p + at, sizeof w);
    const uint64_t a = w ^ (kOnes * '`'), b = w ^ b_fill, c = w ^ c_fill;
    const auto zero = [](uint64_t x) { return ~(((x & kLows) + kLows) | x | kLows); };
    uint64_t found = zero(a) | zero(b) | zero(c);
    found &= ~uint64_t{0} << (8 * (i - at));  // i > at: the loop above took every whole word
    return found != 0 ? at + static_cast<uint64_t>(__builtin_ctzll(found) / 8) : n;
  }
#endif
  while (i < n && p[i] != '`' && !(brackets && p[i] == ']') && !(stars && p[i] == '*')) i++;
  return i;
}

InlineMarks read_inline_marks(const uint8_t* p, uint64_t n) {
  InlineMarks m;
  for (uint64_t i = next_mark_byte(p, 0, n, true, true); i < n;
       i = next_mark_byte(p, i + 1, n, !m.link, !m.emphasis)) {
    const uint8_t b = p[i];
    if (b == '`') {
      m.backticks++;
      // "``text``" opens and closes on its line; TeX's "``text''" quotes.
      if (i + 1 < n && p[i + 1] == '`' && m.backticks % 2 == 1 &&
          contains(p + i + 2, n - i - 2, "``")) {
        m.double_backtick = true;
      }
      // An opening backtick (or two) closed by a quote before any backtick.
      if (!m.quote && m.backticks % 2 == 1 && (i == 0 || p[i - 1] != '`')) {
        const uint64_t open = i + 1 < n && p[i + 1] == '`' ? i + 2 : i + 1;
        uint64_t j = open;
        while (j < n && p[j] != '`' && p[j] != '\'') j++;
        if (j < n && j > open && p[j] == '\'') m.quote = true;
      }
      if (i + 1 < n && p[i + 1] == '_' && m.backticks % 2 == 0) m.reference = true;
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
struct Doc {
  bool done = false;
  uint32_t fences = 0, r_chunks = 0, atx = 0, underlined = 0, links = 0, code_spans = 0;
  uint32_t directives = 0, literal_blocks = 0, double_backticks = 0, roles = 0, emphasis = 0;
  uint32_t lists = 0, rst_underlined = 0, rst_overlined = 0, indented_blocks = 0, references = 0;
  bool front_matter = false;  // "---", "key: value" lines, "---": the header of a page
  bool leading_directive = false;  // the first line is an explicit markup line
  bool leading_heading = false;    // the first line is a "#" heading followed by a blank line
  // walk state
  WalkLine prev{nullptr, 0, true, false, true, 0, 0};
  WalkLine before_prev{nullptr, 0, true, false, true, 0, 0};  // the line before prev
  bool prev_blank = true, in_fence = false, in_front_matter = false;
  uint32_t significant = 0, first_heading_at = kShapeLines;
  uint64_t inline_budget = kInlineScanBytes;

  void feed(const WalkLine& l) {
    const uint32_t k = l.index;
    if (k + 1 >= kShapeLines) done = true;
    const bool blank = l.blank;
    if (blank && k == first_heading_at + 1) leading_heading = true;
    if (k == 0 && is_dashes3(l)) {
      in_front_matter = true;
      prev = l;
      return;
    }
    if (in_front_matter) {
      if (is_dashes3(l)) {
        front_matter = true;
        in_front_matter = false;
        prev_blank = true;
        return;
      }
      if (k > kFrontMatterLines || blank || l.p[0] == ' ' || !contains(l.p, l.n, ": ")) {
        in_front_matter = false;
      }
      return;
    }
    const Line f = as_line(l);
    if (starts_with(f, "```") || starts_with(f, "~~~")) {
      fences++;
      if (starts_with(f, "```{r") || starts_with(f, "```{R")) r_chunks++;
      in_fence = !in_fence;
    } else if (!in_fence && !blank) {
      uint64_t h = 0;
      while (h < l.n && h < 7 && l.p[h] == '#') h++;
      if (h >= 1 && h <= 6 && h < l.n && l.p[h] == ' ' && prev_blank) {
        atx++;
        if (significant == 0) first_heading_at = k;
      }
      if (prev_blank && l.indent >= 4 && significant > 0) indented_blocks++;
      if (!prev_blank && prev.indent == 0 && l.n + 2 >= prev.n && is_adornment(l)) {
        underlined++;
        // Markdown underlines with "=" and "-" only, and never overlines a title.
        if (l.p[0] != '=' && l.p[0] != '-') {
          rst_underlined++;
        } else if (is_overlined_title(before_prev, prev, l)) {
          rst_underlined++;
          rst_overlined++;
        }
      }
      if (starts_with(f, ".. ") && l.n > 3 &&
          (is_letter(l.p[3]) || l.p[3] == '_' || l.p[3] == ':' || l.p[3] == '|')) {
        directives++;
        if (significant == 0) leading_directive = true;
      }
      if (l.n >= 2 && l.p[l.n - 1] == ':' && l.p[l.n - 2] == ':') literal_blocks++;
      const uint64_t scan = l.n < inline_budget ? l.n : inline_budget;
      inline_budget -= scan;
      const InlineMarks in = read_inline_marks(l.p, scan);
      if (in.link) links++;
      if (in.double_backtick) {
        double_backticks++;
      } else if (in.backticks >= 2 && !in.quote) {
        code_spans++;
      }
      if (in.role) roles++;
      if (in.reference) references++;
      if (in.emphasis) emphasis++;
      const uint64_t i = l.indent;
      if (i + 1 < l.n && (l.p[i] == '-' || l.p[i] == '*' || l.p[i] == '+') && l.p[i + 1] == ' ') {
        lists++;
      }
    }
    before_prev = prev;
    prev = l;
    prev_blank = blank;
    if (!blank) significant++;
  }

  TextKind kind() const {
    if (r_chunks > 0) return kTextRMarkdown;
    const uint32_t rst = directives * 2 + double_backticks + roles * 2 + rst_underlined * 2 +
                         references + (literal_blocks > 0 ? 1 : 0);
    const uint32_t md =
        fences + links + code_spans + (emphasis > 0 ? 1 : 0) + (front_matter ? 1 : 0);
    const uint32_t headings = atx + underlined;
    if (leading_directive && rst > md) return kTextRst;
    // Titles underlined with other characters are no proof alone: plain text draws them too.
    const uint32_t drawn = (rst_underlined - rst_overlined) * 2;
    if (underlined > 0 && rst >= 2 && rst > md && rst > drawn) return kTextRst;
    if (directives >= 2 && rst > md) return kTextRst;
    if (headings > 0 && md >= 2 && md > rst) return kTextMarkdown;
    if (atx >= 2 && md >= 1 && md > rst) return kTextMarkdown;
    if (front_matter && headings + lists + md >= 2 && rst == 0) return kTextMarkdown;
    // Headings over lists and little else: Markdown when no program claimed the text first.
    if (leading_heading && (lists + indented_blocks + md) >= 1 && rst == 0) {
      return kTextMarkdown;
    }
    // Setext underlines are common in plain text, so only "#" headings count here.
    if (atx > 0 && (lists >= 2 || md >= 1) && rst == 0) return kTextMarkdown;
    return kTextNone;
  }
};

// ---- R Markdown chunks and PEM bundles: line starts searched in the first bytes

bool has_r_chunk(const uint8_t* d, uint64_t len) {
  const uint64_t end = len < kChunkSearchBytes ? len : kChunkSearchBytes;
  for (uint64_t i = find_line_start(d, 0, end, "```{"); i < end;
       i = find_line_start(d, i + 1, end, "```{")) {
    if (i + 4 < end && (d[i + 4] == 'r' || d[i + 4] == 'R')) return true;
  }
  return false;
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
  const uint64_t at = find_line_start(d, 0, end, "-----BEGIN ");
  if (at >= end) return kTextNone;
  // No code fence before the block: a document that shows a key is no bundle.
  if (find_line_start(d, 0, at, "```") < at) return kTextNone;
  LineReader r{d, end, at};
  Line l;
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

// "Format: http(s)://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" as the first
// line: the file declares the format itself.
bool is_debian_copyright(const uint8_t* d, uint64_t len) {
  LineReader r{d, len, 0};
  Line l;
  if (!next_line(&r, &l) || !l.complete || !starts_with(l, "Format:")) return false;
  uint64_t i = 7;
  while (i < l.n && is_blank(l.p[i])) i++;
  const uint8_t* p = l.p + i;
  uint64_t n = l.n - i;
  while (n > 0 && is_blank(p[n - 1])) n--;
  if (starts_with(p, n, "https")) {
    p += 5, n -= 5;
  } else if (starts_with(p, n, "http")) {
    p += 4, n -= 4;
  } else {
    return false;
  }
  const uint64_t m = sizeof kDebianCopyrightFormat - 1;
  if (!starts_with(p, n, kDebianCopyrightFormat)) return false;
  return n == m || (n == m + 1 && p[m] == '/');
}
// Splits the text into lines once, finding what every check asks of a line, and hands each to
// `feed` until it returns false or kLineChecksLines lines have gone by.
template <class Feed>
void walk_lines(const uint8_t* d, uint64_t len, Feed&& feed) {
  uint64_t pos = 0;
  for (uint32_t index = 0; pos < len && index < kLineChecksLines; index++) {
    const void* nl = std::memchr(d + pos, '\n', len - pos);
    const uint64_t e = nl ? static_cast<uint64_t>(static_cast<const uint8_t*>(nl) - d) : len;
    WalkLine l{d + pos, e - pos, e < len, false, false, 0, index};
    if (l.n > 0 && l.p[l.n - 1] == '\r') {
      l.n--;
      l.cr = true;
    }
    l.indent = skip_blanks(l.p, 0, l.n);
    l.blank = l.indent == l.n;
    pos = l.complete ? e + 1 : e;
    if (!feed(static_cast<const WalkLine&>(l))) return;
  }
}
}  // namespace

LineKinds read_line_kinds(const uint8_t* d, uint64_t len) {
  Troff troff;
  Po po;
  Tex tex;
  Make make;
  Yaml yaml;
  Toml toml;
  Table comma(','), tab('\t'), semicolon(';');
  // Most text fails every check within a few lines, and the walk ends there.
  walk_lines(d, len, [&](const WalkLine& l) {
    bool open = false;
    if (!troff.done) troff.feed(l), open = true;
    if (!po.done) po.feed(l), open = true;
    if (!tex.done) tex.feed(l), open = true;
    if (!make.done) make.feed(l), open = true;
    if (!yaml.done) yaml.feed(l), open = true;
    if (!toml.done) toml.feed(l), open = true;
    if (!comma.done) comma.feed(l), open = true;
    if (!tab.done) tab.feed(l), open = true;
    if (!semicolon.done) semicolon.feed(l), open = true;
    return open;
  });
  comma.finish();
  tab.finish();
  semicolon.finish();

  LineKinds out;
  out.marked = troff.found() ? kTextTroff : po.yes ? kTextPo : tex.found() ? kTextTex : kTextNone;
  if (is_debian_copyright(d, len)) {
    out.structured = kTextDebianCopyright;
  } else if (has_r_chunk(d, len)) {
    out.structured = kTextRMarkdown;
  } else if (make.found()) {
    out.structured = kTextMakefile;
  } else if (yaml.found()) {
    out.structured = kTextYaml;
  } else if (toml.found()) {
    out.structured = kTextToml;
  } else if (comma.found()) {
    out.structured = kTextCsv;
  } else if (tab.found()) {
    out.structured = kTextTsv;
  } else if (semicolon.found()) {
    out.structured = kTextCsv;
  } else {
    out.structured = kTextNone;
  }
  return out;
}

TextKind classify_shaped_text(const uint8_t* d, uint64_t len) {
  Doc doc;
  walk_lines(d, len, [&](const WalkLine& l) {
    doc.feed(l);
    return !doc.done;
  });
  const TextKind k = doc.kind();
  return k != kTextNone ? k : classify_pem_bundle(d, len);
}

bool looks_like_noise(const uint8_t* d, uint64_t len) {
  const uint64_t end = len < kNoiseScanBytes ? len : kNoiseScanBytes;
  if (end < kNoiseSlackBytes) return false;
  uint64_t blanks = 0;
  uint32_t depth[kBracketKinds] = {0, 0, 0}, unmatched[kBracketKinds] = {0, 0, 0};
  for (uint64_t i = 0; i < end; i++) {
    const uint8_t c = kNoiseBytes.cls[d[i]];
    if (c == kPlainByte) continue;
    if (c == kBlankByte) {
      // Words apart: text of some kind. Asked at each blank, so prose stops within a line.
      if (++blanks * kNoiseBlankShare > i + kNoiseSlackBytes) return false;
    } else if (c == kOtherByte) {
      return false;  // a control byte or one beyond ASCII: not what this looks for
    } else if (c >= kCloseByte) {
      const uint8_t k = static_cast<uint8_t>(c - kCloseByte);
      if (depth[k] > 0) {
        depth[k]--;
      } else {
        unmatched[k]++;
      }
    } else {
      depth[c - kOpenByte]++;
    }
  }
  if (blanks * kNoiseBlankShare >= end) return false;
  uint32_t kinds = 0, total = 0;
  for (uint32_t u : unmatched) {
    kinds += u > 0 ? 1 : 0;
    total += u;
  }
  return kinds >= kNoiseBracketKindsMin && total >= kNoiseUnmatchedMin;
}
}  // namespace tarvok
