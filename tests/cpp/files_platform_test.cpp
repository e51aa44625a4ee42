/*
 * Checks the helpers that prepare a path and a limit before a file is read: cutting trailing
 * separators, querying kind and size, and turning a limit held as a double into a byte count.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "file_fixtures.h"
#include "files/files.h"
#include "files/platform.h"

TEST(FilesPlatform, TrailingSeparatorsAreCutButNotFromRootsOrBelowOneCharacter) {
  struct Case {
    const char* path;
    // Characters left after the cut. A separator right after a drive colon stays, so the four
    // characters of "C:\\\\" keep 3.
    size_t keep;
  } cases[] = {
      {"", 0},         {"/", 1},           {"//", 1},       {"///", 1},
      {"dir/", 3},     {"dir\\/\\", 3},    {"C:\\", 3},     {"C:\\\\", 3},
      {"C:/", 3},      {"C:", 2},          {"a:b/", 3},     {"ab", 2},
      {"/usr/lib/", 8}, {"\\\\", 1},        {"x/", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tarvok::kept_path_length(c.path, std::strlen(c.path)), c.keep) << c.path;
  }
  // Nine characters once the escapes are resolved; both closing backslashes go, which leaves 7.
  const wchar_t* wide = L"D:\\data\\\\";
  EXPECT_EQ(tarvok::kept_path_length(wide, std::wcslen(wide)), 7u);
}

TEST(FilesPlatform, StatusQueryTellsKindAndSize) {
  filetest::TempDir dir;
  ASSERT_TRUE(filetest::write_file(dir.file("f.bin"), test::Bytes(1234, 7)));
  tarvok::PathStatus status;
  ASSERT_EQ(tarvok::stat_path(dir.file("f.bin").c_str(), &status), 0);
  EXPECT_EQ(status.kind, tarvok::kFileRegular);
  EXPECT_EQ(status.size, 1234);
  for (const std::string& name : {dir.path, dir.path + "/", dir.path + "///"}) {
    ASSERT_EQ(tarvok::stat_path(name.c_str(), &status), 0) << name;
    EXPECT_EQ(status.kind, tarvok::kFileDirectory) << name;
  }
  EXPECT_NE(tarvok::stat_path(dir.file("missing").c_str(), &status), 0);
}

TEST(FilesPlatform, ByteLimitFromDouble) {
  EXPECT_EQ(tarvok::byte_limit(0), 0u);
  EXPECT_EQ(tarvok::byte_limit(-5), 0u);
  // NaN has no integer value and converting it is undefined in C++, so it must come out as 0
  // explicitly.
  EXPECT_EQ(tarvok::byte_limit(std::nan("")), 0u);
  EXPECT_EQ(tarvok::byte_limit(4096), 4096u);
  EXPECT_EQ(tarvok::byte_limit(9223372036854775808.0), 9223372036854775808u);  // 2^63, exactly
  // Values beyond 64 bits saturate, since converting them directly would be undefined too.
  EXPECT_EQ(tarvok::byte_limit(1e30), UINT64_MAX);
  EXPECT_EQ(tarvok::byte_limit(INFINITY), UINT64_MAX);
}
