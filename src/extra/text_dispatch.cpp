// The extra text rules: a more specific name for text the published rules leave generic.
#include <cstring>

#include "catalogue/type_ids.h"
#include "extra/extra.h"
#include "extra/text_extra.h"
#include "text/text_rules.h"
#include "text/xml_root.h"

namespace tarvok {
namespace {
namespace t = types;

// UTF-16 text is judged on this many of its first code units, read as ASCII.
constexpr uint64_t kWideUnitsMax = 4096;
constexpr uint8_t kNotAscii = 0x80;  // stands for any code unit beyond ASCII

constexpr TypeId kKindTypes[] = {
    kNoType,  // kTextOther
    t::text_x_c,
    t::text_x_python,
    t::text_x_r,
    t::text_x_ruby,
    t::text_x_perl,
    t::text_x_php,
    t::text_javascript,
    t::text_x_go,
    t::text_x_lisp,
    t::text_css,
    t::text_x_sql,
    t::text_x_makefile,
    t::text_x_asm,
    t::application_x_tcl,
    t::text_x_m4,
    t::text_x_awk,
    t::text_x_fortran,
    t::text_x_msdos_batch,
    t::text_x_lua,
    t::text_x_erlang,
    t::application_x_sh,
    t::text_x_c_plus__plus_,
    t::application_yaml,
    t::text_markdown,
    t::text_x_rmarkdown,
    t::text_troff,
    t::text_x_rst,
    t::text_x_tex,
    t::text_x_po,
    t::text_csv,
    t::text_tab_separated_values,
    t::application_toml,
    t::application_xml_dtd,
    t::application_xml,
    t::text_html,
    t::application_xhtml_plus_xml,
    t::application_x_pem_file,
    t::image_x_xbitmap,
    t::image_x_xpixmap,
    t::image_x_portable_bitmap,
    t::image_x_portable_graymap,
    t::image_x_portable_pixmap,
    t::image_x_xfig,
    t::text_vtt,
    t::application_x_subrip,
};
static_assert(sizeof kKindTypes / sizeof kKindTypes[0] == kTextKindCount, "a type per kind");

TextKind classify_plain(const uint8_t* d, uint64_t len) {
  // A "#!" line whose interpreter no table knows: the language of what follows.
  if (len >= 2 && d[0] == '#' && d[1] == '!') return classify_program_text(d, len);
  TextKind k = classify_marked_text(d, len);
  if (k == kTextNone) k = classify_tagged_text(d, len);
  if (k == kTextNone) k = classify_structured_text(d, len);
  if (k == kTextNone) k = classify_program_text(d, len);
  if (k == kTextNone) k = classify_shaped_text(d, len);
  return k;
}

// UTF-16 text behind its byte order mark, read as ASCII into `out`; 0 when the text has no
// such mark. (UTF-32 is told apart, and kept from the classifiers, before they run.)
uint64_t read_utf16_text(const uint8_t* d, uint64_t len, uint8_t* out) {
  if (len < 2) return 0;
  const bool big = d[0] == 0xFE && d[1] == 0xFF;
  if (!big && !(d[0] == 0xFF && d[1] == 0xFE)) return 0;
  uint64_t n = 0;
  for (uint64_t i = 2; i + 2 <= len && n < kWideUnitsMax; i += 2) {
    const uint32_t c = big ? (uint32_t{d[i]} << 8) | d[i + 1] : (uint32_t{d[i + 1]} << 8) | d[i];
    out[n++] = c < 0x80 ? static_cast<uint8_t>(c) : kNotAscii;
  }
  return n;
}
}  // namespace

TypeId text_kind_type(TextKind kind) {
  if (kind <= kTextOther || kind >= kTextKindCount) return kNoType;
  return kKindTypes[kind];
}

TypeId extra_text_candidate(const uint8_t* data, uint64_t len, TypeId published) {
  if (data == nullptr) return kNoType;
  if (len > kExtraReach) len = kExtraReach;
  TypeId answer = kNoType;
  if (published == t::text_plain) {
    uint8_t wide[kWideUnitsMax];
    uint64_t n = read_utf16_text(data, len, wide);
    if (n > 0) {
      answer = match_text_marker(wide, n);
      if (answer == kNoType) answer = text_kind_type(classify_plain(wide, n));
    } else {
      if (len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        len -= 3;
      }
      answer = headed_text_type(data, len, published);
      if (answer == kNoType) answer = text_kind_type(classify_plain(data, len));
    }
  } else if (published == t::application_postscript) {
    answer = headed_text_type(data, len, published);
  } else if (published == t::application_xml) {
    if (len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
      data += 3;
      len -= 3;
    }
    answer = classify_xml_root_extra(data, len);
    if (answer == kNoType) answer = text_kind_type(classify_declared_xml(data, len));
  } else if (published == t::text_html) {
    // A DTD or external entity opening with a comment, which the published rules call HTML.
    const TypeId kind = text_kind_type(classify_plain(data, len));
    if (kind == t::application_xml_dtd) answer = kind;
  }
  return answer;
}

TypeId extra_text_type(const uint8_t* data, uint64_t len, TypeId published, int32_t* confidence) {
  TypeId answer = extra_text_candidate(data, len, published);
  if (!extra_may_answer(answer, published)) return kNoType;
  if (confidence != nullptr) *confidence = kConfidenceProbable;
  return answer;
}
}  // namespace tarvok
