// The web-platform-tests cases for sniffing a resource of unknown type, in the standard browsing
// context with no supplied type.
#include <map>
#include <set>

#include "test_support.h"

namespace {
struct WptCase {
  std::string description, expected, payload;
};

// Reads the string value of `key` from the JSON object text that starts at `from`.
std::string string_field(const std::string& text, size_t from, size_t to, const std::string& key) {
  size_t k = text.find("\"" + key + "\"", from);
  if (k == std::string::npos || k >= to) return "";
  size_t open = text.find('"', text.find(':', k) + 1);
  size_t close = text.find('"', open + 1);
  return text.substr(open + 1, close - open - 1);
}

std::vector<WptCase> load_cases(const std::string& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<WptCase> cases;
  for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    size_t close = text.find('}', open);
    cases.push_back({string_field(text, open, close, "description"),
                     string_field(text, open, close, "expected_mime_type"),
                     string_field(text, open, close, "payload")});
  }
  return cases;
}

test::Bytes hex(const std::string& s) {
  test::Bytes out;
  std::stringstream ss(s);
  std::string byte;
  while (ss >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}
}  // namespace

TEST(WebPlatformTests, UnknownTypeSniffing) {
  std::string path = test::shared_dir() + "/wpt/mimesniff/mime-type-sniffing/resources/unknown-mime-types.json";
  if (!test::file_exists(path)) {
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << "web-platform-tests data missing under CI";
    GTEST_SKIP() << "web-platform-tests data not found";
  }
  // The standard's names for types the catalogue names otherwise.
  const std::map<std::string, std::string> catalogue_name = {
      {"image/x-icon", "image/vnd.microsoft.icon"}, {"video/avi", "video/x-msvideo"},
      {"audio/wave", "audio/wav"}, {"application/x-gzip", "application/gzip"},
      {"application/x-rar-compressed", "application/vnd.rar"}};
  // Known departures: the WebM check wants one byte after the DocType value, and these payloads
  // end exactly with "webm".
  const std::set<std::string> departures = {"WebM with default header values",
                                            "WebM with explicit header values"};
  std::vector<WptCase> cases = load_cases(path);
  ASSERT_EQ(cases.size(), 79u);
  int passed = 0, departed = 0;
  for (const WptCase& c : cases) {
    std::string expected = c.expected;
    auto mapped = catalogue_name.find(expected);
    if (mapped != catalogue_name.end()) expected = mapped->second;
    std::string got = test::type_name(test::sniff(hex(c.payload), 1).type);
    if (departures.count(c.description)) {
      EXPECT_NE(got, expected) << c.description << " now passes: drop it from the departures";
      departed++;
      continue;
    }
    EXPECT_EQ(got, expected) << c.description;
    passed += got == expected;
  }
  EXPECT_EQ(departed, 2);
  std::cout << "[ wpt ] unknown-type sniffing: " << passed << " passed, " << departed
            << " known departures, of " << cases.size() << "\n";
}
