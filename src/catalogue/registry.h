// Internal registry helpers used by the stream decision.
#ifndef TARVOK_CATALOGUE_REGISTRY_H
#define TARVOK_CATALOGUE_REGISTRY_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// Whether a registered signature under `parent` ends beyond `have` bytes but within `limit`.
bool registered_pending(uint64_t have, uint64_t limit, TypeId parent);
}  // namespace tarvok
#endif
