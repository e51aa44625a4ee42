// Text that names its format in its first bytes or lines.
#include "extra/text_extra.h"

namespace tarvok {
namespace {
constexpr uint32_t kTroffLines = 40;    // lines looked at for troff requests
constexpr uint32_t kTroffRequests = 3;  // requests needed besides the first line
constexpr uint32_t kTexLines = 60;
constexpr uint32_t kTexLeadLines = 12;  // lines without a command before giving up
constexpr uint32_t kTexCommands = 2;  // lines beginning with a control word
constexpr uint32_t kPoLines = 80;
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

// A troff request or macro line: "." or "'" then one or two letters, then a blank or the end.
bool is_troff_request(const Line& l) {
  if (l.n < 2 || (l.p[0] != '.' && l.p[0] != '\'')) return false;
  if (l.n >= 3 && l.p[1] == '\\' && l.p[2] == '"') return true;  // comment
  uint64_t i = 1;
  while (i < l.n && i < 4 && (is_letter(l.p[i]) || (i > 1 && is_digit(l.p[i])))) i++;
  return i > 1 && i <= 3 && (i == l.n || l.p[i] == ' ' || l.p[i] == '\t');
}

bool is_troff(const uint8_t* d, uint64_t len) {
  LineReader r{d, len, 0};
  Line l;
  if (!next_line(&r, &l) || !is_troff_request(l)) return false;
  // A text that starts with a dot line is common; one that keeps to requests is troff.
  uint32_t requests = 0, seen = 0;
  bool named = starts_with(l, ".TH ") || starts_with(l, ".Dd") || starts_with(l, ".\\\"") ||
               starts_with(l, "'\\\"");
  while (seen < kTroffLines && next_line(&r, &l)) {
    seen++;
    if (!is_troff_request(l)) continue;
    requests++;
    if (starts_with(l, ".TH ") || starts_with(l, ".SH ") || starts_with(l, ".Dt ") ||
        starts_with(l, ".Sh ") || starts_with(l, ".de ")) {
      named = true;
    }
  }
  return named && requests >= kTroffRequests;
}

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

bool is_tex(const uint8_t* d, uint64_t len) {
  LineReader r{d, len, 0};
  Line l;
  uint32_t seen = 0, commands = 0, known = 0, other = 0;
  while (seen < kTexLines && next_line(&r, &l)) {
    if (line_is_blank(l)) continue;
    seen++;
    uint64_t i = 0;
    while (i < l.n && (l.p[i] == ' ' || l.p[i] == '\t')) i++;
    const uint8_t* p = l.p + i;
    uint64_t n = l.n - i;
    if (n > 0 && p[0] == '%') continue;
    if (n < 2 || p[0] != '\\' || !is_letter(p[1])) {
      // TeX shows itself early; a long run of lines without a command is something else.
      if (++other > kTexLeadLines && commands == 0) return false;
      continue;
    }
    commands++;
    for (const char* s : kTexStrong) {
      if (starts_with(p, n, s)) return true;
    }
    for (const char* s : kTexStarts) {
      if (starts_with(p, n, s)) {
        known++;
        break;
      }
    }
  }
  // Prose between commands is TeX's nature, code is not: commands must be a fair share.
  return known >= 1 && commands >= kTexCommands && commands * 2 >= other;
}

bool is_po(const uint8_t* d, uint64_t len) {
  LineReader r{d, len, 0};
  Line l;
  bool msgid = false;
  uint32_t seen = 0;
  while (seen++ < kPoLines && next_line(&r, &l)) {
    if (line_is_blank(l)) continue;
    if (starts_with(l, "msgid \"")) {
      msgid = true;
    } else if (starts_with(l, "msgstr \"") || starts_with(l, "msgstr[")) {
      return msgid;
    } else if (l.p[0] != '#' && l.p[0] != '"' && !starts_with(l, "msgctxt ") &&
               !starts_with(l, "msgid_plural ")) {
      return false;
    }
  }
  return false;
}
}  // namespace

TextKind classify_marked_text(const uint8_t* d, uint64_t len) {
  if (len < 2) return kTextNone;
  if (starts_with(d, len, "<?php") || starts_with(d, len, "<?PHP")) return kTextPhp;
  if (starts_with(d, len, "/* XPM */") || starts_with(d, len, "! XPM2")) return kTextXpm;
  if (starts_with(d, len, "#FIG ") && len > 5 && is_digit(d[5])) return kTextXfig;
  if (starts_with(d, len, "%YAML ")) return kTextYaml;
  if (is_xbm(d, len)) return kTextXbm;
  TextKind pnm = plain_netpbm(d, len);
  if (pnm != kTextNone) return pnm;
  if (is_troff(d, len)) return kTextTroff;
  if (is_po(d, len)) return kTextPo;
  if (is_tex(d, len)) return kTextTex;
  return kTextNone;
}
}  // namespace tarvok
