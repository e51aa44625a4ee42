// The rules of the extra text classifier, one unit per family, and the line reader they share.
#ifndef TARVOK_EXTRA_TEXT_EXTRA_H
#define TARVOK_EXTRA_TEXT_EXTRA_H
#include <cstdint>
#include <cstring>

#include "extra/text/kinds.h"

namespace tarvok {
// What the line rules find in one walk over the lines of a text (shaped.cpp).
struct LineKinds {
  TextKind marked;      // troff, gettext catalogues, TeX: named by their first lines
  TextKind structured;  // Debian copyright files, R Markdown by its chunks, Makefiles, YAML,
                        // TOML, CSV, TSV: every line keeps to a strict structure
};
LineKinds read_line_kinds(const uint8_t* data, uint64_t len);
// Documents by their markup over many lines (Markdown, R Markdown, reStructuredText) and PEM
// bundles with text before the first block; or kTextNone. These yield to a program the model
// names, so they are read only after it.
TextKind classify_shaped_text(const uint8_t* data, uint64_t len);
// Printable ASCII with few blanks and brackets closed that were never opened: random data,
// which the language model must not be asked to name.
bool looks_like_noise(const uint8_t* data, uint64_t len);
// Text that announces its format in its first bytes ("<?php", images drawn in text ...), then
// the marked kind of its lines, or kTextNone.
TextKind classify_marked_text(const uint8_t* data, uint64_t len, const LineKinds& lines);
// A raw (binary) netpbm image: "P4" to "P6", its header, and a raster as long as the header
// says, or cut short by the end of the bytes in hand when `cut`; or kTextNone. Its pixels may
// hold no byte that marks binary data, so the published rules can take it for text.
TextKind raw_netpbm_kind(const uint8_t* data, uint64_t len, bool cut);
// Text that names its format in its first line or header block (PostScript with a bare "%!",
// Type 1 fonts, BDF, mail, BinHex, DIF), or kNoType. `published` is text/plain or, for a Type 1
// font, application/postscript.
TypeId headed_text_type(const uint8_t* data, uint64_t len, TypeId published);
// Text beginning with "<" that the published rules left as text/plain: an HTML fragment or
// template, an XML document without a declaration, a DTD; or kTextNone.
TextKind classify_tagged_text(const uint8_t* data, uint64_t len);
// A document the published rules call application/xml: a DTD or XHTML without its namespace.
TextKind classify_declared_xml(const uint8_t* data, uint64_t len);
// The class of a text by the language model: a language, kTextProse, kTextProgramOther (program
// or configuration text in a language without a name of its own), or kTextNone when unsure.
// Text with bytes that are not valid UTF-8 gets kTextNone unless `legacy_ok`.
TextKind classify_program_text(const uint8_t* data, uint64_t len, bool legacy_ok);
// Whether a text shows the marks of a language or format the model does not name alone (Rust,
// Cython, OCaml, D, Vim script, gnuplot, font metrics) at the start of its lines: marks that
// no named language shows, so a name the model or the markup rules give it is a false one.
bool has_unnamed_language_marks(const uint8_t* data, uint64_t len);
// Whether most lines of a text read as sentences (words and the punctuation of sentences,
// outside comments) and few as code: prose, whatever words of a language it quotes.
bool reads_as_prose(const uint8_t* data, uint64_t len);
// Whether half the lines of a text or more are numbers and their separators alone: data
// (a spreadsheet's interchange file, a table of values), which no language's name fits.
bool reads_as_numbers(const uint8_t* data, uint64_t len);
// Both line marks the model's answer is checked against, from one walk over the lines:
// `unnamed` as has_unnamed_language_marks(); `fenced` (counted only when `want_fences`) when the
// text has a fenced block ("```" lines at the start of a line, opened and closed) or a
// reStructuredText directive (".. code-block:: python" at the start of a line), a document's
// code sample, which the language model would name by its code.
// `language`: when `unnamed`, the kind of the language whose marks were found, which is
// kTextProgramOther for a language without a name of its own.
struct ProgramMarks {
  bool unnamed;
  bool fenced;
  TextKind language;
};
ProgramMarks read_program_marks(const uint8_t* data, uint64_t len, bool want_fences);

// Lines of a span, LF or CR LF ended, without their line break.
struct LineReader {
  const uint8_t* data;
  uint64_t len;
  uint64_t pos;
};
struct Line {
  const uint8_t* p;
  uint64_t n;
  bool complete;  // ended by a line break, not by the end of the span
};
inline bool next_line(LineReader* r, Line* line) {
  if (r->pos >= r->len) return false;
  uint64_t s = r->pos;
  const void* nl = std::memchr(r->data + s, '\n', r->len - s);
  uint64_t e = nl ? static_cast<uint64_t>(static_cast<const uint8_t*>(nl) - r->data) : r->len;
  line->p = r->data + s;
  line->complete = e < r->len;
  r->pos = line->complete ? e + 1 : e;
  if (e > s && r->data[e - 1] == '\r') e--;
  line->n = e - s;
  return true;
}
// The offset of the first byte from i on that is not a blank (space or tab), or n. Indents of
// spaces run long in program text, so eight bytes of them are stepped over at a time.
inline uint64_t skip_blanks(const uint8_t* p, uint64_t i, uint64_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kEightSpaces = kOnes * ' ';
  if (i < n && p[i] != ' ' && p[i] != '\t') return i;  // most lines have no indent
  while (i + sizeof(uint64_t) <= n) {
    uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    if (w == kEightSpaces) {
      i += sizeof(uint64_t);
      continue;
    }
#if (defined(__GNUC__) || defined(__clang__)) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The high bit of each byte that is neither a space nor a tab (exact: nothing carries from
    // one byte into the next).
    constexpr uint64_t kLows = kOnes * 0x7F;
    const uint64_t s = w ^ kEightSpaces, t = w ^ (kOnes * '\t');
    const uint64_t other = (((s & kLows) + kLows) | s) & (((t & kLows) + kLows) | t) & ~kLows;
    if (other != 0) return i + static_cast<uint64_t>(__builtin_ctzll(other) / 8);
    i += sizeof(uint64_t);
#else
    break;
#endif
  }
  while (i < n && (p[i] == ' ' || p[i] == '\t')) i++;
  return i;
}
inline bool line_is_blank(const Line& l) {
  for (uint64_t i = 0; i < l.n; i++) {
    if (l.p[i] != ' ' && l.p[i] != '\t') return false;
  }
  return true;
}
inline bool starts_with(const uint8_t* p, uint64_t n, const char* lit) {
  for (uint64_t i = 0;; i++) {
    if (lit[i] == '\0') return true;
    if (i >= n || p[i] != static_cast<uint8_t>(lit[i])) return false;
  }
}
inline bool starts_with(const Line& l, const char* lit) { return starts_with(l.p, l.n, lit); }
// ASCII case-insensitive; `lit` is lower case.
inline bool starts_with_ci(const uint8_t* p, uint64_t n, const char* lit) {
  for (uint64_t i = 0;; i++) {
    if (lit[i] == '\0') return true;
    if (i >= n) return false;
    uint8_t b = p[i];
    if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 32);
    if (b != static_cast<uint8_t>(lit[i])) return false;
  }
}
}  // namespace tarvok
#endif
