/*
 * Checks the type catalogue as a whole: the order of its name table, lookup in both directions,
 * the parent links and the kind-of relation built over them. An id is an index into the parallel
 * name and parent tables, so most tests walk from 0 up to the catalogue size and compare what the
 * tables hold with what the functions return. The expected counts are exact, so adding, removing
 * or re-parenting an entry can mean updating them here.
 */
#include <cstring>

#include "catalogue/type_ids.h"
#include "test_support.h"

namespace types = tarvok::types;

TEST(Catalogue, NamesAreStrictlyAscendingAndLookupFindsEach) {
  // Strict byte order also rules out duplicates, since two equal names would compare as 0. The
  // loop starts at 1 because each entry is compared with the one before it.
  for (int32_t i = 1; i < tarvok::kCatalogueSize; i++) {
    ASSERT_LT(std::strcmp(tarvok_type_names[i - 1], tarvok_type_names[i]), 0) << i;
  }
  for (int32_t i = 0; i < tarvok::kCatalogueSize; i++) {
    ASSERT_EQ(tarvok_type_lookup(tarvok_type_names[i]), i);
  }
  EXPECT_STREQ(tarvok_type_name(0), "application/1d-interleaved-parityfec");
  EXPECT_STREQ(tarvok_type_name(tarvok::kCatalogueSize - 1), "x-conference/x-cooltalk");
}

TEST(Catalogue, LookupIsExact) {
  // The root is found but has no parent, so this -1 comes from the parent call, whereas the -1
  // results below mean the name was not found.
  EXPECT_EQ(tarvok_type_parent(tarvok_type_lookup("application/octet-stream")), -1);
  EXPECT_EQ(tarvok_type_lookup("text/xml"), -1);
  EXPECT_EQ(tarvok_type_lookup("Text/HTML"), -1);
  EXPECT_EQ(tarvok_type_lookup(""), -1);
  EXPECT_EQ(tarvok_type_name(-1), nullptr);
  EXPECT_EQ(tarvok_type_name(tarvok::kCatalogueSize), nullptr);
  EXPECT_EQ(tarvok_type_name(tarvok::kTypeIdLimit), nullptr);
}

TEST(Catalogue, EveryChainReachesTheRootWithinFourSteps) {
  for (int32_t i = 0; i < tarvok::kCatalogueSize; i++) {
    int32_t id = i;
    int steps = 0;
    // The cap of 10 ends the walk if parent links form a cycle; the assertions below then fail
    // instead of the test hanging.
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
  // An id above the limit has no catalogue entry yet still counts as its own kind, while a
  // negative id matches nothing, not even itself.
  EXPECT_EQ(tarvok_type_is(tarvok::kTypeIdLimit + 1, tarvok::kTypeIdLimit + 1), 1);
  EXPECT_EQ(tarvok_type_is(-2, -2), 0);
  EXPECT_EQ(tarvok_type_is(-1, types::application_octet_stream), 0);
}

TEST(Catalogue, CountsPerTopLevelTypeAndParentRules) {
  struct TopLevel {
    const char* prefix;
    int expect;
  } tops[] = {{"application/", 1994}, {"audio/", 182}, {"text/", 124},      {"video/", 113},
              {"image/", 106},       {"model/", 47},  {"message/", 27},    {"multipart/", 17},
              {"chemical/", 7},      {"font/", 6},    {"inode/", 5},       {"haptics/", 3},
              {"x-conference/", 1}};
  int total = 0;
  for (const TopLevel& t : tops) {
    int n = 0;
    for (int32_t i = 0; i < tarvok::kCatalogueSize; i++) {
      n += std::strncmp(tarvok_type_names[i], t.prefix, std::strlen(t.prefix)) == 0;
    }
    EXPECT_EQ(n, t.expect) << t.prefix;
    total += n;
  }
  // The prefixes must cover the whole catalogue: a name under a new top-level type leaves each
  // count above intact but makes this sum, 2632, fall short.
  EXPECT_EQ(total, tarvok::kCatalogueSize);

  struct Suffix {
    const char* suffix;
    TypeId parent;
    int expect;
  } suffixes[] = {{"+xml", types::application_xml, 474},
                  {"+json", types::application_json, 183},
                  {"+zip", types::application_zip, 43},
                  {"+gzip", types::application_gzip, 4}};
  for (const Suffix& s : suffixes) {
    int n = 0;
    for (int32_t i = 0; i < tarvok::kCatalogueSize; i++) {
      const char* name = tarvok_type_names[i];
      size_t len = std::strlen(name), sl = std::strlen(s.suffix);
      // The length test keeps the pointer inside the name. For "image/svg+xml", 13 - 4 = 9, so the
      // comparison starts at "+xml". An entry with the suffix but a different parent is not
      // counted.
      n += len > sl && std::strcmp(name + len - sl, s.suffix) == 0 && tarvok_type_parents[i] == s.parent;
    }
    EXPECT_EQ(n, s.expect) << s.suffix;
  }
}

TEST(Catalogue, ParentExceptions) {
  std::ifstream in(std::string(TARVOK_SOURCE_DIR) + "/tools/parent-exceptions.tsv");
  std::string line;
  // The first line is read and dropped, so it is not counted as a row.
  std::getline(in, line);
  int rows = 0;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    std::string entry = line.substr(0, tab), parent = line.substr(tab + 1);
    EXPECT_EQ(tarvok_type_parent(tarvok_type_lookup(entry.c_str())),
              tarvok_type_lookup(parent.c_str()))
        << entry;
    rows++;
  }
  // Also catches a file that failed to open: the loop would then run zero times and check nothing,
  // leaving rows at 0.
  EXPECT_EQ(rows, 63);
  EXPECT_EQ(tarvok_type_parent(types::application_vnd_ms_word_template_macroenabled_12),
            types::application_vnd_openxmlformats_officedocument_wordprocessingml_template);
}
