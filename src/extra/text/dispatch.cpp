// The extra text rules: a more specific name for text the published rules leave generic.
#include <cstring>

#include "catalogue/type_ids.h"
#include "extra/extra.h"
#include "extra/text/text.h"
#include "text/text_rules.h"
#include "text/xml_root.h"

namespace tarvok {
namespace {
namespace t = types;

// UTF-16 text is judged on this many of its first code units, read as ASCII.
constexpr uint64_t kWideUnitsMax = 4096;
constexpr uint8_t kNotAscii = 0x80;  // stands for any code unit beyond ASCII

constexpr TypeId kKindTypes[] = {
#define TARVOK_KIND_TYPE(kind, type) t::type,
    TARVOK_MODEL_CLASSES(TARVOK_KIND_TYPE)
#undef TARVOK_KIND_TYPE
    t::text_x_c_plus__plus_,
    t::application_yaml,
    t::text_markdown,
    t::text_x_rmarkdown,
    t::text_troff,
    t::text_x_rst,
    t::application_x_tex,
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
    t::text_vnd_debian_copyright,
};
static_assert(sizeof kKindTypes / sizeof kKindTypes[0] == kTextKindCount, "a type per kind");

// `wide`: the bytes are UTF-16 read as ASCII, so what is not ASCII is no legacy encoding.
// The model's answer, unless the text is a Markdown or reStructuredText document with fenced
// code samples or directives (the document, not the language of its code) or shows the marks of
// a language the model does not name alone: it knows such languages only from the few it was
// trained on, and a name for them is false.
TextKind program_kind(const uint8_t* d, uint64_t len, bool legacy_ok) {
  const TextKind k = classify_program_text(d, len, legacy_ok);
  if (text_kind_type(k) == kNoType) return k;
  const ProgramMarks marks = read_program_marks(d, len, true);
  if (marks.fenced) {
    const TextKind doc = classify_shaped_text(d, len);
    if (doc == kTextMarkdown || doc == kTextRst) return doc;
  }
  // Marks of another language than the model's: a name only when both agree.
  if (marks.unnamed && marks.language != k) return kTextProgramOther;
  // Prose that speaks of code (a README, NEWS, a copyright file): the model weighs its words.
  // A "#!" line makes it a program, whatever its comments say.
  const bool script = len >= 2 && d[0] == '#' && d[1] == '!';
  if (!script && reads_as_prose(d, len)) return kTextProse;
  if (!script && reads_as_numbers(d, len)) return kTextProgramOther;
  return k;
}

TextKind classify_plain(const uint8_t* d, uint64_t len, bool wide) {
  // A "#!" line whose interpreter no table knows: the language of what follows.
  if (len >= 2 && d[0] == '#' && d[1] == '!') return program_kind(d, len, true);
  const LineKinds lines = read_line_kinds(d, len);
  TextKind k = classify_marked_text(d, len, lines);
  if (k == kTextNone) k = classify_tagged_text(d, len);
  if (k == kTextNone) k = lines.structured;
  if (k == kTextNone && !looks_like_noise(d, len)) k = program_kind(d, len, wide);
  // Prose may still be a document in markup. Program text without a named language is no
  // document, but it may hold a PEM bundle.
  if (k == kTextNone || k == kTextProse) {
    const TextKind doc = classify_shaped_text(d, len);
    // Comment lines that look like headings, "**" that is a power: program text still.
    if ((doc == kTextMarkdown || doc == kTextRst) && has_unnamed_language_marks(d, len)) {
      return kTextProgramOther;
    }
    return doc;
  }
  if (k == kTextProgramOther && classify_shaped_text(d, len) == kTextPem) return kTextPem;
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
  if (kind < 0 || kind >= kTextKindCount || kKindTypes[kind] == t::text_plain) return kNoType;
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
      if (answer == kNoType) answer = text_kind_type(classify_plain(wide, n, true));
    } else {
      if (len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        len -= 3;
      }
      answer = headed_text_type(data, len, published);
      if (answer == kNoType) answer = text_kind_type(classify_plain(data, len, false));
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
    const TypeId kind = text_kind_type(classify_plain(data, len, false));
    if (kind == t::application_xml_dtd) answer = kind;
  }
  return answer;
}

bool extra_text_is_raster(const uint8_t* data, uint64_t len, TypeId type) {
  if (data == nullptr || (type != t::image_x_portable_bitmap &&
                          type != t::image_x_portable_graymap &&
                          type != t::image_x_portable_pixmap)) {
    return false;
  }
  if (len > kExtraReach) len = kExtraReach;
  return raw_netpbm_kind(data, len, len >= kExtraReach) != kTextNone;
}

TypeId extra_text_type(const uint8_t* data, uint64_t len, TypeId published, int32_t* confidence) {
  TypeId answer = extra_text_candidate(data, len, published);
  if (!extra_may_answer(answer, published)) return kNoType;
  if (confidence != nullptr) *confidence = kConfidenceProbable;
  return answer;
}
}  // namespace tarvok
