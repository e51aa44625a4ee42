// The refinement table: for each signature answer a probe refines, the probe, its reach and the
// test its answer must pass. Refinement runs the row; the stream decision asks its reach.
// Adding a probe is its unit in src/probes/ (the probe and its reach) and one row here.
#ifndef TARVOK_ENGINE_REFINE_H
#define TARVOK_ENGINE_REFINE_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
enum class KindTest : uint8_t {
  kMoreSpecific,  // the answer replaces the type when it is a more specific kind of it
  kAnyOther,      // any other answer replaces it (ISO base media under octet-stream, R data)
  kJudgement,     // more specific, and a judgement: a definite confidence drops to probable
};

// A probe's answer for the bytes; it may fill result fields of its own (encryption, interpreter).
typedef TypeId (*ProbeRun)(const uint8_t* data, uint64_t len, const SniffOptions* options,
                           SniffResult* result);
// Whether bytes beyond `have` could still change the probe's answer.
typedef bool (*ProbeReach)(const uint8_t* data, uint64_t have);

struct RefinementRow {
  TypeId container;  // the signature answer the probe refines
  ProbeRun probe;
  ProbeReach needs_more;
  KindTest kind;
};

// The row for a signature answer, or null when nothing refines it.
const RefinementRow* refinement_row(TypeId container);

// The reach of the probes that read the whole resource: more bytes can always matter.
bool reads_whole_resource(const uint8_t* data, uint64_t have);
}  // namespace tarvok
#endif
