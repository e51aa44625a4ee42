// The extra text rules: a more specific name for text the published rules leave generic.
#include <cstring>

#include "catalogue/type_ids.h"
#include "extra/text_extra.h"
#include "text/text_rules.h"

namespace tarvok {
namespace {
namespace t = types;

// The extra text rules read at most this much of a text; a stream is decided for them once
// this much has arrived.
constexpr uint64_t kExtraTextReach = 65536;
// UTF-16 and UTF-32 text is judged on this many of its first code units, read as ASCII.
constexpr uint64_t kWideUnitsMax = 4096;
constexpr uint8_t kNotAscii = 0x80;  // stands for any code unit beyond ASCII

constexpr const char* kKindNames[kTextKindCount] = {
    nullptr,  // kTextOther
    "text/x-c",
    "text/x-python",
    "text/x-r",
    "text/x-ruby",
    "text/x-perl",
    "text/x-php",
    "text/javascript",
    "text/x-go",
    "text/x-lisp",
    "text/css",
    "application/sql",
    "text/x-makefile",
    "text/x-asm",
    "application/x-tcl",
    "text/x-m4",
    "text/x-awk",
    "text/x-fortran",
    "text/x-msdos-batch",
    "text/x-lua",
    "text/x-erlang",
    "application/x-sh",
    "application/yaml",
    "text/markdown",
    "text/x-rmarkdown",
    "text/troff",
    "text/x-rst",
    "application/x-tex",
    "text/x-po",
    "text/csv",
    "text/tab-separated-values",
    "application/toml",
    "application/xml-dtd",
    "application/xml",
    "text/html",
    "application/xhtml+xml",
    "application/x-pem-file",
    "image/x-xbitmap",
    "image/x-xpixmap",
    "image/x-portable-bitmap",
    "image/x-portable-graymap",
    "image/x-portable-pixmap",
    "application/x-xfig",
    "text/vtt",
    "application/x-subrip",
    "text/x-powershell",
    "application/x-csh",
};

TextKind classify_plain(const uint8_t* d, uint64_t len) {
  if (len >= 2 && d[0] == '#' && d[1] == '!') {
    TextKind k = classify_extra_script(d, len);
    return k != kTextNone ? k : classify_program_text(d, len);
  }
  TextKind k = classify_marked_text(d, len);
  if (k == kTextNone) k = classify_tagged_text(d, len);
  if (k == kTextNone) k = classify_structured_text(d, len);
  if (k == kTextNone) k = classify_program_text(d, len);
  if (k == kTextNone) k = classify_shaped_text(d, len);
  return k;
}

// UTF-16 or UTF-32 text behind its byte order mark, read as ASCII into `out`; 0 when the text
// has no such mark.
uint64_t read_wide_text(const uint8_t* d, uint64_t len, uint8_t* out) {
  uint32_t unit = 0;
  bool big = false;
  if (len >= 4 && d[0] == 0xFF && d[1] == 0xFE && d[2] == 0 && d[3] == 0) {
    unit = 4;
  } else if (len >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0xFE && d[3] == 0xFF) {
    unit = 4;
    big = true;
  } else if (len >= 2 && d[0] == 0xFF && d[1] == 0xFE) {
    unit = 2;
  } else if (len >= 2 && d[0] == 0xFE && d[1] == 0xFF) {
    unit = 2;
    big = true;
  } else {
    return 0;
  }
  uint64_t n = 0;
  for (uint64_t i = unit; i + unit <= len && n < kWideUnitsMax; i += unit) {
    uint32_t c = 0;
    for (uint32_t b = 0; b < unit; b++) {
      c = (c << 8) | d[i + (big ? b : unit - 1 - b)];
    }
    out[n++] = c < 0x80 ? static_cast<uint8_t>(c) : kNotAscii;
  }
  return n;
}
}  // namespace

TypeId text_kind_type(TextKind kind) {
  if (kind <= kTextOther || kind >= kTextKindCount) return kNoType;
  return tarvok_type_lookup(kKindNames[kind]);
}

TypeId extra_text_candidate(const uint8_t* data, uint64_t len, TypeId published) {
  if (data == nullptr) return kNoType;
  if (len > kExtraTextReach) len = kExtraTextReach;
  TypeId answer = kNoType;
  if (published == t::text_plain) {
    uint8_t wide[kWideUnitsMax];
    uint64_t n = read_wide_text(data, len, wide);
    if (n > 0) {
      answer = match_text_marker(wide, n);
      if (answer == kNoType) answer = text_kind_type(classify_plain(wide, n));
    } else {
      if (len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        len -= 3;
      }
      answer = text_kind_type(classify_plain(data, len));
    }
  } else if (published == t::application_xml) {
    if (len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
      data += 3;
      len -= 3;
    }
    answer = text_kind_type(classify_declared_xml(data, len));
  }
  return answer;
}

TypeId extra_text_type(const uint8_t* data, uint64_t len, TypeId published, int32_t* confidence) {
  TypeId answer = extra_text_candidate(data, len, published);
  // Only ever a more specific kind of the published answer, so kind-of questions still hold.
  if (answer == kNoType || answer == published || !tarvok_type_is(answer, published)) {
    return kNoType;
  }
  if (confidence != nullptr) *confidence = kConfidenceProbable;
  return answer;
}
}  // namespace tarvok
