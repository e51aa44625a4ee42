// The stream decision: from the bytes seen so far and the sniff over them, whether more bytes
// could still change the answer. It asks the sniff's own plan: the signature steps that could
// still answer, the reach of the refinement row's probe, the extra rules and the registry. The
// looks of a stream (its cap, its hold list, how long it can only wait) are built on it here.
#include "engine/can_decide.h"

#include "bytes.h"
#include "catalogue/registry.h"
#include "catalogue/type_ids.h"
#include "engine/plan.h"
#include "engine/refine.h"
#include "extra/extra.h"

namespace types = tarvok::types;
using tarvok::kHeaderSize;
using tarvok::kSuppliedStands;

namespace {
constexpr uint64_t kUnknownLimit = UINT64_MAX;
}  // namespace

namespace tarvok {
namespace {
// The containers whose deep reads go through a byte source to where their answer lies: with a
// source, their probes' reach is met.
bool deep_reads_settle(TypeId container) {
  return container == types::application_zip || container == types::application_x_ole_storage;
}

// Where the signature steps of a look came to rest: walked once, and only when asked for.
struct LazyAnswer {
  const SniffPlan& plan;
  const uint8_t* data;
  uint64_t filled;
  bool known;
  SignatureAnswer answer;
  const SignatureAnswer& get() {
    if (!known) answer = walk_signature_steps(plan, data, filled);
    known = true;
    return answer;
  }
};

// Text the extra rules read: its type is theirs to settle within their reach.
bool extra_reads_text(const SniffOptions& options, LazyAnswer* answer, const SniffResult& result) {
  if (!extra_applies(options) || result.type < 0) return false;
  return tarvok_type_is(result.type, types::text_plain) || answer->get().type == types::text_plain;
}

// Whether text read by the extra rules may be answered at their reach: only a stream that will
// not see its end (no declared total, or one beyond the cap).
bool reach_answers(uint64_t total, uint64_t cap) {
  return total == 0 || (cap != 0 && cap < total);
}

uint64_t wait_until(LazyAnswer* answer, uint64_t filled, const SniffOptions& base,
                    const SniffResult& result, uint64_t total, uint64_t cap) {
  if (filled < kHeaderSize || result.type < 0) return 0;
  if (extra_reads_text(base, answer, result)) {
    return reach_answers(total, cap) ? kExtraReach : kStreamEnd;
  }
  // Charset and newline style of text depend on every byte.
  if (tarvok_type_is(result.type, types::text_plain)) return kStreamEnd;
  if (!plan_has(answer->plan, Step::kRefine)) return 0;
  // Only a signature answer whose probe reads the whole resource waits: a registered type that
  // is merely a kind of such a container settles once its own bytes are in.
  const RefinementRow* row = refinement_row(answer->get().type);
  return row != nullptr && row->needs_more == reads_whole_resource ? kStreamEnd : 0;
}

// The effective cap of a stream: none when a declared total at or below it makes it moot.
uint64_t effective_cap(const StreamLimits& limits) {
  return limits.total != 0 && limits.cap >= limits.total ? 0 : limits.cap;
}

bool is_held(const StreamLimits& limits, TypeId type) {
  if (type == kSuppliedStands || type < 0) return false;
  for (uint64_t i = 0; i < limits.hold_count; i++) {
    if (limits.hold[i] == type) return true;
  }
  return false;
}
}  // namespace

bool plan_can_decide(const SniffPlan& plan, const SignatureAnswer& answer, const uint8_t* data,
                     uint64_t have, uint64_t total, const SniffOptions* options,
                     const SniffResult* result, bool source) {
  if (total != 0 && have >= total) return true;
  const uint64_t limit = total != 0 ? total : kUnknownLimit;
  // The deep reads look for the extension rows beyond a head that holds the header.
  const bool rows_read_beyond = source && have >= kHeaderSize;

  if (result->type == kSuppliedStands) {
    if (supplied_is_text(*options)) return false;
    // With no step settled, every signature step is still in question.
    const SignatureAnswer open_all{kSuppliedStands, kConfidenceNone, plan.count, -1};
    return !signature_steps_open(plan, open_all, data, have, limit, rows_read_beyond);
  }
  // Refinement, charset and newline style of text depend on every byte.
  if (result->type >= 0 && tarvok_type_is(result->type, types::text_plain)) return false;
  if (result->confidence != kConfidenceDefinite &&
      result->type != types::application_octet_stream) {
    return false;
  }
  if (signature_steps_open(plan, answer, data, have, limit, rows_read_beyond)) return false;
  if (plan_has(plan, Step::kRefine)) {
    const RefinementRow* row = refinement_row(answer.type);
    const bool settled = source && deep_reads_settle(answer.type);
    if (row != nullptr && !settled && row->needs_more(data, have)) return false;
  }
  // The extra rules, when the plan holds them, read further than the published steps.
  if (plan_has(plan, Step::kExtra) && extra_needs_more(data, have, total, options, result)) {
    return false;
  }
  return !registered_may_refine(have, limit, answer.type, result->type);
}

StreamLook stream_look(const uint8_t* data, uint64_t filled, uint64_t total, uint64_t cap,
                       bool final, const SniffOptions& base, SniffResult* result) {
  SniffOptions options = base;
  // Once every declared byte is in, the buffer is the whole resource, not a prefix of it.
  const bool whole = final || (total != 0 && filled >= total);
  options.partial = whole ? 0 : 1;
  const SniffPlan plan = sniff_plan(&options);
  // One walk of the plan serves the sniff, the decision and the wait.
  const SignatureAnswer answer = walk_plan(plan, data, filled, &options, nullptr, result);
  if (whole) return StreamLook{true, false, 0};
  if (plan_can_decide(plan, answer, data, filled, total, &options, result, false)) {
    return StreamLook{true, false, 0};
  }
  const uint64_t limit = total != 0 ? total : kUnknownLimit;
  LazyAnswer lazy{plan, data, filled, true, answer};
  if (filled >= kExtraReach && reach_answers(total, cap) &&
      extra_reads_text(options, &lazy, *result) &&
      !registered_may_refine(filled, limit, types::text_plain, result->type)) {
    return StreamLook{true, true, 0};
  }
  return StreamLook{false, false, wait_until(&lazy, filled, base, *result, total, cap)};
}

bool stream_sniff(const uint8_t* data, uint64_t filled, uint64_t total, bool final,
                  const SniffOptions& base, SniffResult* result, uint64_t cap) {
  return stream_look(data, filled, total, cap, final, base, result).report;
}

uint64_t stream_wait_until(const uint8_t* data, uint64_t filled, const SniffOptions& base,
                           const SniffResult& result, uint64_t total, uint64_t cap) {
  const SniffPlan plan = sniff_plan(&base);
  LazyAnswer lazy{plan, data, filled, false, SignatureAnswer{}};
  return wait_until(&lazy, filled, base, result, total, cap);
}
}  // namespace tarvok

extern "C" int tarvok_can_decide(const uint8_t* data, uint64_t have, uint64_t total,
                                 const SniffOptions* options, const SniffResult* result,
                                 const ByteSource* source) {
  const tarvok::SniffPlan plan = tarvok::sniff_plan(options);
  // The signature steps alone: no probes, classifier or charset detection.
  const tarvok::SignatureAnswer answer = tarvok::walk_signature_steps(plan, data, have);
  return tarvok::plan_can_decide(plan, answer, data, have, total, options, result,
                                 source != nullptr)
             ? 1
             : 0;
}

extern "C" uint64_t tarvok_stream_bound(const StreamLimits* limits) {
  const uint64_t cap = tarvok::effective_cap(*limits);
  return cap != 0 ? cap : limits->total;
}

extern "C" StreamDecision tarvok_stream_decide(const uint8_t* data, uint64_t filled,
                                               int32_t final, const StreamLimits* limits,
                                               const SniffOptions* options, StreamState* state,
                                               SniffResult* result) {
  StreamDecision out{0, 0};
  const uint64_t total = limits->total;
  const uint64_t cap = tarvok::effective_cap(*limits);
  const bool all_in = total != 0 && filled >= total;
  const bool capped = cap != 0 && filled >= cap;
  const bool end = final != 0 || all_in;
  // Nothing can be answered before this many bytes are in.
  if (!end && !capped && filled < state->wait_until) return out;

  if (capped && !end) {
    // At the cap the stream answers from what it holds, as a prefix.
    SniffOptions prefix = *options;
    prefix.partial = 1;
    const tarvok::SniffPlan plan = tarvok::sniff_plan(&prefix);
    const tarvok::SignatureAnswer answer =
        tarvok::walk_plan(plan, data, filled, &prefix, nullptr, result);
    const bool decided =
        tarvok::plan_can_decide(plan, answer, data, filled, total, &prefix, result, false);
    out.answered = 1;
    out.decided_at = decided ? 0 : filled;
    return out;
  }
  const tarvok::StreamLook look =
      tarvok::stream_look(data, filled, total, cap, end, *options, result);
  if (look.report && (end || !tarvok::is_held(*limits, result->type))) {
    out.answered = 1;
    out.decided_at = look.prefix ? filled : 0;
    return out;
  }
  // A held answer waits for the end; so does one at the reach of the extra rules.
  const bool held_at_reach =
      look.until != 0 && look.until != tarvok::kStreamEnd && look.until <= filled;
  if (look.report || held_at_reach) {
    state->wait_until = tarvok::kStreamEnd;
  } else if (look.until != 0) {
    state->wait_until = look.until;
  }
  return out;
}
