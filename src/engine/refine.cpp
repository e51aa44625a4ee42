// Refinement: hand containers to their probe and text to the classifier, through one table. A
// probe answer replaces the current type only as the row's kind test allows.
#include "engine/refine.h"

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "probes/reach.h"
#include "tarvok.h"

namespace types = tarvok::types;
using tarvok::KindTest;
using tarvok::kNoType;
using tarvok::RefinementRow;

namespace {
// The third argument turns the partial flag round: 0 when the bytes are only part of the resource,
// 1 otherwise. The window fields come from the caller's options; walk_plan passes a working copy
// that read_zip_window has been handed first.
TypeId run_zip(const uint8_t* data, uint64_t len, const SniffOptions* options,
               SniffResult* result) {
  // Starts at -1, the value walk_plan gives the result field before any step, so a reader that
  // sets nothing leaves that value in place.
  int32_t encrypted = -1;
  TypeId answer = tarvok_read_zip(data, len, options->partial ? 0 : 1, options->window,
                                  options->window_len, options->window_offset, &encrypted);
  // Stored whatever the answer is, so the finding stays in the result even when tarvok_refine then
  // keeps the container type.
  result->encrypted = encrypted;
  return answer;
}

TypeId run_ole2(const uint8_t* data, uint64_t len, const SniffOptions*, SniffResult* result) {
  int32_t encrypted = -1;
  TypeId answer = tarvok_read_ole2(data, len, &encrypted);
  result->encrypted = encrypted;
  return answer;
}

TypeId run_bmff(const uint8_t* data, uint64_t len, const SniffOptions*, SniffResult*) {
  return tarvok_read_bmff(data, len);
}

TypeId run_png(const uint8_t* data, uint64_t len, const SniffOptions*, SniffResult*) {
  return tarvok_read_png(data, len);
}

TypeId run_ebml(const uint8_t* data, uint64_t len, const SniffOptions*, SniffResult*) {
  return tarvok_read_ebml(data, len);
}

TypeId run_ogg(const uint8_t* data, uint64_t len, const SniffOptions*, SniffResult*) {
  return tarvok_read_ogg(data, len);
}

TypeId run_gzip_rdata(const uint8_t* data, uint64_t len, const SniffOptions*, SniffResult*) {
  return tarvok_read_gzip_rdata(data, len);
}

TypeId run_jpeg(const uint8_t* data, uint64_t len, const SniffOptions*, SniffResult*) {
  return tarvok::read_jpeg_ls(data, len);
}

// Both text rows share this probe, so it passes on result->type to say which container it is
// refining. That works because tarvok_refine changes the type only after the probe returns.
TypeId run_text(const uint8_t* data, uint64_t len, const SniffOptions* options,
                SniffResult* result) {
  return tarvok_read_text(data, len, result->type, options->partial, result->interpreter);
}

using tarvok::bmff_needs_more;
using tarvok::jpeg_needs_more;
using tarvok::ogg_needs_more;
using tarvok::png_needs_more;
using tarvok::reads_whole_resource;

// Lookup takes the first row whose container matches, so a second row for the same container would
// never run. The containers here are distinct, which leaves the row order free.
const RefinementRow kRefinementRows[] = {
    {types::application_zip, run_zip, reads_whole_resource, KindTest::kMoreSpecific},
    {types::application_x_ole_storage, run_ole2, reads_whole_resource, KindTest::kMoreSpecific},
    {types::video_mp4, run_bmff, bmff_needs_more, KindTest::kMoreSpecific},
    {types::application_octet_stream, run_bmff, bmff_needs_more, KindTest::kAnyOther},
    {types::image_png, run_png, png_needs_more, KindTest::kMoreSpecific},
    {types::video_x_matroska, run_ebml, reads_whole_resource, KindTest::kMoreSpecific},
    {types::application_ogg, run_ogg, ogg_needs_more, KindTest::kMoreSpecific},
    // A saved R object is not a kind of gzip.
    {types::application_gzip, run_gzip_rdata, reads_whole_resource, KindTest::kAnyOther},
    {types::image_jpeg, run_jpeg, jpeg_needs_more, KindTest::kAnyOther},
    // The classifier's answers are judgements, never proofs.
    {types::text_plain, run_text, reads_whole_resource, KindTest::kJudgement},
    {types::application_xml, run_text, reads_whole_resource, KindTest::kJudgement},
};
}  // namespace

namespace tarvok {
// The pointer leads into the static table: it stays valid for the whole run and is not the
// caller's to free.
const RefinementRow* refinement_row(TypeId container) {
  for (const RefinementRow& row : kRefinementRows) {
    if (row.container == container) return &row;
  }
  return nullptr;
}

bool reads_whole_resource(const uint8_t*, uint64_t) { return true; }
}  // namespace tarvok

// Runs one row at most: the new type is not looked up again. On each early return the type and
// confidence stay as this function found them, though the probe may already have filled other
// fields.
extern "C" void tarvok_refine(const uint8_t* data, uint64_t len, const SniffOptions* options,
                              SniffResult* result) {
  const TypeId current = result->type;
  const RefinementRow* row = tarvok::refinement_row(current);
  if (row == nullptr) return;
  const TypeId answer = row->probe(data, len, options, result);
  // Leaving on an equal answer also keeps the confidence: a probe that merely confirms the type
  // does not raise it to definite.
  if (answer == kNoType || answer == current) return;
  // R data under gzip would fail this kind test, which is why its row is kAnyOther. Judgements
  // must pass it like kMoreSpecific answers.
  if (row->kind != KindTest::kAnyOther && !tarvok_type_is(answer, current)) return;
  if (tarvok::no_sniff_refuses(*options, answer)) return;
  result->type = answer;
  // A judgement can only lower the confidence: definite becomes probable, and a value that was not
  // definite stays as it was.
  if (row->kind != KindTest::kJudgement) {
    result->confidence = kConfidenceDefinite;
  } else if (result->confidence == kConfidenceDefinite) {
    result->confidence = kConfidenceProbable;
  }
}
