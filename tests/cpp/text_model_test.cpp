// The language model of the extra text rules: what its features call UTF-8, text in a legacy
// encoding left unnamed, and the texts it must leave as text/plain.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "extra/text/features.h"
#include "tarvok.h"

namespace {
std::vector<uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(TARVOK_SOURCE_DIR) + "/tests/fixtures/extra/text/" + name,
                   std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string sniff_type(const std::vector<uint8_t>& bytes) {
  SniffOptions o{};
  o.supplied_id = -1;
  o.extra = 1;
  SniffResult r{};
  tarvok_sniff(bytes.data(), bytes.size(), &o, &r);
  const char* n = tarvok_type_name(r.type);
  return n ? n : "(none)";
}

bool reports_not_utf8(const std::vector<uint8_t>& b) {
  bool seen = false;
  tarvok::visit_text_features(b.data(), b.size(), [&](uint32_t h) {
    if (h == tarvok::features::kNotUtf8) seen = true;
    return true;
  });
  return seen;
}
}  // namespace

TEST(TextModel, Utf8SequencesAsTheFeaturesSeeThem) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool utf8;
  };
  const Case cases[] = {
      {{'a', 0xC3, 0xA9, '\n'}, true},               // é
      {{'a', 0xE2, 0x82, 0xAC, '\n'}, true},         // €
      {{'a', 0xF0, 0x9F, 0x98, 0x80, '\n'}, true},   // a four-byte character
      {{'a', 0xE2, 0x82}, true},                      // cut by the end of the head
      {{'a', 0xE9, ' ', 'b', '\n'}, false},           // Latin-1 é
      {{0x82, 0xA0, 0x82, 0xA2, '\n'}, false},        // Shift_JIS
      {{'a', 0xC0, 0xAF, '\n'}, false},               // overlong
      {{'a', 0xED, 0xA0, 0x80, '\n'}, false},         // a surrogate
      {{'a', 0xF4, 0x90, 0x80, 0x80, '\n'}, false},   // beyond U+10FFFF
      {{'a', 0xE2, 0x82, '\n', 'b', '\n'}, false},    // cut by the end of its line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reports_not_utf8(c.bytes), !c.utf8) << std::string(c.bytes.begin(), c.bytes.end());
  }
}

// A program in a legacy encoding stays text/plain, unless a "#!" line vouches for it; the same
// bytes in UTF-8 are named.
TEST(TextModel, LegacyEncodingIsNamedOnlyBehindAScriptLine) {
  const std::vector<uint8_t> program = fixture("test_exceptions.py");
  ASSERT_FALSE(program.empty());
  ASSERT_EQ(sniff_type(program), "text/x-python");
  auto with_comment = [&](const std::vector<uint8_t>& comment, const char* first_line) {
    std::vector<uint8_t> b(first_line, first_line + std::strlen(first_line));
    b.insert(b.end(), comment.begin(), comment.end());
    b.insert(b.end(), program.begin(), program.end());
    return b;
  };
  const std::vector<uint8_t> latin1 = {'#', ' ', 'J', 'o', 's', 0xE9, '\n'};
  const std::vector<uint8_t> utf8 = {'#', ' ', 'J', 'o', 's', 0xC3, 0xA9, '\n'};
  EXPECT_EQ(sniff_type(with_comment(utf8, "")), "text/x-python");
  EXPECT_EQ(sniff_type(with_comment(latin1, "")), "text/plain");
  EXPECT_EQ(sniff_type(with_comment(latin1, "#!/opt/site/bin/run\n")), "text/x-python");
}

// Program and configuration text in languages without a name of their own, and font metrics:
// real files the model must not give a language's name.
TEST(TextModel, LanguagesWithoutANameStayPlainText) {
  const char* const files[] = {"other-cmake-indent.vim", "other-R.desktop", "other-freeeuro.afm",
                               "JavaAtomicBooleanLibrary.java"};  // Java, no PHP
  for (const char* name : files) {
    const std::vector<uint8_t> b = fixture(name);
    ASSERT_FALSE(b.empty()) << name;
    EXPECT_EQ(sniff_type(b), "text/plain") << name;
  }
}

// Rust, OCaml and CMake have names of their own, which the model and the languages' line marks
// must agree on: marks of another language leave the text plain.
TEST(TextModel, RustOcamlAndCmakeByName) {
  const struct {
    const char* file;
    const char* type;
  } named[] = {
      {"build.rs", "text/rust"},
      {"example.ml", "text/x-ocaml"},
      {"jsoncppConfig.cmake", "text/x-cmake"},
      {"CheckAtomic.cmake", "text/x-cmake"},
  };
  for (const auto& c : named) {
    const std::vector<uint8_t> b = fixture(c.file);
    ASSERT_FALSE(b.empty()) << c.file;
    EXPECT_EQ(sniff_type(b), c.type) << c.file;
  }
  // The Rust file behind Cython's marks: the two disagree.
  std::vector<uint8_t> mixed = fixture("build.rs");
  const std::string cython = "cimport numpy\ncdef int n = 0\n";
  mixed.insert(mixed.begin(), cython.begin(), cython.end());
  EXPECT_EQ(sniff_type(mixed), "text/plain");
}
