// The reach of the registry, for the stream decision.
#ifndef TARVOK_CATALOGUE_REGISTRY_H
#define TARVOK_CATALOGUE_REGISTRY_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// Whether a registered signature under `parent` ends beyond `have` bytes but within `limit`.
bool registered_pending(uint64_t have, uint64_t limit, TypeId parent);
// Whether a registered signature could still refine the signature answer, the final answer or
// a registered generation between them once bytes beyond `have` arrive.
bool registered_may_refine(uint64_t have, uint64_t limit, TypeId signature_type, TypeId answer);
}  // namespace tarvok
#endif
