// The sniff as one ordered plan. sniff_plan turns the options into the steps the sniff takes;
// tarvok_sniff walks them, and the stream decision asks the same steps whether more bytes could
// still change what they gave. Adding a step is one enumerator, its run and its reach here.
#ifndef TARVOK_ENGINE_PLAN_H
#define TARVOK_ENGINE_PLAN_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
enum class Step : uint8_t {
  // The signature steps: the first that answers decides the type.
  kGroup,            // the first matching row of a signature group, definite
  kAudioVideo,       // group 3, then the MP4, WebM and MP3 checks, definite
  kSuppliedStands,   // the supplied type stands
  kBomOrBinary,      // a byte order mark: text; a binary byte: octet-stream; else text
  kBinaryOrText,     // a binary byte: octet-stream; else text
  kOctetStream,      // octet-stream, no confidence
  // The steps after the type: each works on the answer so far.
  kExtensionRows,    // when the answer is octet-stream, the extension rows over every byte
  kRefine,           // the probe or text classifier of the answer's refinement row (a ZIP's
                     // directory window read through the byte source first, when there is one)
  kDeep,             // what the head cannot replace, read through the byte source
  kRegistered,       // registered signatures under the answer (again only when it changed)
  kFinish,           // charset and newline style of text
  kExtra,            // the extra rules (SniffOptions::extra): one more refinement
};

struct PlanStep {
  Step step;
  uint8_t group;  // kGroup and kExtensionRows: the signature group
};

constexpr int kMaxPlanSteps = 16;

struct SniffPlan {
  PlanStep steps[kMaxPlanSteps];
  int count;
  int signature_steps;  // the steps before this one give the type (with the extension rows)
};

// The steps a sniff with these options takes, in order.
SniffPlan sniff_plan(const SniffOptions* options);
// The signature steps of that plan alone: the quick answer of the declared-type check.
SniffPlan signature_plan(const SniffOptions* options);

// Where the signature steps of a sniff came to rest: the step that answered (count when the
// answer is application/octet-stream, so that every step stays in question) and, for a row
// step, the row; -1 when a check without a row answered.
struct SignatureAnswer {
  TypeId type;
  int32_t confidence;
  int step;
  int32_t row;
};

// Runs the signature steps (and the extension rows) of plan over the bytes.
SignatureAnswer walk_signature_steps(const SniffPlan& plan, const uint8_t* data, uint64_t len);

// Whether a signature step before `answer` rests, or the rows of its own step before its row,
// could still answer once bytes beyond `have` arrive; limit is the resource length, or
// UINT64_MAX when unknown. `rows_read_beyond`: the deep reads look for the extension rows
// beyond the head, so that step is settled.
bool signature_steps_open(const SniffPlan& plan, const SignatureAnswer& answer,
                          const uint8_t* data, uint64_t have, uint64_t limit,
                          bool rows_read_beyond = false);

// Whether the plan holds a step.
bool plan_has(const SniffPlan& plan, Step step);

// Walks every step of plan over the bytes (src/engine/sniff.cpp) into result; returns where the
// signature steps came to rest, for the stream decision to reuse.
SignatureAnswer walk_plan(const SniffPlan& plan, const uint8_t* data, uint64_t len,
                          const SniffOptions* options, const ByteSource* source,
                          SniffResult* result);

// The stream decision over a sniff made by walk_plan (src/engine/can_decide.cpp).
bool plan_can_decide(const SniffPlan& plan, const SignatureAnswer& answer, const uint8_t* data,
                     uint64_t have, uint64_t total, const SniffOptions* options,
                     const SniffResult* result, bool source);
}  // namespace tarvok
#endif
