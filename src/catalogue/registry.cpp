// The registry of types that callers add at run time: the library's only mutable global state.
#include <atomic>
#include <cstring>

#include "catalogue/registry.h"
#include "tarvok.h"

using tarvok::kCatalogueSize;
using tarvok::kRegistrySlots;

RegisteredType tarvok_reg[kRegistrySlots];

namespace {
// A chain of registered generations refines one result at most this many times.
constexpr int kMaxRegisteredPasses = 8;

// One more than the highest slot in use: the walks stop there instead of visiting all 256
// slots (280 bytes apart) on every sniff. Changed only by registration.
int32_t g_slots_used = 0;
// Calls that read the registry from several threads; while any runs, registration is refused.
std::atomic<int32_t> g_readers{0};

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
  if (g_readers.load() > 0) return tarvok::kNoType;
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
    if (i >= g_slots_used) g_slots_used = i + 1;
    return kCatalogueSize + i;
  }
  return tarvok::kNoType;
}

extern "C" int tarvok_reg_remove(TypeId id) {
  int64_t slot = static_cast<int64_t>(id) - kCatalogueSize;
  if (slot < 0 || slot >= kRegistrySlots || !tarvok_reg[slot].in_use) return 0;
  if (g_readers.load() > 0) return -1;
  std::memset(&tarvok_reg[slot], 0, sizeof(RegisteredType));
  while (g_slots_used > 0 && !tarvok_reg[g_slots_used - 1].in_use) g_slots_used--;
  return 1;
}

extern "C" int tarvok_apply_registered(const uint8_t* data, uint64_t len, SniffResult* result) {
  for (int pass = 0; pass < kMaxRegisteredPasses; pass++) {
    int32_t hit = -1;
    for (int32_t i = 0; i < g_slots_used; i++) {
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
int32_t registry_slots_used() { return g_slots_used; }

void hold_registry() { g_readers.fetch_add(1); }
void release_registry() { g_readers.fetch_sub(1); }
bool registry_held() { return g_readers.load() > 0; }

RegisterAll register_all(const Registration* rows, int32_t n, TypeId* ids) {
  if (n < 0) return RegisterAll::kInvalid;
  if (registry_held()) return RegisterAll::kHeld;
  int32_t free_slots = 0;
  for (int32_t i = 0; i < kRegistrySlots; i++) free_slots += tarvok_reg[i].in_use ? 0 : 1;
  if (n > free_slots) return RegisterAll::kFull;
  // Every row is checked before any is added, so a refused batch leaves the registry as it was.
  for (int32_t r = 0; r < n; r++) {
    const Registration& row = rows[r];
    if (row.name == nullptr || std::strlen(row.name) >= kRegNameSize ||
        row.length > kRegPatternMax || (row.length > 0 && row.pattern == nullptr) ||
        row.parent_row >= r || tarvok_type_lookup(row.name) >= 0) {
      return RegisterAll::kInvalid;
    }
    for (int32_t q = 0; q < r; q++) {
      if (std::strcmp(rows[q].name, row.name) == 0) return RegisterAll::kInvalid;
    }
  }
  for (int32_t r = 0; r < n; r++) {
    const Registration& row = rows[r];
    const TypeId parent = row.parent_row >= 0 ? ids[row.parent_row] : row.parent;
    ids[r] = tarvok_reg_add(row.name, parent, row.has_pattern, row.offset, row.pattern, row.mask,
                            row.length);
  }
  return RegisterAll::kDone;
}

bool registered_pending(uint64_t have, uint64_t limit, TypeId parent) {
  for (int32_t i = 0; i < g_slots_used; i++) {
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
