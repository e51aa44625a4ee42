#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "catalogue/type_ids.h"
#include "engine/engine.h"
#include "test_support.h"

namespace types = tarvok::types;
using test::Bytes;

namespace {
// Writes a valid tar checksum (unsigned byte sum, field counted as spaces) into a 512-byte block.
void set_tar_checksum(Bytes& b) {
  uint32_t sum = 0;
  for (size_t i = 0; i < 512; i++) sum += (i >= 148 && i < 156) ? 0x20 : b[i];
  char field[9];
  std::snprintf(field, sizeof field, "%06o", sum);
  std::memcpy(&b[148], field, 7);  // six digits and a NUL
  b[155] = ' ';
}

// The smallest buffer a row accepts: its pattern at its offset, zeros elsewhere.
Bytes minimal_positive(const SignatureRow& row) {
  size_t size = row.offset + row.length;
  if (row.flags & kTarChecksum) size = size < 512 ? 512 : size;
  Bytes b(size, 0);
  for (size_t j = 0; j < row.length; j++) b[row.offset + j] = row.pattern[j];
  if (row.flags & kTarChecksum) set_tar_checksum(b);
  return b;
}
}  // namespace

// The compiled table is the data file: as many rows, in its order, each with its group, offset
// and type.
TEST(SignatureTable, MatchesItsDataFile) {
  std::ifstream in(std::string(TARVOK_SOURCE_DIR) + "/tools/signatures.tsv");
  ASSERT_TRUE(in.good());
  std::string line;
  std::getline(in, line);  // the column names
  int32_t rows = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
    ASSERT_GE(fields.size(), 6u) << line;
    ASSERT_LT(rows, tarvok_n_sigs) << "the data file has more rows than the table";
    const SignatureRow& row = tarvok_sigs[rows];
    EXPECT_EQ(row.group, std::stoi(fields[0])) << line;
    EXPECT_EQ(row.offset, std::stoul(fields[1])) << line;
    EXPECT_STREQ(tarvok_type_name(row.type), fields[5].c_str()) << line;
    rows++;
  }
  EXPECT_EQ(rows, tarvok_n_sigs);
}

TEST(SignatureTable, HasTheTabledShape) {
  for (int i = 0; i < tarvok_n_sigs; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    EXPECT_LT(row.disabled, 0) << i;
    EXPECT_GE(row.type, 0) << i;
    if (i > 0) {
      EXPECT_GE(row.group, tarvok_sigs[i - 1].group) << i;
    }
    for (size_t j = 0; row.mask && j < row.length; j++) {
      EXPECT_EQ(row.pattern[j] & row.mask[j], row.pattern[j]) << "row " << i << " byte " << j;
    }
  }
}

// Every row accepts its minimal positive and rejects a near miss: one compared bit flipped, or
// (for the checksum rows) a checksum one off.
TEST(SignatureTable, EveryRowMatchesItsPositiveAndNotANearMiss) {
  for (int i = 0; i < tarvok_n_sigs; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    Bytes pos = minimal_positive(row);
    EXPECT_EQ(tarvok_match_row(&row, pos.data(), pos.size()), 1) << "row " << i;
    Bytes short_by_one(pos.begin(), pos.end() - 1);
    EXPECT_EQ(tarvok_match_row(&row, short_by_one.data(), short_by_one.size()), 0) << "row " << i;

    Bytes neg = pos;
    bool flipped = false;
    size_t compared = (row.flags & kTagTerminated) ? row.length - 1u : row.length;
    for (size_t j = 0; j < compared && !flipped; j++) {
      uint8_t m = row.mask ? row.mask[j] : 0xFF;
      if (m == 0) continue;
      neg[row.offset + j] ^= static_cast<uint8_t>(m & -m);  // lowest compared bit
      flipped = true;
    }
    if (row.flags & kTarChecksum) {
      if (!flipped) neg[148 + 5] ^= 1;  // checksum digit off by one
      else set_tar_checksum(neg);       // keep the checksum right: only the pattern is wrong
      flipped = true;
    }
    ASSERT_TRUE(flipped) << "row " << i;
    EXPECT_EQ(tarvok_match_row(&row, neg.data(), neg.size()), 0) << "row " << i;
  }
}

TEST(SignatureTable, MatchingRules) {
  struct Case {
    const char* what;
    Bytes data;
    uint8_t group;
    TypeId expect;
  } cases[] = {
      {"html tag lower case", test::bytes("<html>"), 0, types::text_html},
      {"html tag upper case", test::bytes("<HTML "), 0, types::text_html},
      {"html tag not terminated", test::bytes("<htmlx"), 0, -1},
      {"leading whitespace skipped", test::bytes(" \t\n\r\f<!DOCTYPE HTML>"), 0, types::text_html},
      {"vertical tab is not whitespace", test::bytes("\v<!DOCTYPE HTML>"), 0, -1},
      {"xml declaration after whitespace", test::bytes("  <?xmlx"), 0, types::application_xml},
      {"pdf after a space", test::bytes(" %PDF-1.4"), 0, -1},
      {"comment opener", test::bytes("<!-->"), 0, types::text_html},
      {"comment opener not terminated", test::bytes("<!--x"), 0, -1},
      {"utf-8 bom needs a fourth byte", {0xEF, 0xBB, 0xBF}, 1, -1},
      {"utf-8 bom", {0xEF, 0xBB, 0xBF, 0x41}, 1, types::text_plain},
      {"webp whatever the size", test::lit("RIFF\x12\x34\x56\x78WEBPVP"), 2, types::image_webp},
      {"mach-o universal", {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 2}, 6, types::application_x_mach_binary},
      {"java class", {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 0x34}, 6, types::application_java_vm},
      {"debian package before ar",
       test::bytes("!<arch>\ndebian-binary   "), 6, types::application_x_deb},
      {"plain ar", test::bytes("!<arch>\nfoo.o/          "), 6, types::application_x_unix_archive},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tarvok::scan_group(c.group, c.data.data(), c.data.size()), c.expect) << c.what;
  }
}

TEST(SignatureTable, FarOffsetNeedsTheWholePattern) {
  Bytes iso(32774, 0);
  std::memcpy(&iso[32769], "CD001", 5);
  EXPECT_EQ(tarvok::scan_group(6, iso.data(), iso.size()), types::application_x_iso9660_image);
  EXPECT_EQ(tarvok::scan_group(6, iso.data(), iso.size() - 1), -1);
}

TEST(SignatureTable, TarChecksumAcceptsEitherSum) {
  const SignatureRow& row = tarvok_sigs[tarvok_n_sigs - 1];  // the tar row stands last
  Bytes block(512, 0);
  EXPECT_EQ(tarvok_match_row(&row, block.data(), block.size()), 0) << "zeros carry no digits";
  std::memcpy(&block[0], "caf\xc3\xa9.txt", 9);  // bytes above 7F make the two sums differ
  uint32_t unsigned_sum = 0;
  int32_t signed_sum = 0;
  for (size_t i = 0; i < 512; i++) {
    uint8_t b = (i >= 148 && i < 156) ? 0x20 : block[i];
    unsigned_sum += b;
    signed_sum += static_cast<int8_t>(b);
  }
  ASSERT_NE(static_cast<int32_t>(unsigned_sum), signed_sum);
  ASSERT_GT(signed_sum, 0);
  for (uint32_t sum : {unsigned_sum, static_cast<uint32_t>(signed_sum)}) {
    char field[12];
    std::snprintf(field, sizeof field, "%07o", sum);
    Bytes b = block;
    std::memcpy(&b[148], field, 7);
    b[155] = 0;
    EXPECT_EQ(tarvok_match_row(&row, b.data(), b.size()), 1) << sum;
    EXPECT_EQ(tarvok_match_row(&row, b.data(), 511), 0);
    b[150] = '8';  // a non-octal byte ends the digits early, so the value no longer matches
    EXPECT_EQ(tarvok_match_row(&row, b.data(), b.size()), 0) << sum;
  }
}
