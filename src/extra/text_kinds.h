// The kinds of text the extra text rules can name, and the media type of each.
#ifndef TARVOK_EXTRA_TEXT_KINDS_H
#define TARVOK_EXTRA_TEXT_KINDS_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// Program languages come first, in the order of the language model's classes (the generator of
// the model writes the same order); kTextOther is the model's class of text that is no program.
enum TextKind : int32_t {
  kTextOther = 0,
  kTextC,
  kTextPython,
  kTextR,
  kTextRuby,
  kTextPerl,
  kTextPhp,
  kTextJavaScript,
  kTextGo,
  kTextLisp,
  kTextCss,
  kTextSql,
  kTextMakefile,
  kTextAsm,
  kTextTcl,
  kTextM4,
  kTextAwk,
  kTextFortran,
  kTextBatch,
  kTextLua,
  kTextErlang,
  kTextShell,
  kModelClassCount,  // the languages above are the model's classes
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

// The media type of a kind, or kNoType for kTextOther and kTextNone.
TypeId text_kind_type(TextKind kind);

// What the rules find for text whose published answer is `published`, before the check that it
// is a kind of that answer (measuring tools call it to see what a different tree would allow).
TypeId extra_text_candidate(const uint8_t* data, uint64_t len, TypeId published);
}  // namespace tarvok
#endif
