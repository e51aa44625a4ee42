// The OLE2 compound file probe: directory entries, the chain walk and its limits, the read-at
// interface, and the corpus.
#include <map>
#include <set>

#include "catalogue/type_ids.h"
#include "ole2_builder.h"
#include "test_support.h"

namespace types = tarvok::types;
using test::Bytes;
using test::ole2_root;
using test::ole2_stream;
using test::Ole2Entry;

namespace {

// An answer in one value: type is -1 when no known format was found, and encrypted is 1 or -1 in
// the expectations below.
struct Probe {
  TypeId type;
  int32_t encrypted;
};

Probe read_ole2(const Bytes& b) {
  // Starting encrypted at 0 exposes a call that never writes it, since the tests that use this
  // helper expect 1 or -1.
  Probe p{0, 0};
  p.type = tarvok_read_ole2(b.data(), b.size(), &p.encrypted);
  return p;
}

// The builder still writes up to 32 units of the name itself, so name_length can contradict it.
// "WordDocument" has 12 units and would normally store 26; with 23 stored, the field covers only
// 11 whole units. A negative name_length falls back to the usual value.
Ole2Entry named(std::u16string name, int name_length, uint8_t type = test::kOle2Stream) {
  Ole2Entry e{std::move(name), type};
  e.name_length = name_length;
  return e;
}

// One directory and the answer it should give. The entries are written in order, so the first one
// is the entry at the very start of the directory, which matters to the installer cases.
struct EntryCase {
  const char* label;
  std::vector<Ole2Entry> entries;
  TypeId type;
  int32_t encrypted;
};

const std::vector<EntryCase>& entry_cases() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid and
  // both sector sizes loop over the same table.
  static const std::vector<EntryCase> cases = {
      {"word",
       {ole2_root(), ole2_stream(u"WordDocument"), ole2_stream(u"1Table")},
       types::application_msword,
       -1},
      {"word as storage",
       {ole2_root(), named(u"WordDocument", 26, test::kOle2Storage)},
       types::application_msword,
       -1},
      {"excel", {ole2_root(), ole2_stream(u"Workbook")}, types::application_vnd_ms_excel, -1},
      {"excel 5 Book", {ole2_root(), ole2_stream(u"Book")}, types::application_vnd_ms_excel, -1},
      {"lower-case workbook", {ole2_root(), ole2_stream(u"workbook")}, -1, -1},
      {"powerpoint",
       {ole2_root(), ole2_stream(u"Current User"), ole2_stream(u"PowerPoint Document")},
       types::application_vnd_ms_powerpoint,
       -1},
      {"outlook by substg prefix, ahead of word",
       {ole2_root(), ole2_stream(u"WordDocument"), ole2_stream(u"__substg1.0_0037001F")},
       types::application_vnd_ms_outlook,
       -1},
      {"outlook by property stream",
       {ole2_root(), ole2_stream(u"__properties_version1.0")},
       types::application_vnd_ms_outlook,
       -1},
      {"installer package beats streams",
       {ole2_root(test::installer_clsid(0x84)), ole2_stream(u"WordDocument")},
       types::application_x_ms_installer,
       -1},
      {"installer transform",
       {ole2_root(test::installer_clsid(0x82))},
       types::application_x_ms_installer,
       -1},
      {"installer patch",
       {ole2_root(test::installer_clsid(0x86))},
       types::application_x_ms_installer,
       -1},
      {"near-miss class",
       {ole2_root(test::installer_clsid(0x83)), ole2_stream(u"Workbook")},
       types::application_vnd_ms_excel,
       -1},
      {"installer class on a later root",
       {ole2_stream(u"Workbook"), ole2_root(test::installer_clsid(0x84))},
       types::application_vnd_ms_excel,
       -1},
      {"encrypted OOXML package",
       {ole2_root(), ole2_stream(u"EncryptionInfo"), ole2_stream(u"EncryptedPackage")},
       -1,
       1},
      {"encryption info beside a word stream",
       {ole2_root(), ole2_stream(u"EncryptionInfo"), ole2_stream(u"WordDocument")},
       types::application_msword,
       1},
      {"encryption info as a storage only counts when named exactly",
       {ole2_root(), named(u"EncryptionInfo2", 32, test::kOle2Storage)},
       -1,
       -1},
      {"empty directory", {ole2_root()}, -1, -1},
      // Names: the length field bounds the name, odd lengths round down, a zero ends it early.
      {"length field one unit short", {ole2_root(), named(u"WordDocument", 23)}, -1, -1},
      {"length field without terminator",
       {ole2_root(), named(u"WordDocument", 24)},
       types::application_msword,
       -1},
      {"odd length field",
       {ole2_root(), named(u"WordDocument", 25)},
       types::application_msword,
       -1},
      {"length field 1", {ole2_root(), named(u"Book", 1)}, -1, -1},
      {"length field beyond the name area",
       {ole2_root(), named(u"Book", 500)},
       types::application_vnd_ms_excel,
       -1},
      {"zero unit ends the name",
       {ole2_root(), named(std::u16string(u"Book\0junk", 9), 20)},
       types::application_vnd_ms_excel,
       -1},
      {"long name keeps its prefix",
       {ole2_root(), ole2_stream(u"__substg1.0_0E04001F_and_then_some_more_units")},
       types::application_vnd_ms_outlook,
       -1},
      // U+0157 has the low byte of 'W': only a real ASCII name may match.
      {"non-ASCII look-alike", {ole2_root(), ole2_stream(u"\u0157orkbook")}, -1, -1},
      {"other object types",
       {ole2_root(), named(u"WordDocument", 26, 3), named(u"Workbook", 18, 0),
        named(u"Book", 10, test::kOle2Root)},
       -1,
       -1},
  };
  return cases;
}

// Each directory is built with 512-byte and with 4096-byte sectors, which hold 4 and 32 entries.
// No case has more than 4, so each fits one sector; with the larger size the remaining slots are
// all zero.
TEST(Ole2Probe, NamesTheFormatByItsEntries) {
  for (unsigned shift : {9u, 12u}) {
    for (const EntryCase& c : entry_cases()) {
      SCOPED_TRACE(std::string(c.label) + " / shift " + std::to_string(shift));
      const Probe p = read_ole2(test::build_ole2(c.entries, shift));
      // Comparing names rather than ids makes a failure print the two media types.
      EXPECT_EQ(test::type_name(p.type), test::type_name(c.type));
      EXPECT_EQ(p.encrypted, c.encrypted);
    }
  }
}

TEST(Ole2Probe, RefusesWhatIsNoCompoundFile) {
  // This file is three sectors of 512 bytes: header, directory, FAT. Cutting it to 511 bytes
  // leaves the header one byte short; cutting it to 512 leaves a whole header whose directory
  // sector is absent.
  Bytes word = test::build_ole2({ole2_root(), ole2_stream(u"WordDocument")});
  Bytes bad_shift = word;
  // Offset 30 holds the sector shift. 10 would mean 1024-byte sectors, and the probe is expected
  // to take neither that nor a header whose first directory sector, at offset 48, is the
  // end-of-chain mark.
  test::put_le16(bad_shift, 30, 10);
  Bytes no_directory = word;
  test::put_le32(no_directory, 48, test::kOle2EndOfChain);
  const Bytes cases[] = {Bytes(), Bytes(word.begin(), word.begin() + 511),
                         Bytes(word.begin(), word.begin() + 512), bad_shift, no_directory};
  for (const Bytes& b : cases) {
    SCOPED_TRACE(b.size());
    const Probe p = read_ole2(b);
    EXPECT_EQ(p.type, -1);
    EXPECT_EQ(p.encrypted, -1);
  }
  // The unaltered file is recognised, so the refusals above come from the changes and not from a
  // badly built base.
  EXPECT_EQ(read_ole2(word).type, types::application_msword);
}

TEST(Ole2Probe, ReadsTheWholeEntriesOfACutSector) {
  for (unsigned shift : {9u, 12u}) {
    const Bytes full = test::build_ole2({ole2_root(), ole2_stream(u"Workbook")}, shift);
    const uint64_t first = test::ole2_sector_offset(shift, 0);
    // An entry takes 128 bytes, so 256 bytes keep the root and the Workbook entry complete, and
    // 255 cut the second one's last byte. Either way the FAT sector behind the directory is gone,
    // so the entries must count even though the rest of their sector and its successor cannot be
    // read.
    const Bytes whole_entry(full.begin(), full.begin() + first + 256);
    const Bytes cut_entry(full.begin(), full.begin() + first + 255);
    EXPECT_EQ(read_ole2(whole_entry).type, types::application_vnd_ms_excel) << shift;
    EXPECT_EQ(read_ole2(cut_entry).type, -1) << shift;
  }
}

// A directory of two sectors with the telling entry in the second, so a broken chain shows.
TEST(Ole2Probe, EndsTheWalkWhereTheChainBreaks) {
  // Four entries fill the first 512-byte sector, which pushes Workbook, the fifth, to the start of
  // sector 1. It can be found only by following sector 0's FAT entry.
  std::vector<Ole2Entry> entries(4, Ole2Entry{u"Filler", test::kOle2Stream});
  entries[0] = ole2_root();
  entries.push_back(ole2_stream(u"Workbook"));
  const Bytes intact = test::build_ole2(entries);
  // The builder puts the FAT right after the directory, so the number of directory sectors is also
  // the FAT's sector number: five entries need two sectors, 0 and 1, and the FAT is sector 2.
  const uint64_t fat = test::ole2_directory_sectors(9, entries.size());
  ASSERT_EQ(fat, 2u);
  ASSERT_EQ(read_ole2(intact).type, types::application_vnd_ms_excel);

  Bytes self_loop = intact;
  test::ole2_set_fat(self_loop, 9, fat, 0, 0);
  Bytes special_difat = intact;
  // Offset 76 is the header's first FAT sector number. Without a usable one, the successor of
  // sector 0 cannot be looked up.
  test::put_le32(special_difat, 76, test::kOle2FreeSector);
  Bytes fat_beyond_end = intact;
  test::put_le32(fat_beyond_end, 76, 1000);
  Bytes next_beyond_end = intact;
  test::ole2_set_fat(next_beyond_end, 9, fat, 0, 1000);
  Bytes chain_ends = intact;
  test::ole2_set_fat(chain_ends, 9, fat, 0, test::kOle2EndOfChain);
  // The FAT starts at (2 + 1) * 512 = 1536, so this cut at 1538 leaves half of sector 0's
  // four-byte entry. Both directory sectors are still whole; only the link between them is lost.
  const Bytes cut_in_fat(intact.begin(), intact.begin() + test::ole2_sector_offset(9, fat) + 2);
  const std::pair<const char*, const Bytes*> broken[] = {
      {"sector chained to itself", &self_loop},
      {"FAT sector number is special", &special_difat},
      {"FAT sector beyond the end", &fat_beyond_end},
      {"successor beyond the end", &next_beyond_end},
      {"chain ends early", &chain_ends},
      {"FAT entry cut off", &cut_in_fat},
  };
  for (const auto& c : broken) EXPECT_EQ(read_ole2(*c.second).type, -1) << c.first;
}

TEST(Ole2Probe, ReadsNoMoreThan64DirectorySectors) {
  for (uint64_t sector : {63u, 64u}) {
    // 400 entries make 100 directory sectors, whose links still fit the 128 entries of the single
    // FAT sector. Workbook goes to index 63 * 4 + 2 = 254, in the 64th sector, or to 258, in the
    // 65th, which lies past the limit.
    std::vector<Ole2Entry> entries(100 * 4, Ole2Entry{u"Filler", test::kOle2Stream});
    entries[0] = ole2_root();
    entries[sector * 4 + 2] = ole2_stream(u"Workbook");
    const Probe p = read_ole2(test::build_ole2(entries));
    EXPECT_EQ(p.type, sector < 64 ? types::application_vnd_ms_excel : -1) << sector;
  }
}

// A source that answers from separate pieces, copying into the probe's scratch buffer, and
// keeps a log of what it was asked for.
struct PiecewiseSource {
  std::map<uint64_t, Bytes> pieces;  // by offset; they need not cover everything
  // Offset and length of each request in call order, including requests that end in nullptr.
  std::vector<std::pair<uint64_t, uint64_t>> reads;
};

// Needs room for length bytes in scratch. A request may span several pieces; if a byte of it is
// not covered the result is nullptr, though scratch may already hold the part before the gap.
const uint8_t* piecewise_read_at(void* user, uint64_t offset, uint64_t length, uint8_t* scratch) {
  PiecewiseSource* src = static_cast<PiecewiseSource*>(user);
  src->reads.emplace_back(offset, length);
  for (uint64_t done = 0; done < length;) {
    const uint64_t at = offset + done;
    // upper_bound gives the first piece that starts after the position, so the one before it is
    // the only candidate. With pieces at 0, 100 and 200, position 150 finds 200, steps back to 100
    // and skips 50 bytes.
    auto it = src->pieces.upper_bound(at);
    if (it == src->pieces.begin()) return nullptr;
    --it;
    const uint64_t skip = at - it->first;
    // The position lies in a gap behind this piece or past the last one.
    if (skip >= it->second.size()) return nullptr;
    const uint64_t n = std::min<uint64_t>(it->second.size() - skip, length - done);
    std::memcpy(scratch + done, it->second.data() + skip, n);
    done += n;
  }
  return scratch;
}

// The pieces are copies, so the source does not depend on the file afterwards. The last piece may
// be shorter, and piece must be above zero or the loop would not advance.
PiecewiseSource in_pieces(const Bytes& file, uint64_t piece) {
  PiecewiseSource src;
  for (uint64_t at = 0; at < file.size(); at += piece) {
    src.pieces[at] =
        Bytes(file.begin() + at, file.begin() + std::min<uint64_t>(at + piece, file.size()));
  }
  return src;
}

TEST(Ole2Probe, ReadsThroughACallbackOnlyWhatItNeeds) {
  // Two directory sectors chained in a loop: the walk stops at 64 sector reads.
  std::vector<Ole2Entry> entries(8, Ole2Entry{u"Filler", test::kOle2Stream});
  entries[0] = ole2_root();
  entries[5] = ole2_stream(u"PowerPoint Document");
  Bytes file = test::build_ole2(entries);
  // Eight entries fill sectors 0 and 1, so the FAT is sector 2. Sending sector 1 back to 0 makes a
  // loop of two, which a check for a sector that names itself does not catch.
  test::ole2_set_fat(file, 9, 2, 1, 0);
  PiecewiseSource src = in_pieces(file, 100);
  int32_t encrypted = 0;
  EXPECT_EQ(tarvok_read_ole2_at(piecewise_read_at, &src, &encrypted),
            types::application_vnd_ms_powerpoint);
  EXPECT_EQ(encrypted, -1);
  std::map<uint64_t, int> by_length;
  for (const auto& r : src.reads) ++by_length[r.second];
  // The 64 four-byte reads are FAT entries, one for each directory sector read, the last included.
  EXPECT_EQ(by_length, (std::map<uint64_t, int>{{4, 64}, {512, 65}}));  // header + 64 sectors
  EXPECT_EQ(src.reads.front(), std::make_pair(uint64_t{0}, uint64_t{512}));

  // A sector chained to itself is read once.
  test::ole2_set_fat(file, 9, 2, 0, 0);
  // The walk now ends in sector 0 and never reaches the PowerPoint entry in sector 1, hence the
  // -1.
  PiecewiseSource looped = in_pieces(file, 100);
  EXPECT_EQ(tarvok_read_ole2_at(piecewise_read_at, &looped, &encrypted), -1);
  EXPECT_EQ(looped.reads.size(), 3u);  // header, sector 0, its FAT entry
}

TEST(Ole2Probe, FindsADirectoryFarIntoASparseFile) {
  // 128 FAT entries per FAT sector and 109 FAT sectors in the header: sector 13951 is the last
  // one whose successor can be looked up.
  for (uint32_t sector : {13951u, 13952u}) {
    Bytes header = test::build_ole2({});
    header.resize(512);
    test::put_le32(header, 48, sector);
    // All 109 FAT slots in the header name sector 1, so one stored FAT sector serves whichever
    // slot is looked up. 13951 is 108 * 128 + 127, the last entry of the last slot; 13952 would
    // need a slot 109.
    for (int k = 0; k < 109; ++k) test::put_le32(header, 76 + 4 * k, 1);
    Bytes dir(512, 0);
    test::write_ole2_entry(dir, 0, ole2_root());
    test::write_ole2_entry(dir, 128, ole2_stream(u"WordDocument"));
    Bytes fat(512, 0);
    test::put_le32(fat, 4 * (sector % 128), test::kOle2EndOfChain);
    PiecewiseSource src;
    src.pieces[0] = header;
    src.pieces[test::ole2_sector_offset(9, 1)] = fat;
    src.pieces[test::ole2_sector_offset(9, sector)] = dir;
    int32_t encrypted = 0;
    // Both directories are recognised, because the entries of a sector count even when its
    // successor cannot be looked up.
    EXPECT_EQ(tarvok_read_ole2_at(piecewise_read_at, &src, &encrypted), types::application_msword);
    // A final read of four bytes is the FAT lookup. For 13952 there must be none, as the header
    // has no slot for it.
    const bool fat_read = src.reads.back().second == 4;
    EXPECT_EQ(fat_read, sector == 13951u) << sector;
  }
}

TEST(Ole2Probe, SourceThatHoldsNothing) {
  PiecewiseSource empty;
  int32_t encrypted = 0;
  // The very first read fails here, and encrypted must still be set, from 0 to -1.
  EXPECT_EQ(tarvok_read_ole2_at(piecewise_read_at, &empty, &encrypted), -1);
  EXPECT_EQ(encrypted, -1);
}

TEST(Ole2Probe, RefinesTheSniff) {
  const SniffResult word =
      test::sniff(test::build_ole2({ole2_root(), ole2_stream(u"WordDocument")}));
  EXPECT_EQ(test::type_name(word.type), "application/msword");
  EXPECT_EQ(word.confidence, kConfidenceDefinite);
  EXPECT_EQ(word.encrypted, -1);
  // EncryptionInfo names no format of its own, so the sniff keeps the general storage type while
  // still reporting the encryption.
  const SniffResult package =
      test::sniff(test::build_ole2({ole2_root(), ole2_stream(u"EncryptionInfo")}));
  EXPECT_EQ(test::type_name(package.type), "application/x-ole-storage");
  EXPECT_EQ(package.encrypted, 1);
}

// Turns the corpus table's text into the probe's values; a cell that is neither TRUE nor FALSE
// means no statement, -1.
int32_t encrypted_column(const std::string& cell) {
  if (cell == "TRUE") return 1;
  if (cell == "FALSE") return 0;
  return -1;
}

TEST(Ole2Corpus, WholeFilesSniffAsExpected) {
  TARVOK_REQUIRE_CORPUS();
  int rows = 0;
  for (const test::TruthRow& row : test::truth_rows()) {
    // Rows are chosen by their true type, not by the expected answer, so files that the sniff is
    // expected to name differently are tested too.
    if (!tarvok_type_is(tarvok_type_lookup(row.truth.c_str()), types::application_x_ole_storage)) {
      continue;
    }
    ++rows;
    SCOPED_TRACE(row.file);
    const Bytes file = test::read_file(test::corpus_dir() + "/" + row.file);
    ASSERT_FALSE(file.empty());
    const SniffResult r = test::sniff(file);
    EXPECT_EQ(test::type_name(r.type), row.expect);
    EXPECT_EQ(r.encrypted, encrypted_column(row.encrypted));

    // The same answer through a source that hands out the file in odd-sized pieces.
    PiecewiseSource src = in_pieces(file, 777);
    int32_t encrypted = 0;
    const TypeId via_callback = tarvok_read_ole2_at(piecewise_read_at, &src, &encrypted);
    int32_t encrypted_mem = 0;
    EXPECT_EQ(via_callback, tarvok_read_ole2(file.data(), file.size(), &encrypted_mem));
    EXPECT_EQ(encrypted, encrypted_mem);
    // The lengths of a FAT entry, a directory entry, the header or a small sector, and a large
    // sector. Any other length would mean the probe asks for more than its structures need.
    const std::set<uint64_t> allowed = {4, 128, 512, 4096};
    for (const auto& read : src.reads) EXPECT_TRUE(allowed.count(read.second)) << read.second;
    // One header, at most 64 directory sectors and one FAT entry for each of them: 129 reads,
    // whatever the file's size.
    EXPECT_LE(src.reads.size(), 1u + 64u + 64u);
  }
  // Keeps the test from passing when the filter matches few rows or none.
  EXPECT_GE(rows, 7);
}

}  // namespace
