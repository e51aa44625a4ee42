#include <cstring>

#include "catalogue/type_ids.h"
#include "test_support.h"

namespace types = tarvok::types;

TEST(Catalogue, NamesAreStrictlyAscendingAndLookupFindsEach) {
  for (int32_t i = 1; i < tarvok::kCatalogueSize; i++) {
    ASSERT_LT(std::strcmp(tarvok_type_names[i - 1], tarvok_type_names[i]), 0) << i;
  }
  for (int32_t i = 0; i < tarvok::kCatalogueSize; i++) {
    ASSERT_EQ(tarvok_type_lookup(tarvok_type_names[i]), i);
  }
  EXPECT_STREQ(tarvok_type_name(0), "application/1d-interleaved-parityfec");
  EXPECT_STREQ(tarvok_type_name(2631), "x-conference/x-cooltalk");
}

TEST(Catalogue, LookupIsExact) {
  EXPECT_EQ(tarvok_type_parent(tarvok_type_lookup("application/octet-stream")), -1);
  EXPECT_EQ(tarvok_type_lookup("text/xml"), -1);
  EXPECT_EQ(tarvok_type_lookup("Text/HTML"), -1);
  EXPECT_EQ(tarvok_type_lookup(""), -1);
  EXPECT_EQ(tarvok_type_name(-1), nullptr);
  EXPECT_EQ(tarvok_type_name(2632), nullptr);
  EXPECT_EQ(tarvok_type_name(2888), nullptr);
}

TEST(Catalogue, EveryChainReachesTheRootWithinFourSteps) {
  for (int32_t i = 0; i < tarvok::kCatalogueSize; i++) {
    int32_t id = i;
    int steps = 0;
    while (tarvok_type_parent(id) >= 0 && steps < 10) {
      id = tarvok_type_parent(id);
      steps++;
    }
    ASSERT_EQ(id, types::application_octet_stream) << tarvok_type_names[i];
    ASSERT_LE(steps, 4) << tarvok_type_names[i];
  }
}

TEST(Catalogue, KindOf) {
  struct Case {
    const char* a;
    const char* b;
    int expect;
  } cases[] = {
      {"image/svg+xml", "application/xml", 1},
      {"image/svg+xml", "text/plain", 1},
      {"application/json", "text/plain", 1},
      {"application/vnd.android.package-archive", "application/java-archive", 1},
      {"application/vnd.android.package-archive", "application/zip", 1},
      {"audio/opus", "audio/ogg", 1},
      {"audio/opus", "application/ogg", 1},
      {"video/webm", "video/x-matroska", 1},
      {"application/asyncapi+yaml", "text/plain", 0},
      {"application/ace+cbor", "text/plain", 0},
      {"application/zip", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", 0},
      {"application/vnd.ms-word.template.macroenabled.12", "application/zip", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tarvok_type_is(tarvok_type_lookup(c.a), tarvok_type_lookup(c.b)), c.expect)
        << c.a << " / " << c.b;
  }
  EXPECT_EQ(tarvok_type_is(5000, 5000), 1);
  EXPECT_EQ(tarvok_type_is(-2, -2), 0);
  EXPECT_EQ(tarvok_type_is(-1, types::application_octet_stream), 0);
}
