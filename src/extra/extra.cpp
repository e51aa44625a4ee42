// The extra rules' step after a finished sniff: the charset of wide and legacy text, "#!" lines
// the published table does not know, the text families and the binary formats. Every answer is
// checked to be a kind of the published one before it is taken.
#include "extra/extra.h"

#include <cstring>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "extra/binary/binary.h"
#include "text/encoding_detect.h"
#include "text/text_rules.h"

namespace tarvok {
namespace {
namespace t = types;

constexpr uint64_t kScriptMarkLength = 2;

bool is_text_outside_text(TypeId type) {
  for (TypeId t : t::kTextOutsideText) {
    if (t == type) return true;
  }
  return false;
}

void refine_text(const uint8_t* data, uint64_t n, const SniffOptions* options,
                 SniffResult* result) {
  const TypeId published = result->type;
  // Wide or multi-byte legacy text is classified by its characters, not its bytes.
  uint8_t view[kTextViewMax];
  const uint64_t viewed = encoded_text_view(data, n, *result, view);
  if (viewed > 0) {
    data = view;
    n = viewed;
  }
  TypeId answer = kNoType;
  int32_t confidence = kConfidenceProbable;
  if (result->interpreter[0] != '\0') answer = extra_interpreter_type(result->interpreter);
  if (answer == kNoType) answer = extra_text_type(data, n, published, &confidence);
  if (!extra_may_answer(answer, published) || no_sniff_refuses(*options, answer)) return;
  result->type = answer;
  // Text answers are judgements, never proofs.
  result->confidence = confidence < kConfidenceProbable ? confidence : kConfidenceProbable;
  if (extra_text_is_raster(data, n, answer)) {
    result->charset = kCharsetUnknown;
    result->charset_name[0] = '\0';
    result->charset_from = kCharsetFromNone;
    result->newline = kNewlineUnknown;
  }
}

void refine_binary(const uint8_t* data, uint64_t n, const SniffOptions* options,
                   SniffResult* result) {
  const TypeId published = result->type;
  if (published == t::application_octet_stream && n >= kScriptMarkLength && data[0] == '#' &&
      data[1] == '!' && result->interpreter[0] == '\0') {
    // A "#!" line in front of bytecode or an archive: the interpreter that runs it.
    read_script_line(data, n, result->interpreter);
  }
  int32_t confidence = kConfidenceProbable;
  TypeId answer = extra_binary_type(data, n, published, &confidence);
  if (answer == kNoType) return;
  if (answer == t::application_octet_stream && published != answer) {
    result->type = answer;  // a signature whose structure failed the guard
    result->confidence = kConfidenceNone;
    return;
  }
  if (!extra_may_answer(answer, published) || no_sniff_refuses(*options, answer)) return;
  result->type = answer;
  result->confidence = confidence;
}
}  // namespace

bool extra_may_answer(TypeId answer, TypeId published) {
  if (answer < 0 || published < 0 || answer == published) return false;
  if (tarvok_type_is(answer, published)) return true;
  // A Type 1 font sniffed as PostScript, R data inside xz or bzip2, AbiWord and Gnumeric files
  // (tools/extra-kinds.tsv).
  for (const auto& kind : t::kExtraKinds) {
    if (kind[0] == answer && kind[1] == published) return true;
  }
  return is_text_outside_text(answer) && tarvok_type_is(published, t::text_plain);
}

bool extra_applies(const SniffOptions& options) {
  // With a supplied type the answer is that type, one of its family, or the text/plain-or-binary
  // choice of the apache-bug check, which a guess from the content must not overturn (a page
  // served as text/plain is never to be read as HTML).
  return options.extra && options.context == 0 && content_decides(options);
}

void extra_refine(const uint8_t* data, uint64_t len, const SniffOptions* options,
                  SniffResult* result) {
  if (!extra_applies(*options)) return;
  if (result->type < 0) return;  // a supplied type stands, or nothing was found
  const uint64_t n = len < kExtraReach ? len : kExtraReach;
  // The charset first: wide text becomes text here, and the text rules read its characters.
  refine_charset(data, n, options->partial != 0, result);
  if (tarvok_type_is(result->type, t::text_plain)) {
    refine_text(data, n, options, result);
  } else {
    refine_binary(data, n, options, result);
  }
}

int extra_needs_more(const uint8_t* data, uint64_t have, uint64_t total,
                     const SniffOptions* options, const SniffResult* result) {
  (void)data;
  if (!extra_applies(*options) || result->type < 0) return 0;
  const uint64_t end = total != 0 && total < kExtraReach ? total : kExtraReach;
  if (have >= end) return 0;
  if (tarvok_type_is(result->type, t::text_plain) || is_text_outside_text(result->type)) return 1;
  const uint64_t reach = extra_binary_reach(result->type);
  const uint64_t binary_end = end < reach ? end : reach;
  return have < binary_end && extra_binary_in_play(result->type) ? 1 : 0;
}
}  // namespace tarvok
