// The extra rules: a further refinement after the published ones, in the extended context only.
// They name what the published rules leave generic (text/plain -> text/x-ruby,
// application/octet-stream -> application/x-terminfo) and answer a descendant of the published
// answer, so kind-of questions keep their answers. Two exceptions, both named here: text may be
// named by one of the few text formats the catalogue files outside text/plain (XBM and XPM
// images, plain netpbm, DTDs: types::kTextOutsideText), and a guard drops a signature whose
// structure does not hold up (a font/ttf without a table directory, an icon without an icon
// directory) to application/octet-stream.
#ifndef TARVOK_EXTRA_EXTRA_H
#define TARVOK_EXTRA_EXTRA_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// The extra rules read at most this many bytes from the start; a stream with the rules on stays
// undecided until the end or this bound.
constexpr uint64_t kExtraReach = 65536;

// Whether the extra rules run for these options: set, in the extended context, with no supplied
// type (or one of the names meaning none).
bool extra_applies(const SniffOptions& options);

// Refines the finished result of a sniff over data[0..len); a no-op unless extra_applies().
// Callers that finish a sniff themselves call it right after finishing.
void extra_refine(const uint8_t* data, uint64_t len, const SniffOptions* options,
                  SniffResult* result);

// 1 when more bytes beyond `have` (of `total`, 0 when unknown) could still change what the extra
// rules make of the result; 0 when they cannot or the rules are off.
int extra_needs_more(const uint8_t* data, uint64_t have, uint64_t total,
                     const SniffOptions* options, const SniffResult* result);

// Whether the extra rules may replace the published answer by `answer`: a more specific kind of
// it, or, for text, one of the text formats outside text/plain.
bool extra_may_answer(TypeId answer, TypeId published);

// The text side: a more specific kind of the text type `published` (text/plain or one of its
// descendants) for the text in data, or kNoType. Sets *confidence when it answers.
TypeId extra_text_type(const uint8_t* data, uint64_t len, TypeId published, int32_t* confidence);
// Whether bytes the text rules named `type` are a raw raster image that only looked like text
// (a binary netpbm file whose pixels hold no control byte): it has no charset or newline style.
bool extra_text_is_raster(const uint8_t* data, uint64_t len, TypeId type);

// The binary side: a more specific kind of `published` for the bytes, or kNoType; sets
// *confidence (definite only when a structure was checked). May also answer the guard's
// application/octet-stream for a font or icon whose structure fails.
TypeId extra_binary_type(const uint8_t* data, uint64_t len, TypeId published, int32_t* confidence);
}  // namespace tarvok
#endif
