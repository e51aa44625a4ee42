// Membership in the caller's type sets, and the two counters of the declared-type check.
#include "files/files.h"

namespace tarvok {
WorkCounters work_counters = {0, 0};

// Binary search: the ids must be in ascending order, or a present id can be missed.
int32_t set_contains(const TypeSet* set, TypeId id) {
  // An empty set would make count - 1 wrap around to a huge upper bound.
  if (set->count == 0) return 0;
  uint64_t lo = 0;
  uint64_t hi = set->count - 1;
  while (lo <= hi) {
    uint64_t mid = lo + (hi - lo) / 2;
    if (set->ids[mid] == id) return 1;
    if (set->ids[mid] < id) {
      lo = mid + 1;
    } else {
      // hi is unsigned and would wrap below 0: seeking 3 in {5, 9} gives mid 0 and ends here.
      if (mid == 0) return 0;
      hi = mid - 1;
    }
  }
  return 0;
}

int32_t any_set_contains(void* set_list, TypeId id) {
  const TypeSetList* list = static_cast<const TypeSetList*>(set_list);
  for (uint64_t i = 0; i < list->count; i++) {
    // Counts sets searched, not calls: a hit in the second of three sets adds 2.
    work_counters.prefilter_lookups.fetch_add(1, std::memory_order_relaxed);
    if (set_contains(&list->sets[i], id)) return 1;
  }
  return 0;
}

// Answers as any_set_contains does, but leaves prefilter_lookups unchanged.
int32_t set_list_holds(const TypeSetList* list, TypeId id) {
  for (uint64_t i = 0; i < list->count; i++) {
    if (set_contains(&list->sets[i], id)) return 1;
  }
  return 0;
}
}  // namespace tarvok
