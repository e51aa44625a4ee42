// The registry of types that callers add at run time: the library's only mutable global state.
#include <cstring>

#include "tarvok.h"

using tarvok::kCatalogueSize;
using tarvok::kRegistrySlots;

RegisteredType tarvok_reg[kRegistrySlots];

namespace {
// A chain of registered generations refines one result at most this many times.
constexpr int kMaxRegisteredPasses = 8;

bool slot_matches(const RegisteredType& slot, TypeId current, const uint8_t* data, uint64_t len) {
  // A type whose parent was not found (-1) refines nothing, not even a result without a type.
  if (!slot.in_use || !slot.has_pattern || slot.parent < 0 || slot.parent != current) return false;
  // Positions are 64-bit: an offset near 2^32 plus a pattern index must not wrap to the start.
  const uint64_t offset = slot.offset;
  if (offset > len || len - offset < slot.length) return false;
  const uint8_t* at = data + offset;
  for (uint64_t k = 0; k < slot.length; k++) {
    if ((at[k] & slot.mask[k]) != slot.pattern[k]) return false;
  }
  return true;
}
}  // namespace

extern "C" TypeId tarvok_reg_add(const char* name, TypeId parent, int32_t has_pattern,
                                 uint32_t offset, const uint8_t* pattern, const uint8_t* mask,
                                 uint32_t length) {
  if (name == nullptr || std::strlen(name) >= kRegNameSize || length > kRegPatternMax) {
    return tarvok::kNoType;
  }
  if (length > 0 && pattern == nullptr) return tarvok::kNoType;
  for (int32_t i = 0; i < kRegistrySlots; i++) {
    RegisteredType& slot = tarvok_reg[i];
    if (slot.in_use) continue;
    std::memset(&slot, 0, sizeof slot);
    std::memcpy(slot.name, name, std::strlen(name) + 1);
    slot.length = static_cast<uint8_t>(length);
    slot.parent = parent;
    slot.has_pattern = has_pattern ? 1 : 0;
    slot.offset = offset;
    for (uint32_t k = 0; k < length; k++) {
      slot.mask[k] = mask ? mask[k] : 0xFF;
      slot.pattern[k] = pattern[k] & slot.mask[k];
    }
    slot.in_use = 1;
    return kCatalogueSize + i;
  }
  return tarvok::kNoType;
}

extern "C" void tarvok_reg_remove(TypeId id) {
  int64_t slot = static_cast<int64_t>(id) - kCatalogueSize;
  if (slot >= 0 && slot < kRegistrySlots) std::memset(&tarvok_reg[slot], 0, sizeof(RegisteredType));
}

extern "C" int tarvok_apply_registered(const uint8_t* data, uint64_t len, SniffResult* result) {
  for (int pass = 0; pass < kMaxRegisteredPasses; pass++) {
    int32_t hit = -1;
    for (int32_t i = 0; i < kRegistrySlots; i++) {
      if (slot_matches(tarvok_reg[i], result->type, data, len)) {
        hit = i;
        break;
      }
    }
    if (hit < 0) break;
    result->type = kCatalogueSize + hit;
    result->confidence = kConfidenceDefinite;
  }
  return 0;
}

namespace tarvok {
bool registered_pending(uint64_t have, uint64_t limit, TypeId parent) {
  for (int32_t i = 0; i < kRegistrySlots; i++) {
    const RegisteredType& slot = tarvok_reg[i];
    if (!slot.in_use || !slot.has_pattern || slot.parent != parent) continue;
    uint64_t end = static_cast<uint64_t>(slot.offset) + slot.length;
    if (end > have && end <= limit) return true;
  }
  return false;
}

bool registered_may_refine(uint64_t have, uint64_t limit, TypeId signature_type, TypeId answer) {
  if (registered_pending(have, limit, signature_type)) return true;
  // Every registered generation between them too: an earlier sibling slot would win over the one
  // that matched.
  TypeId p = answer;
  for (int step = 0; step <= kMaxRegisteredPasses && p >= 0; step++) {
    if (registered_pending(have, limit, p)) return true;
    if (p < kCatalogueSize) break;
    p = tarvok_type_parent(p);
  }
  return false;
}
}  // namespace tarvok
