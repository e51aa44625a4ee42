// Text that names its format in its first bytes, and the line marks of languages without a name
// of their own; the formats named by their first lines come from the line walk
// (shaped.cpp).
#include <cstring>

#include "extra/text/text.h"
#include "extra/extra.h"
#include "extra/text/features.h"

namespace tarvok {
namespace {
constexpr uint64_t kNumberDigitsMax = 9;
constexpr uint64_t kRawNetpbmMaxValue = 65535;  // samples are one or two bytes
constexpr uint64_t kHelpTagMax = 64;  // the longest file name a help page's first tag holds

bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }
bool is_letter(uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
bool is_space(uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f'; }

bool contains_text(const uint8_t* p, uint64_t n, const char* lit) {
  const uint64_t k = std::strlen(lit);
  for (uint64_t i = 0; i + k <= n; i++) {
    if (std::memcmp(p + i, lit, k) == 0) return true;
  }
  return false;
}

// "#define NAME_width 16": the first line of an X bitmap, after the comment some editors put
// first ("/* Created with The GIMP */"). Names are file names, so they may hold "-" and ".".
bool is_xbm(const uint8_t* d, uint64_t len) {
  if (starts_with(d, len, "/*")) {
    // The comment's end, from one "*" to the next: a licence can run for kilobytes.
    uint64_t end = 2;
    while (end + 1 < len) {
      const void* star = std::memchr(d + end, '*', len - 1 - end);
      if (star == nullptr) {
        end = len;
        break;
      }
      end = static_cast<uint64_t>(static_cast<const uint8_t*>(star) - d);
      if (d[end + 1] == '/') break;
      end++;
    }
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

// Reads a header number of a raw netpbm image at *at (after blanks and "#" comments); false when
// there is none or it has more than kNumberDigitsMax digits.
bool netpbm_number(const uint8_t* d, uint64_t len, uint64_t* at, uint64_t* value) {
  uint64_t i = *at;
  for (;;) {
    while (i < len && is_space(d[i])) i++;
    if (i < len && d[i] == '#') {
      while (i < len && d[i] != '\n' && d[i] != '\r') i++;
      continue;
    }
    break;
  }
  uint64_t v = 0;
  const uint64_t s = i;
  while (i < len && is_digit(d[i]) && i - s < kNumberDigitsMax) v = v * 10 + (d[i++] - '0');
  if (i == s || i >= len || !is_space(d[i])) return false;
  *at = i;
  *value = v;
  return true;
}
}  // namespace

TextKind raw_netpbm_kind(const uint8_t* d, uint64_t len, bool cut) {
  if (len < 3 || d[0] != 'P' || d[1] < '4' || d[1] > '6' || !is_space(d[2])) return kTextNone;
  uint64_t at = 2, width = 0, height = 0, max = 1;
  if (!netpbm_number(d, len, &at, &width) || !netpbm_number(d, len, &at, &height)) {
    return kTextNone;
  }
  if (d[1] != '4' && (!netpbm_number(d, len, &at, &max) || max > kRawNetpbmMaxValue)) {
    return kTextNone;
  }
  if (width == 0 || height == 0 || max == 0) return kTextNone;
  // One white space byte ends the header; the raster follows, as long as the header says.
  const uint64_t raster = at + 1;
  const uint64_t sample_bytes = max > 255 ? 2 : 1;
  const uint64_t row = d[1] == '4' ? (width + 7) / 8 : width * sample_bytes * (d[1] == '6' ? 3 : 1);
  const uint64_t want = row * height;  // at most 10^9 * 6 * 10^9: no overflow
  const uint64_t have = len - raster;
  if (have < want && !cut) return kTextNone;
  return d[1] == '4' ? kTextPbm : d[1] == '5' ? kTextPgm : kTextPpm;
}

namespace {

// ---- prose: lines that read as sentences

// The lines looked at: as far as the language model reads.
constexpr uint64_t kProseScanBytes = kFeatureScanBytes;
constexpr uint32_t kProseScanLines = kFeatureScanLines;
// A sentence line holds at least this many words of letters, and most of its bytes are letters
// and blanks.
constexpr uint32_t kSentenceWordsMin = 5;
constexpr uint32_t kSentenceLetterPercent = 75;
// Prose: sentence lines are at least this share of the lines, and code lines at most that one.
constexpr uint32_t kProseSentencePercent = 50;
constexpr uint32_t kProseCodePercent = 10;
constexpr uint32_t kProseLinesMin = 3;
constexpr uint64_t kListNumberDigitsMax = 3;
// Data: at least this share of the lines hold numbers and their separators alone.
constexpr uint32_t kNumberLinesPercent = 50;  // "12." numbers a list item; "2021." does not

struct LineShape {
  bool sentence;
  bool code;
};

// A line of code ends a statement or a block, opens one, or assigns; a sentence line is words
// with the punctuation of sentences, outside a comment of any language.
LineShape line_shape(const uint8_t* p, uint64_t n) {
  LineShape out{false, false};
  // A list item's bullet or number, then its words.
  uint64_t b = 0;
  while (b < n && b < kListNumberDigitsMax && is_digit(p[b])) b++;
  if (b > 0 && b < n && (p[b] == '.' || p[b] == ')')) {
    b++;
  } else if (b == 0 && n > 1 && (p[0] == '-' || p[0] == '*' || p[0] == '+' || p[0] == 'o')) {
    b = 1;
  } else {
    b = 0;
  }
  if (b > 0 && b < n && p[b] == ' ') {
    b = skip_blanks(p, b, n);
    p += b;
    n -= b;
  }
  const uint8_t last = p[n - 1];
  if (last == ';' || last == '{' || last == '}' || last == ')' || last == '(' || last == ',' ||
      last == '\\') {
    out.code = last != ',' || n < 2 || p[n - 2] == ')' || p[n - 2] == '"' || p[n - 2] == '\'';
  }
  // A preprocessor line, or a line that is no sentence with an assignment, a call without
  // arguments, a scope or an arrow (prose names calls and scopes in its sentences).
  const bool code_marks = (p[0] == '#' && n > 1 && is_letter(p[1])) ||
                          contains_text(p, n, " = ") || contains_text(p, n, "()") ||
                          contains_text(p, n, "::") || contains_text(p, n, "->");
  out.code = out.code || (code_marks && p[0] == '#');
  if (!is_letter(p[0]) && p[0] != '(' && p[0] != '"' && p[0] != '\'') {
    out.code = out.code || code_marks;
    return out;
  }
  uint32_t words = 0, letters = 0, symbols = 0;
  bool in_word = false;
  for (uint64_t i = 0; i < n; i++) {
    const uint8_t b = p[i];
    if (is_letter(b) || b >= 0x80) {
      letters++;
      if (!in_word) words++;
      in_word = true;
      continue;
    }
    in_word = in_word && (b == '\'' || b == '-');
    if (b == ' ' || b == '\t') {
      letters++;
    } else if (b == '{' || b == '}' || b == ';' || b == '=' || b == '$' || b == '<' ||
               b == '>' || b == '[' || b == ']' || b == '@' || b == '_' || b == '|' ||
               b == '&' || b == '*' || b == '#') {
      symbols++;
    }
  }
  out.sentence = symbols <= 1 && words >= kSentenceWordsMin &&
                 uint64_t{letters} * 100 >= n * kSentenceLetterPercent;
  out.code = out.code || (code_marks && !out.sentence);
  if (!out.sentence) return out;
  if (out.sentence && p[0] != '(' && n >= 2 && p[n - 2] != ')' && out.code && last == ',') {
    out.code = false;
  }
  return out;
}

// A line of data: numbers, the commas and quotes between them, and nothing else.
bool is_number_line(const uint8_t* p, uint64_t n) {
  for (uint64_t i = 0; i < n; i++) {
    const uint8_t b = p[i];
    if (!is_digit(b) && b != ',' && b != '.' && b != '-' && b != '+' && b != '"' && b != ' ' &&
        b != '\t') {
      return false;
    }
  }
  return true;
}
}  // namespace

bool reads_as_numbers(const uint8_t* d, uint64_t len) {
  if (len > kProseScanBytes) len = kProseScanBytes;
  uint32_t lines = 0, numbers = 0;
  LineReader r{d, len, 0};
  Line line;
  while (lines < kProseScanLines && next_line(&r, &line)) {
    const uint64_t i = skip_blanks(line.p, 0, line.n);
    if (i == line.n) continue;
    lines++;
    numbers += is_number_line(line.p + i, line.n - i);
  }
  return lines >= kProseLinesMin && numbers * 100 >= lines * kNumberLinesPercent;
}

bool reads_as_prose(const uint8_t* d, uint64_t len) {
  if (len > kProseScanBytes) len = kProseScanBytes;
  uint32_t lines = 0, sentences = 0, code = 0;
  LineReader r{d, len, 0};
  Line line;
  bool in_comment = false;  // a block comment of C's family: a licence over a program
  while (lines < kProseScanLines && next_line(&r, &line)) {
    const uint64_t i = skip_blanks(line.p, 0, line.n);
    uint64_t n = line.n - i;
    while (n > 0 && (line.p[i + n - 1] == ' ' || line.p[i + n - 1] == '\t')) n--;
    if (n == 0) continue;
    lines++;
    const uint8_t* p = line.p + i;
    if (!in_comment && starts_with(p, n, "/*")) in_comment = true;
    if (in_comment) {
      in_comment = !contains_text(p, n, "*/");
      continue;
    }
    const LineShape shape = line_shape(p, n);
    sentences += shape.sentence;
    code += shape.code;
  }
  return lines >= kProseLinesMin && sentences * 100 >= lines * kProseSentencePercent &&
         code * 100 <= lines * kProseCodePercent;
}

namespace {

// ---- marks of languages without a name

// The lines looked at: as far as the language model reads.
constexpr uint64_t kUnnamedScanBytes = kFeatureScanBytes;
// A language is recognised by one strong mark or this many different weak ones.
constexpr uint32_t kUnnamedWeakMarks = 2;
// "set" with this many words after it: gnuplot, as Tcl's set takes a name and at most a value.
constexpr uint32_t kGnuplotSetWords = 3;

enum UnnamedLanguage : uint8_t {
  kRust, kCython, kOcaml, kDlang, kVim, kGnuplot, kCmake, kIni, kSexp, kAfm, kJava, kUnnamedCount
};
// The kind each of them is named, in the order above: the model names some of them now.
constexpr TextKind kMarkKinds[kUnnamedCount] = {
    kTextRust,         kTextProgramOther, kTextOcaml,        kTextProgramOther,
    kTextProgramOther, kTextProgramOther, kTextCmake,        kTextProgramOther,
    kTextProgramOther, kTextProgramOther, kTextProgramOther};

struct UnnamedMark {
  const char* text;
  UnnamedLanguage language;
  bool strong;
};
// Marks at the start of a line (after its indent). Weak ones could open a line of another
// language now and then; two of them together could not.
constexpr UnnamedMark kUnnamedMarks[] = {
    {"pub fn ", kRust, true},         {"pub(crate) ", kRust, true},  {"#[derive(", kRust, true},
    {"#![", kRust, true},             {"impl<", kRust, true},        {"fn ", kRust, false},
    {"impl ", kRust, false},          {"let mut ", kRust, false},    {"use std::", kRust, false},
    {"pub struct ", kRust, false},    {"pub enum ", kRust, false},   {"#[cfg(", kRust, false},
    {"cdef ", kCython, true},         {"cpdef ", kCython, true},     {"ctypedef ", kCython, true},
    {"cimport ", kCython, true},      {"(* ", kOcaml, false},        {"let rec ", kOcaml, false},
    {"let () =", kOcaml, false},      {"val ", kOcaml, false},       {"module type ", kOcaml, true},
    {"open! ", kOcaml, false},        {"type t =", kOcaml, false},   {"import std.", kDlang, false},
    {"import core.", kDlang, false},  {"let g:", kVim, false},       {"let b:", kVim, false},
    {"let s:", kVim, false},          {"let l:", kVim, false},       {"setlocal ", kVim, false},
    {"endfunction", kVim, false},     {"function! ", kVim, false},   {"autocmd ", kVim, false},
    {"augroup ", kVim, false},        {"nnoremap ", kVim, false},    {"command! ", kVim, false},
    {"splot ", kGnuplot, false},      {"replot", kGnuplot, false},   {"pause -1", kGnuplot, false},
    {"set terminal ", kGnuplot, false}, {"set xrange ", kGnuplot, false},
    {"set yrange ", kGnuplot, false}, {"set xtics", kGnuplot, false}, {"set ytics", kGnuplot, false},
    {"set style ", kGnuplot, false},  {"set linetype ", kGnuplot, false},
    {"set palette ", kGnuplot, false}, {"plot '", kGnuplot, false}, {"plot \"", kGnuplot, false},
    {"load \"", kGnuplot, false},     {"load '", kGnuplot, false},   {"StartFontMetrics ", kAfm, true},
    {"macro_rules! ", kRust, true},   {"#[macro_export]", kRust, true},
    {"CompilerSet ", kVim, true},     {"if exists(\"", kVim, false},
    {"private import ", kDlang, false}, {"public import ", kDlang, false},
    {"pub mod ", kRust, false},       {"pub use ", kRust, false},
    {"cmake_minimum_required(", kCmake, true}, {"target_link_libraries(", kCmake, true},
    {"#[=", kCmake, true},            {"endif()", kCmake, false},    {"endforeach()", kCmake, false},
    {"message(STATUS", kCmake, false}, {"find_package(", kCmake, false},
    {"add_library(", kCmake, false},  {"add_executable(", kCmake, false},
    {"[Unit]", kIni, false},          {"[Service]", kIni, false},    {"[Install]", kIni, false},
    {"[Desktop Entry]", kIni, false}, {"Exec=", kIni, false},        {"ExecStart=", kIni, false},
    {"(lang dune ", kSexp, true},
    // Java, which the model would take for PHP or JavaScript by its braces and visibility words
    {"import java.", kJava, true},    {"import javax.", kJava, true},  {"@Override", kJava, true},
    {"public class ", kJava, false},  {"public final class ", kJava, false},
    {"public interface ", kJava, false}, {"private static final ", kJava, false},
    {"public static void ", kJava, false}, {"public abstract class ", kJava, false},
};
constexpr size_t kUnnamedMarkCount = sizeof kUnnamedMarks / sizeof kUnnamedMarks[0];
constexpr size_t kMarkWords = (kUnnamedMarkCount + 63) / 64;  // a bit per mark

// The marks with each byte at each of their first kMarkLeadBytes places, as bits of
// kUnnamedMarks: a line is compared only with the marks whose first bytes it has.
constexpr size_t kMarkLeadBytes = 3;
constexpr bool marks_hold_lead_bytes() {
  for (const UnnamedMark& m : kUnnamedMarks) {
    for (size_t j = 0; j < kMarkLeadBytes; j++) {
      if (m.text[j] == '\0') return false;
    }
  }
  return true;
}
static_assert(marks_hold_lead_bytes(), "every mark is at least kMarkLeadBytes long");
struct UnnamedLeads {
  uint64_t marks[kMarkLeadBytes][256][kMarkWords];
};
constexpr UnnamedLeads make_unnamed_leads() {
  UnnamedLeads t{};
  for (size_t k = 0; k < kUnnamedMarkCount; k++) {
    for (size_t j = 0; j < kMarkLeadBytes; j++) {
      const uint8_t b = static_cast<uint8_t>(kUnnamedMarks[k].text[j]);
      t.marks[j][b][k / 64] |= uint64_t{1} << (k % 64);
    }
  }
  return t;
}
constexpr UnnamedLeads kUnnamedLeads = make_unnamed_leads();


bool is_name_byte(uint8_t b) { return is_letter(b) || is_digit(b) || b == '_'; }

// "module a.b.c;" alone on its line.
bool is_d_module_line(const uint8_t* p, uint64_t n) {
  if (!starts_with(p, n, "module ")) return false;
  uint64_t i = 7;
  const uint64_t name = i;
  while (i < n && (is_name_byte(p[i]) || p[i] == '.')) i++;
  return i > name && i < n && p[i] == ';';
}

// "set" and more words after it than Tcl's set takes; a quoted string is one word.
bool is_gnuplot_set_line(const uint8_t* p, uint64_t n) {
  if (!starts_with(p, n, "set ")) return false;
  uint32_t words = 0;
  uint64_t i = 4;
  while (i < n) {
    while (i < n && (p[i] == ' ' || p[i] == '\t')) i++;
    if (i >= n || p[i] == '#' || p[i] == ';') break;
    // Tcl's substitutions and groups: a line of Tcl, whatever its words.
    if (p[i] == '{' || p[i] == '[' || p[i] == '$' || p[i] == '-') return false;
    if (p[i] == '"' || p[i] == '\'') {
      const uint8_t q = p[i++];
      while (i < n && p[i] != q) i++;
      if (i >= n) return false;
      i++;
    } else {
      while (i < n && p[i] != ' ' && p[i] != '\t') i++;
    }
    if (++words >= kGnuplotSetWords) return true;
  }
  return false;
}

// ".. name::" at the start of a line: a reStructuredText directive, as documents bring in their
// code samples.
bool is_rst_directive(const uint8_t* p, uint64_t n) {
  if (!starts_with(p, n, ".. ")) return false;
  uint64_t i = 3;
  while (i < n &&
         (is_name_byte(p[i]) || p[i] == '-' || (p[i] == ':' && i + 1 < n && p[i + 1] != ':'))) {
    i++;
  }
  return i > 3 && starts_with(p + i, n - i, "::");
}

// What may begin a line (after its indent) that the walk below looks at: a fence, a mark, or
// one of the lines read word by word. Every other line is passed over at its first byte.
constexpr uint8_t kLeadFence = 1, kLeadMark = 2, kLeadOther = 4;
struct UnnamedLineLeads {
  uint8_t flags[256];
};
constexpr UnnamedLineLeads make_unnamed_line_leads() {
  UnnamedLineLeads t{};
  for (size_t k = 0; k < kUnnamedMarkCount; k++) {
    t.flags[static_cast<uint8_t>(kUnnamedMarks[k].text[0])] |= kLeadMark;
  }
  t.flags[static_cast<uint8_t>('`')] |= kLeadFence;
  t.flags[static_cast<uint8_t>('~')] |= kLeadFence;
  t.flags[static_cast<uint8_t>('.')] |= kLeadFence;
  constexpr char kOthers[] = "frms";  // from, reset, module, set
  for (size_t k = 0; kOthers[k] != '\0'; k++) {
    t.flags[static_cast<uint8_t>(kOthers[k])] |= kLeadOther;
  }
  return t;
}
constexpr UnnamedLineLeads kUnnamedLineLeads = make_unnamed_line_leads();
}  // namespace

ProgramMarks read_program_marks(const uint8_t* d, uint64_t len, bool want_fences) {
  if (len > kUnnamedScanBytes) len = kUnnamedScanBytes;
  ProgramMarks found{false, false, kTextNone};
  UnnamedLanguage language = kUnnamedCount;
  uint32_t fences = 0;
  uint64_t seen[kMarkWords] = {};
  uint32_t weak[kUnnamedCount] = {};
  bool d_module = false, gnuplot_set = false, reset = false, in_fence = false;
  LineReader r{d, len, 0};
  Line line;
  while (next_line(&r, &line)) {
    const uint64_t i = skip_blanks(line.p, 0, line.n);
    const uint8_t* p = line.p + i;
    const uint64_t n = line.n - i;
    if (n == 0) continue;
    const uint8_t lead = kUnnamedLineLeads.flags[p[0]];
    if (lead == 0) continue;  // most lines: nothing can begin here
    if ((lead & kLeadFence) != 0) {
      // A fenced block counts by its "```" lines at the very start of a line; a
      // reStructuredText directive (".. code-block:: python") by its one line.
      if (want_fences && i == 0 &&
          ((starts_with(p, n, "```") && ++fences == 2) || is_rst_directive(p, n))) {
        found.fenced = true;
        if (found.unnamed) return found;
        want_fences = false;
      }
      // A document's code samples are the document's, not its language.
      if (starts_with(p, n, "```") || starts_with(p, n, "~~~")) in_fence = !in_fence;
    }
    if (found.unnamed) continue;  // only the fences are still counted
    if (in_fence) continue;
    bool hit = false;
    for (size_t w = 0; w < kMarkWords && !hit && n >= kMarkLeadBytes; w++) {
      uint64_t bits = ~seen[w];
      for (size_t j = 0; j < kMarkLeadBytes; j++) bits &= kUnnamedLeads.marks[j][p[j]][w];
      for (; bits != 0; bits &= bits - 1) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctzll(bits));
        const UnnamedMark& m = kUnnamedMarks[w * 64 + bit];
        if (!starts_with(p, n, m.text)) continue;
        seen[w] |= uint64_t{1} << bit;
        if (m.strong || ++weak[m.language] >= kUnnamedWeakMarks) {
          hit = true;
          language = m.language;
          break;
        }
      }
    }
    if (!hit && (lead & kLeadOther) != 0) {
      // "from a.b cimport c": Cython's import of C declarations.
      if (starts_with(p, n, "from ") && contains_text(p, n, " cimport ")) {
        hit = true;
        language = kCython;
      }
      // "reset" alone: gnuplot's fresh start between plots.
      if (!hit && !reset && n == 5 && starts_with(p, n, "reset")) {
        reset = true;
        hit = ++weak[kGnuplot] >= kUnnamedWeakMarks;
        if (hit) language = kGnuplot;
      }
      if (!hit && !d_module && is_d_module_line(p, n)) {
        d_module = true;
        hit = ++weak[kDlang] >= kUnnamedWeakMarks;
        if (hit) language = kDlang;
      }
      if (!hit && !gnuplot_set && is_gnuplot_set_line(p, n)) {
        gnuplot_set = true;
        hit = ++weak[kGnuplot] >= kUnnamedWeakMarks;
        if (hit) language = kGnuplot;
      }
    }
    if (hit) {
      found.unnamed = true;
      found.language = language < kUnnamedCount ? kMarkKinds[language] : kTextProgramOther;
      if (!want_fences) return found;
    }
  }
  return found;
}

bool has_unnamed_language_marks(const uint8_t* d, uint64_t len) {
  return read_program_marks(d, len, false).unnamed;
}

namespace {
// "*name.txt*" opening the first line: an editor's help page, prose between its tags and
// examples, which the language model would weigh by its examples.
bool is_help_page(const uint8_t* d, uint64_t len) {
  if (len < 2 || d[0] != '*') return false;
  uint64_t i = 1;
  while (i < len && i <= kHelpTagMax && (is_name_byte(d[i]) || d[i] == '-' || d[i] == '.')) i++;
  return i > 5 && i < len && d[i] == '*' && starts_with(d + i - 4, 4, ".txt");
}
}  // namespace

TextKind classify_marked_text(const uint8_t* d, uint64_t len, const LineKinds& lines) {
  if (len < 2) return kTextNone;
  if (is_help_page(d, len)) return kTextProse;
  if (starts_with(d, len, "<?php") || starts_with(d, len, "<?PHP")) return kTextPhp;
  if (starts_with(d, len, "/* XPM */") || starts_with(d, len, "! XPM2")) return kTextXpm;
  if (starts_with(d, len, "#FIG ") && len > 5 && is_digit(d[5])) return kTextXfig;
  if (starts_with(d, len, "%YAML ")) return kTextYaml;
  if (is_xbm(d, len)) return kTextXbm;
  TextKind pnm = plain_netpbm(d, len);
  if (pnm == kTextNone) pnm = raw_netpbm_kind(d, len, len >= kExtraReach);
  if (pnm != kTextNone) return pnm;
  return lines.marked;
}
}  // namespace tarvok
