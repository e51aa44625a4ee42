// Internal registry helpers: the walk bound, the hold of multi-threaded readers, and the reach
// of the registry for the stream decision.
#ifndef TARVOK_CATALOGUE_REGISTRY_H
#define TARVOK_CATALOGUE_REGISTRY_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// One more than the highest registry slot in use; no slot at or above it is in use.
int32_t registry_slots_used();

// While held (by a call that reads the registry), tarvok_reg_add refuses (-1) and
// tarvok_reg_remove refuses (-1), so that the registry stays as the call reads it.
void hold_registry();
void release_registry();
bool registry_held();

// One row of a registration made in one step: `parent_row`, when not -1, names an earlier row
// of the same batch as the parent (its new id replaces `parent`).
struct Registration {
  const char* name;
  TypeId parent;
  int32_t parent_row;
  int32_t has_pattern;
  uint32_t offset;
  const uint8_t* pattern;
  const uint8_t* mask;
  uint32_t length;
};

enum class RegisterAll { kDone, kHeld, kFull, kInvalid };

// Registers all `n` rows or none: refused while held, when fewer slots are free, or when a row
// is malformed, names a taken name or repeats an earlier row's name. `ids` receives the new ids.
RegisterAll register_all(const Registration* rows, int32_t n, TypeId* ids);

// Whether a registered signature under `parent` ends beyond `have` bytes but within `limit`.
bool registered_pending(uint64_t have, uint64_t limit, TypeId parent);
// Whether a registered signature could still refine the signature answer, the final answer or
// a registered generation between them once bytes beyond `have` arrive.
bool registered_may_refine(uint64_t have, uint64_t limit, TypeId signature_type, TypeId answer);
}  // namespace tarvok
#endif
