#include "extra/extra.h"

namespace tarvok {
TypeId extra_text_type(const uint8_t*, uint64_t, TypeId, int32_t*) { return kNoType; }
}  // namespace tarvok
