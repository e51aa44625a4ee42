// The kinds of text the extra text rules can name, and the media type of each.
#ifndef TARVOK_EXTRA_TEXT_KINDS_H
#define TARVOK_EXTRA_TEXT_KINDS_H
#include <cstdint>

#include "extra/text/model_classes.h"
#include "tarvok.h"

namespace tarvok {
// The language model's classes come first, in its order (tools/model/classes.tsv): prose,
// program text of a language without a name of its own, then the languages it names.
enum TextKind : int32_t {
#define TARVOK_TEXT_KIND(kind, type) kText##kind,
  TARVOK_MODEL_CLASSES(TARVOK_TEXT_KIND)
#undef TARVOK_TEXT_KIND
  kModelClassCount,
  // Data and markup, named by rules
  kTextCpp = kModelClassCount,  // C that the model named, with C++ syntax
  kTextYaml,
  kTextMarkdown,
  kTextRMarkdown,
  kTextTroff,
  kTextRst,
  kTextTex,
  kTextPo,
  kTextCsv,
  kTextTsv,
  kTextToml,
  kTextDtd,
  kTextXml,
  kTextHtml,
  kTextXhtml,
  kTextPem,
  kTextXbm,
  kTextXpm,
  kTextPbm,
  kTextPgm,
  kTextPpm,
  kTextXfig,
  kTextVtt,
  kTextSubrip,
  kTextDebianCopyright,
  kTextKindCount,
  kTextNone = -1,
};

// The media type of a kind, or kNoType for a kind that stays text/plain and kTextNone.
TypeId text_kind_type(TextKind kind);

// What the rules find for text whose published answer is `published`, before the check that it
// is a kind of that answer (measuring tools call it to see what a different tree would allow).
TypeId extra_text_candidate(const uint8_t* data, uint64_t len, TypeId published);
}  // namespace tarvok
#endif
