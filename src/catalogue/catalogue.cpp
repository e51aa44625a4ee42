// The built-in catalogue: lookup by name, name and parent by id, and the walk up the type tree.
#include <cstring>

#include "catalogue/registry.h"
#include "catalogue/type_ids.h"
#include "tarvok.h"

using tarvok::kCatalogueSize;
using tarvok::kExtraFirst;
using tarvok::kExtraTypeCount;
using tarvok::kTypeIdLimit;

#include "catalogue/catalogue_data.inc"
#include "catalogue/extra_types.inc"

namespace {

// Registered ids start at kCatalogueSize, so slot 3 has id kCatalogueSize + 3. A freed slot yields
// null, and its id can name a different type once the slot is reused.
const RegisteredType* slot_of(TypeId id) {
  if (id < kCatalogueSize || id >= kExtraFirst) return nullptr;
  const RegisteredType* slot = &tarvok_reg[id - kCatalogueSize];
  return slot->in_use ? slot : nullptr;
}

}  // namespace

// Searches built-in names, then extra names, then registered ones, so a registered duplicate of a
// built-in name is never returned. Both binary searches need their tables sorted in strcmp order.
extern "C" TypeId tarvok_type_lookup(const char* name) {
  if (name == nullptr) return tarvok::kNoType;
  int32_t lo = 0;
  int32_t hi = kCatalogueSize - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int cmp = std::strcmp(name, tarvok_type_names[mid]);  // strcmp compares as unsigned bytes
    if (cmp == 0) return mid;
    if (cmp > 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  lo = 0;
  hi = kExtraTypeCount - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int cmp = std::strcmp(name, tarvok_extra_type_names[mid]);
    if (cmp == 0) return kExtraFirst + mid;
    if (cmp > 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  // Slots fill in order of registration, not by name, hence the linear scan. Freed slots leave
  // gaps below the bound, and among equal names the lowest slot wins.
  const int32_t used = tarvok::registry_slots_used();
  for (int32_t i = 0; i < used; i++) {
    if (tarvok_reg[i].in_use && std::strcmp(name, tarvok_reg[i].name) == 0) {
      return kCatalogueSize + i;
    }
  }
  return tarvok::kNoType;
}

// For a registered type the pointer leads into the slot itself, so tarvok_reg_remove clears the
// text behind it.
extern "C" const char* tarvok_type_name(TypeId id) {
  if (id >= 0 && id < kCatalogueSize) return tarvok_type_names[id];
  if (id >= kExtraFirst && id < kTypeIdLimit) return tarvok_extra_type_names[id - kExtraFirst];
  const RegisteredType* slot = slot_of(id);
  return slot ? slot->name : nullptr;
}

// An id that names nothing gets kNoType, which ends the walk in tarvok_type_is.
extern "C" TypeId tarvok_type_parent(TypeId id) {
  if (id >= 0 && id < kCatalogueSize) return tarvok_type_parents[id];
  if (id >= kExtraFirst && id < kTypeIdLimit) return tarvok_extra_type_parents[id - kExtraFirst];
  const RegisteredType* slot = slot_of(id);
  return slot ? slot->parent : tarvok::kNoType;
}

extern "C" int tarvok_type_is(TypeId a, TypeId b) {
  if (a < 0) return 0;
  // Bounded: freed and reused registry slots can close a cycle of parents.
  for (int32_t step = 0; step < kTypeIdLimit; step++) {
    // Tested before stepping up, so a type counts as a kind of itself.
    if (a == b) return 1;
    a = tarvok_type_parent(a);
    if (a < 0) return 0;
  }
  return 0;
}
