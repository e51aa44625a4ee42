// Internal registry helpers: the walk bound, the hold of multi-threaded readers, and the reach
// of the registry for the stream decision.
#ifndef TARVOK_CATALOGUE_REGISTRY_H
#define TARVOK_CATALOGUE_REGISTRY_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// One more than the highest registry slot in use; no slot at or above it is in use.
int32_t registry_slots_used();

// While held (by a call that sniffs on several threads), tarvok_reg_add refuses (-1) and
// tarvok_reg_remove does nothing, so that the registry stays as the threads read it.
void hold_registry();
void release_registry();

// Whether a registered signature under `parent` ends beyond `have` bytes but within `limit`.
bool registered_pending(uint64_t have, uint64_t limit, TypeId parent);
// Whether a registered signature could still refine the signature answer, the final answer or
// a registered generation between them once bytes beyond `have` arrive.
bool registered_may_refine(uint64_t have, uint64_t limit, TypeId signature_type, TypeId answer);
}  // namespace tarvok
#endif
