// The web-platform-tests cases for parsing and serialising media types, run through the parser and
// the serialiser: every input must serialise as expected, or fail where the expected output is null.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "json_reader.h"
#include "media_type_support.h"
#include "test_support.h"

namespace {

// The data: $TARVOK_SHARED/wpt, else ../shared/wpt beside the project.
std::string wpt_resources() {
  const std::string tail = "/mimesniff/mime-types/resources/";
  const char* env = std::getenv("TARVOK_SHARED");
  std::vector<std::string> roots;
  if (env && *env) roots.push_back(std::string(env) + "/wpt");
  roots.push_back(std::string(TARVOK_SOURCE_DIR) + "/../shared/wpt");
  for (const std::string& root : roots) {
    if (test::file_exists(root + tail + "mime-types.json")) return root + tail;
  }
  return "";
}

// Entries whose expected answer the parser deliberately does not give, by input, with the reason.
// None so far: no entry starts with a byte order mark, the one place where decoding departs.
const std::map<std::string, std::string> kDepartures = {};

void run_wpt_file(const std::string& file) {
  const std::string dir = wpt_resources();
  if (dir.empty()) {
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << "web-platform-tests data missing under CI";
    GTEST_SKIP() << "web-platform-tests data not found";
  }
  const test::Bytes raw = test::read_file(dir + file);
  bool ok = false;
  const test::Json doc = test::parse_json(std::string(raw.begin(), raw.end()), &ok);
  ASSERT_TRUE(ok) << file << " did not read as JSON";
  ASSERT_EQ(doc.kind, test::Json::kArray);

  int cases = 0, passed = 0, departed = 0;
  for (const test::Json& entry : doc.items) {
    if (entry.kind != test::Json::kObject) continue;  // comments and headings
    const test::Json* input = entry.member("input");
    const test::Json* output = entry.member("output");
    ASSERT_TRUE(input && input->kind == test::Json::kString && output);
    cases++;
    const test::ParsedType parsed = test::parse_type(input->text);
    const bool expect_failure = output->kind == test::Json::kNull;
    const std::string got = parsed.ok ? test::serialize_type(parsed) : "<failure>";
    const std::string want = expect_failure ? "<failure>" : output->text;
    if (kDepartures.count(input->text)) {
      departed++;
      EXPECT_NE(got, want) << "listed as a departure but passes: " << input->text;
      continue;
    }
    EXPECT_EQ(got, want) << "input " << testing::PrintToString(input->text);
    if (got == want) passed++;
  }
  EXPECT_GT(cases, 0) << file << " holds no cases";
  std::printf("wpt %s: %d of %d cases passed, %d listed departures\n", file.c_str(), passed, cases,
              departed);
}

TEST(MediaTypeWpt, MimeTypes) { run_wpt_file("mime-types.json"); }

TEST(MediaTypeWpt, GeneratedMimeTypes) { run_wpt_file("generated-mime-types.json"); }

}  // namespace
