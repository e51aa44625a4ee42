// Text formats that name themselves in their first line or header block: PostScript that opens
// with a bare "%!", Type 1 fonts in their ASCII form, BDF fonts, mail messages, BinHex 4.0 and
// DIF tables.
#include <cstring>

#include "catalogue/type_ids.h"
#include "extra/text/text.h"

namespace tarvok {
namespace {
namespace t = types;

// A mail header block is judged on at most this many lines, and needs this many of the fields
// every message carries.
constexpr int kMailHeaderLinesMax = 64;
constexpr int kMailFieldsMin = 2;
constexpr uint64_t kMailFieldNameMax = 76;
// BinHex 4.0 files may carry a few lines of mail or news before their banner.
constexpr int kBinHexLeadLinesMax = 8;
// BDF: the keyword lines looked at after "STARTFONT".
constexpr int kBdfLinesMax = 16;

struct HeadLine {
  const uint8_t* data;
  uint64_t len;  // without its line ending
};

// The line at *at, moving *at past its ending; false at the end of the text.
bool next_line(const uint8_t* d, uint64_t n, uint64_t* at, HeadLine* line) {
  if (*at >= n) return false;
  // The line ends at its first CR or LF; two memchr passes stay fast on one long line, which
  // every check of the head reads again from the start.
  const uint8_t* start = d + *at;
  const void* lf = std::memchr(start, '\n', n - *at);
  uint64_t e = lf ? static_cast<uint64_t>(static_cast<const uint8_t*>(lf) - d) : n;
  const void* cr = std::memchr(start, '\r', e - *at);
  if (cr) e = static_cast<uint64_t>(static_cast<const uint8_t*>(cr) - d);
  line->data = d + *at;
  line->len = e - *at;
  if (e < n && d[e] == '\r') e++;
  if (e < n && d[e] == '\n') e++;
  *at = e;
  return true;
}

bool starts(const HeadLine& l, const char* literal) {
  const uint64_t k = std::strlen(literal);
  return l.len >= k && std::memcmp(l.data, literal, k) == 0;
}

bool is(const HeadLine& l, const char* literal) {
  return l.len == std::strlen(literal) && starts(l, literal);
}

bool ends_word(const HeadLine& l, uint64_t at) {
  return at == l.len || l.data[at] == ' ' || l.data[at] == '\t';
}

// "%!" alone, or followed by a space, or by "PS" in either case and then a space or a hyphen:
// the first line of PostScript programs, prologues and resources.
bool postscript_line(const HeadLine& l) {
  if (!starts(l, "%!")) return false;
  if (ends_word(l, 2)) return true;
  if (l.len < 4 || (l.data[2] != 'P' && l.data[2] != 'p') || (l.data[3] != 'S' && l.data[3] != 's'))
    return false;
  return ends_word(l, 4) || l.data[4] == '-';
}

bool type1_line(const HeadLine& l) {
  return starts(l, "%!PS-AdobeFont-1.") || starts(l, "%!FontType1");
}

// BDF: "STARTFONT 2.x", then lines that each open with a keyword (COMMENT, FONT, SIZE ...).
bool bdf_keyword_line(const HeadLine& l) {
  uint64_t i = 0;
  while (i < l.len && ((l.data[i] >= 'A' && l.data[i] <= 'Z') || l.data[i] == '_')) i++;
  return i > 0 && ends_word(l, i);
}

bool bdf(const uint8_t* d, uint64_t n) {
  uint64_t at = 0;
  HeadLine l;
  if (!next_line(d, n, &at, &l) || !starts(l, "STARTFONT 2.")) return false;
  int keywords = 0;
  for (int i = 0; i < kBdfLinesMax && next_line(d, n, &at, &l); i++) {
    if (at >= n && l.len > 0) break;  // a last line cut by the end of what was read
    if (!bdf_keyword_line(l)) return false;
    keywords++;
  }
  return keywords > 0;
}

// The field name of a header line ("Name: value"), or 0 when the line is none.
uint64_t field_name_length(const HeadLine& l) {
  uint64_t i = 0;
  while (i < l.len && i <= kMailFieldNameMax && l.data[i] > ' ' && l.data[i] < 0x7F &&
         l.data[i] != ':') {
    i++;
  }
  return i > 0 && i < l.len && l.data[i] == ':' ? i : 0;
}

bool field_is(const HeadLine& l, uint64_t name_len, const char* name) {
  if (name_len != std::strlen(name)) return false;
  for (uint64_t i = 0; i < name_len; i++) {
    uint8_t c = l.data[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
    if (c != static_cast<uint8_t>(name[i])) return false;
  }
  return true;
}

// A header block of fields and their folded continuations, ended by an empty line, holding a
// sender or a route and kMailFieldsMin of the fields a message carries.
bool mail_message(const uint8_t* d, uint64_t n) {
  static const char* const kFields[] = {"from",       "to",       "date",
                                        "subject",    "message-id", "received",
                                        "return-path", "mime-version", "delivered-to"};
  uint64_t at = 0;
  HeadLine l;
  int known = 0;
  bool origin = false;
  for (int i = 0; i < kMailHeaderLinesMax; i++) {
    if (!next_line(d, n, &at, &l)) return false;  // the block must end inside the text read
    if (l.len == 0) return i > 0 && origin && known >= kMailFieldsMin;
    if (l.data[0] == ' ' || l.data[0] == '\t') {
      if (i == 0) return false;
      continue;
    }
    const uint64_t name = field_name_length(l);
    if (name == 0) return false;
    for (const char* f : kFields) {
      if (!field_is(l, name, f)) continue;
      known++;
      origin = origin || field_is(l, name, "from") || field_is(l, name, "received") ||
               field_is(l, name, "return-path");
    }
  }
  return false;
}

bool binhex(const uint8_t* d, uint64_t n) {
  uint64_t at = 0;
  HeadLine l;
  for (int i = 0; i < kBinHexLeadLinesMax && next_line(d, n, &at, &l); i++) {
    if (!starts(l, "(This file must be converted with BinHex")) continue;
    // The encoded data begins with a colon on the next line that is not empty.
    while (next_line(d, n, &at, &l)) {
      if (l.len != 0) return l.data[0] == ':';
    }
    return true;  // the text read ends after the banner
  }
  return false;
}

// DIF: the TABLE header item, its version line "0,1", then its quoted generator.
bool dif(const uint8_t* d, uint64_t n) {
  uint64_t at = 0;
  HeadLine l;
  if (!next_line(d, n, &at, &l) || !is(l, "TABLE")) return false;
  if (!next_line(d, n, &at, &l) || !is(l, "0,1")) return false;
  return next_line(d, n, &at, &l) && l.len >= 2 && l.data[0] == '"' && l.data[l.len - 1] == '"';
}
}  // namespace

TypeId headed_text_type(const uint8_t* d, uint64_t n, TypeId published) {
  uint64_t at = 0;
  HeadLine first;
  if (!next_line(d, n, &at, &first)) return kNoType;
  if (type1_line(first)) return t::application_x_font_type1;
  if (published != t::text_plain) return kNoType;
  if (postscript_line(first)) return t::application_postscript;
  if (bdf(d, n)) return t::application_x_font_bdf;
  if (dif(d, n)) return t::application_x_dif;
  if (binhex(d, n)) return t::application_mac_binhex40;
  if (mail_message(d, n)) return t::message_rfc822;
  return kNoType;
}
}  // namespace tarvok
