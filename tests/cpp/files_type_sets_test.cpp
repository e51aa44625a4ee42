/*
 * Checks lookups in sorted sets of type ids and in lists of such sets, along with the counter that
 * the list search advances. A set is built from a pointer into a vector and a count, so the vector
 * must stay alive while the set is used. The counter is shared and not reset here, so the checks
 * compare it with a value saved beforehand.
 */
#include <cstdint>
#include <vector>

#include "files/files.h"
#include "test_support.h"

namespace {
tarvok::TypeSet set_of(const std::vector<int32_t>& ids) {
  return {ids.empty() ? nullptr : ids.data(), ids.size()};
}
}  // namespace

TEST(FilesTypeSets, BinarySearchFindsEveryMemberAndNothingElse) {
  const std::vector<int32_t> ids = {3, 8, 250, 346, 2300, tarvok::kCatalogueSize - 1};
  tarvok::TypeSet set = set_of(ids);
  for (int32_t id : ids) EXPECT_EQ(tarvok::set_contains(&set, id), 1) << id;
  for (int32_t id : {-2, -1, 0, 4, 347, tarvok::kCatalogueSize, 9999}) EXPECT_EQ(tarvok::set_contains(&set, id), 0) << id;
  const std::vector<int32_t> one = {5};
  tarvok::TypeSet single = set_of(one);
  EXPECT_EQ(tarvok::set_contains(&single, 5), 1);
  EXPECT_EQ(tarvok::set_contains(&single, 4), 0);
  tarvok::TypeSet empty = set_of({});
  EXPECT_EQ(tarvok::set_contains(&empty, 0), 0);
}

TEST(FilesTypeSets, PrefilterCountsEverySetItLooksAt) {
  const std::vector<int32_t> a = {1, 2}, b = {10}, c = {20, 30};
  const tarvok::TypeSet sets[] = {set_of(a), set_of(b), set_of(c)};
  tarvok::TypeSetList list = {sets, 3};
  double before = tarvok::work_counters.prefilter_lookups;
  EXPECT_EQ(tarvok::any_set_contains(&list, 30), 1);
  EXPECT_EQ(tarvok::work_counters.prefilter_lookups - before, 3);
  // The id 2 is in the first set, so the search stops after one lookup: 3 becomes 4. The miss on
  // 11 visits all three sets: 7.
  EXPECT_EQ(tarvok::any_set_contains(&list, 2), 1);
  EXPECT_EQ(tarvok::work_counters.prefilter_lookups - before, 4);
  EXPECT_EQ(tarvok::any_set_contains(&list, 11), 0);
  EXPECT_EQ(tarvok::work_counters.prefilter_lookups - before, 7);
  EXPECT_EQ(tarvok::set_list_holds(&list, 10), 1);
  EXPECT_EQ(tarvok::work_counters.prefilter_lookups - before, 7);  // the accepted test counts nothing
  tarvok::TypeSetList none = {nullptr, 0};
  EXPECT_EQ(tarvok::any_set_contains(&none, 1), 0);
  EXPECT_EQ(tarvok::set_list_holds(&none, 1), 0);
}
