// File name suffixes from the text of a name.
#include <gtest/gtest.h>

#include <string>

#include "strings/suffixes.h"

namespace {

const char* kNone = "<none>";

std::string suffix(const std::string& name, const tarvok::SuffixSpan& span) {
  if (!span.found) return kNone;
  EXPECT_LE(span.length, tarvok::kMaxSuffixBytes);
  EXPECT_LE(span.offset + span.length, name.size());
  std::string out(span.length, '\0');
  tarvok::copy_suffix_lower(reinterpret_cast<const uint8_t*>(name.data()), span,
                            reinterpret_cast<uint8_t*>(&out[0]));
  return out;
}

TEST(Suffixes, LastAndDoubleSuffixOfTheBaseName) {
  const std::string s63(63, 'x'), s64(64, 'x');
  struct Case {
    std::string name, last, double_suffix;
  } cases[] = {
      {"archive.tar.gz", "gz", "tar.gz"},
      {"/home/user/Photo.JPG", "jpg", kNone},
      {"C:\\dir.d\\file", kNone, kNone},
      {"dir.d/file", kNone, kNone},
      {"a/b\\c.d/e.f", "f", kNone},
      {".bashrc", kNone, kNone},
      {".config.json", "json", kNone},
      {"..a.b.c", "c", "b.c"},
      {"x/.hidden.tar.gz", "gz", "tar.gz"},
      {"name.", "", kNone},
      {"a.b.", "", "b."},
      {"a..", "", "."},
      {"dir/", kNone, kNone},
      {"...", kNone, kNone},
      {"", kNone, kNone},
      {"plain", kNone, kNone},
      {"x.tar.GZ", "gz", "tar.gz"},
      {"x.\xC3\x89Z", "\xC3\x89z", kNone},  // only A to Z are lowered
      {"a." + s63, s63, kNone},
      {"a." + s64, kNone, kNone},
      {"a.b." + s63, s63, kNone},               // the double suffix is 65 bytes
      {"a.b" + std::string(59, 'y') + "." + "zz", "zz", "b" + std::string(59, 'y') + ".zz"},
      {"a.bb" + std::string(59, 'y') + "." + "zz", "zz", kNone},
  };
  for (const Case& c : cases) {
    const tarvok::NameSuffixes found =
        tarvok::find_suffixes(reinterpret_cast<const uint8_t*>(c.name.data()), c.name.size());
    EXPECT_EQ(suffix(c.name, found.last), c.last) << c.name;
    EXPECT_EQ(suffix(c.name, found.double_suffix), c.double_suffix) << c.name;
  }
}

}  // namespace
