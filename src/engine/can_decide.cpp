// The stream decision: from the bytes seen so far and the sniff over them, whether more bytes
// could still change the answer. It asks the sniff's own plan: the signature steps that could
// still answer, the reach of the refinement row's probe, the extra rules and the registry.
#include "engine/can_decide.h"

#include "bytes.h"
#include "catalogue/registry.h"
#include "catalogue/type_ids.h"
#include "engine/plan.h"
#include "engine/refine.h"
#include "extra/extra.h"
#include "probes/compressed.h"

namespace types = tarvok::types;
using tarvok::kHeaderSize;
using tarvok::kSuppliedStands;

namespace {
constexpr uint64_t kUnknownLimit = UINT64_MAX;
}  // namespace

namespace tarvok {
namespace {
// Text the extra rules read: its type is theirs to settle within their reach.
bool extra_reads_text(const uint8_t* data, uint64_t filled, const SniffOptions& options,
                      const SniffResult& result) {
  if (!extra_applies(options) || result.type < 0) return false;
  if (tarvok_type_is(result.type, types::text_plain)) return true;
  return walk_signature_steps(sniff_plan(&options), data, filled).type == types::text_plain;
}
}  // namespace

bool stream_sniff(const uint8_t* data, uint64_t filled, uint64_t total, bool final,
                  const SniffOptions& base, SniffResult* result) {
  SniffOptions options = base;
  // Once every declared byte is in, the buffer is the whole resource, not a prefix of it.
  const bool whole = final || (total != 0 && filled >= total);
  options.partial = whole ? 0 : 1;
  tarvok_sniff(data, filled, &options, result);
  if (final) return true;
  if (tarvok_can_decide(data, filled, total, &options, result) != 0) {
    // Compressed data waits until what it holds is told (its inner type) or cannot be.
    return inner_settled(data, filled, options, *result);
  }
  const uint64_t limit = total != 0 ? total : kUnknownLimit;
  return filled >= kExtraReach && extra_reads_text(data, filled, options, *result) &&
         !registered_may_refine(filled, limit, types::text_plain, result->type);
}

uint64_t stream_wait_until(const uint8_t* data, uint64_t filled, const SniffOptions& base,
                           const SniffResult& result) {
  if (filled < kHeaderSize || result.type < 0) return 0;
  if (extra_reads_text(data, filled, base, result)) return kExtraReach;
  // Charset and newline style of text depend on every byte.
  if (tarvok_type_is(result.type, types::text_plain)) return kStreamEnd;
  const SniffPlan plan = sniff_plan(&base);
  if (!plan_has(plan, Step::kRefine)) return 0;
  // Only a signature answer whose probe reads the whole resource waits: a registered type that
  // is merely a kind of such a container settles once its own bytes are in.
  const RefinementRow* row = refinement_row(walk_signature_steps(plan, data, filled).type);
  return row != nullptr && row->needs_more == reads_whole_resource ? kStreamEnd : 0;
}
}  // namespace tarvok

extern "C" int tarvok_can_decide(const uint8_t* data, uint64_t have, uint64_t total,
                                 const SniffOptions* options, const SniffResult* result) {
  if (total != 0 && have >= total) return 1;
  const uint64_t limit = total != 0 ? total : kUnknownLimit;
  const tarvok::SniffPlan plan = tarvok::sniff_plan(options);
  // With no step settled, every signature step is still in question.
  const tarvok::SignatureAnswer open_all{kSuppliedStands, kConfidenceNone, plan.count, -1};

  if (result->type == kSuppliedStands) {
    if (tarvok::supplied_is_text(*options)) return 0;
    return tarvok::signature_steps_open(plan, open_all, data, have, limit) ? 0 : 1;
  }
  // Refinement, charset and newline style of text depend on every byte.
  if (result->type >= 0 && tarvok_type_is(result->type, types::text_plain)) return 0;
  if (result->confidence != kConfidenceDefinite &&
      result->type != types::application_octet_stream) {
    return 0;
  }

  // The signature steps alone: no probes, classifier or charset detection.
  const tarvok::SignatureAnswer answer = tarvok::walk_signature_steps(plan, data, have);
  if (tarvok::signature_steps_open(plan, answer, data, have, limit)) return 0;
  if (tarvok::plan_has(plan, tarvok::Step::kRefine)) {
    const tarvok::RefinementRow* row = tarvok::refinement_row(answer.type);
    if (row != nullptr && row->needs_more(data, have)) return 0;
  }
  // The extra rules, when the plan holds them, read further than the published steps.
  if (tarvok::plan_has(plan, tarvok::Step::kExtra) &&
      tarvok::extra_needs_more(data, have, total, options, result)) {
    return 0;
  }
  return tarvok::registered_may_refine(have, limit, answer.type, result->type) ? 0 : 1;
}
