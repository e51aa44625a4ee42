// The ZIP probe: the "mimetype" rule, entry names, "[Content_Types].xml", encryption, the places
// the directory is looked for, and the window functions a file reader uses.
#include <cstdio>

#include "archive_builders.h"
#include "catalogue/type_ids.h"
#include "test_support.h"

namespace types = tarvok::types;
using test::Bytes;
using test::zip_archive;
using test::zip_entry;
using test::ZipEntry;

namespace {

// What one call of the probe gives back. A type of -1 means that no rule named anything more
// exact, not that the call failed.
struct ZipAnswer {
  TypeId type;
  // 1 when an entry seen is encrypted, 0 when entries were seen and none is, -1 when no entry
  // could be read.
  int32_t encrypted;
};

// The probe over a whole archive held in memory, as the sniff of whole bytes calls it.
ZipAnswer read_whole(const Bytes& zip) {
  // No test expects 99, so a probe that leaves the encryption answer unwritten fails its check
  // instead of passing by luck.
  ZipAnswer a{0, 99};
  a.type = tarvok_read_zip(zip.data(), zip.size(), 1, nullptr, 0, 0, &a.encrypted);
  return a;
}

// The probe over the first `head_len` bytes only, with an optional extra buffer.
ZipAnswer read_head(const Bytes& zip, uint64_t head_len, const Bytes* extra = nullptr,
                    uint64_t extra_offset = 0) {
  ZipAnswer a{0, 99};
  // The 0 after the length says that the head is not the whole file, which keeps the probe from
  // searching it for the end record. extra_offset is the position in the file of the extra
  // buffer's first byte; directory offsets are resolved against it. head_len must not exceed the
  // size of the archive.
  a.type = tarvok_read_zip(zip.data(), head_len, 0, extra ? extra->data() : nullptr,
                           extra ? extra->size() : 0, extra_offset, &a.encrypted);
  return a;
}

ZipEntry mimetype(const std::string& content) { return zip_entry("mimetype", content); }

ZipEntry deflated(const std::string& name, const std::string& data) {
  ZipEntry e = zip_entry(name, data);
  e.deflate = true;
  return e;
}

// Also used in the spreadsheet, presentation and 3D rows, although it names a Word main part.
// Those rows still get the type of their own folder, so this text merely satisfies the need for a
// content types entry and does not choose the type.
const char* kDocContentTypes =
    "<?xml version=\"1.0\"?><Types><Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

// The argument continues "application/vnd.", so callers leave that part out. Only this one
// attribute varies, and it may hold several names separated by spaces, as the macro slideshow row
// does to test which one wins.
std::string content_types_with(const std::string& main) {
  return "<?xml version=\"1.0\"?><Types><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/>"
         "<Override PartName=\"/main.xml\" ContentType=\"application/vnd." +
         main + "\"/></Types>";
}

TEST(ZipProbe, MimetypeEntry) {
  // A manifest entry makes the archive a Java archive by its names. Rows whose "mimetype" is
  // refused therefore show that type, which tells a refused entry from a probe that found nothing
  // at all.
  const ZipEntry rest = zip_entry("META-INF/MANIFEST.MF");
  ZipEntry deflated_mimetype = deflated("mimetype", "application/epub+zip");
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    TypeId expected;
  };
  // The name "application/epub+zip" is 20 bytes long, so 60 spaces reach the longest accepted
  // content of 80 bytes and 61 pass it. Spaces, CR and LF are trimmed from the end, a tab is not.
  // The row with a zero byte gives its length, 20 + 1 + 1 = 22, because a plain literal would stop
  // at the zero and turn into the valid name.
  const Case cases[] = {
      {"epub", {mimetype("application/epub+zip"), rest}, types::application_epub_plus_zip},
      {"trailing CR LF and spaces",
       {mimetype("application/epub+zip \r\n"), rest},
       types::application_epub_plus_zip},
      {"trailing tab", {mimetype("application/epub+zip\t"), rest}, types::application_java_archive},
      {"application/zip itself wins over every other rule",
       {mimetype("application/zip"), rest, zip_entry("[Content_Types].xml"), zip_entry("word/x")},
       types::application_zip},
      {"not below application/zip",
       {mimetype("text/plain"), rest},
       types::application_java_archive},
      {"unknown name",
       {mimetype("application/x-no-such-type"), rest},
       types::application_java_archive},
      {"deflated", {deflated_mimetype, rest}, types::application_java_archive},
      {"81 bytes",
       {mimetype("application/epub+zip" + std::string(61, ' ')), rest},
       types::application_java_archive},
      {"80 bytes",
       {mimetype("application/epub+zip" + std::string(60, ' ')), rest},
       types::application_epub_plus_zip},
      {"empty", {mimetype(""), rest}, types::application_java_archive},
      {"zero byte inside",
       {mimetype(std::string("application/epub+zip\0x", 22)), rest},
       types::application_java_archive},
      {"not the first entry",
       {rest, mimetype("application/epub+zip")},
       types::application_java_archive},
      {"other name",
       {zip_entry("mimetypes", "application/epub+zip"), rest},
       types::application_java_archive},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::type_name(read_whole(zip_archive(c.entries)).type), test::type_name(c.expected))
        << c.name;
  }
}

// The head alone, holding only the first local header and the "mimetype" content, is enough.
TEST(ZipProbe, MimetypeFromAHeadOfOneEntry) {
  test::ZipLayout layout;
  Bytes zip = zip_archive({mimetype("application/vnd.oasis.opendocument.text"),
                           zip_entry("content.xml", std::string(5000, 'c'))},
                          {}, &layout);
  // The second local header starts where the content of the first entry ends, so this head holds
  // that content to its last byte and nothing more.
  uint64_t head = layout.local_offsets[1];
  EXPECT_EQ(read_head(zip, head).type, types::application_vnd_oasis_opendocument_text);
  EXPECT_EQ(read_head(zip, head - 1).type, -1);  // the content is cut
}

TEST(ZipProbe, OfficeOpenXml) {
  const ZipEntry ct = zip_entry("[Content_Types].xml", kDocContentTypes);
  auto with_ct = [](const std::string& main) {
    return deflated("[Content_Types].xml", content_types_with(main));
  };
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    TypeId expected;
  };
  // Three things work together here: the content types entry must be present under its exact name,
  // the folder of the parts gives the default type, and a vbaProject.bin in that folder turns it
  // into the macro type. A recognised string inside the content types overrides the default. The
  // Android rows need the manifest and classes.dex together; without the dex file the jar manifest
  // decides.
  const Case cases[] = {
      {"word document",
       {ct, zip_entry("word/document.xml")},
       types::application_vnd_openxmlformats_officedocument_wordprocessingml_document},
      {"word with macros",
       {ct, zip_entry("word/document.xml"), zip_entry("word/vbaProject.bin")},
       types::application_vnd_ms_word_document_macroenabled_12},
      {"word template (deflated content types)",
       {with_ct("openxmlformats-officedocument.wordprocessingml.template.main+xml"),
        zip_entry("word/document.xml")},
       types::application_vnd_openxmlformats_officedocument_wordprocessingml_template},
      {"word template (stored content types)",
       {zip_entry(
            "[Content_Types].xml",
            content_types_with("openxmlformats-officedocument.wordprocessingml.template.main+xml")),
        zip_entry("word/document.xml")},
       types::application_vnd_openxmlformats_officedocument_wordprocessingml_template},
      {"macro-enabled word by content type",
       {with_ct("ms-word.document.macroEnabled.main+xml"), zip_entry("word/document.xml")},
       types::application_vnd_ms_word_document_macroenabled_12},
      {"content type text is case-sensitive",
       {with_ct("ms-word.document.macroenabled.main+xml"), zip_entry("word/document.xml")},
       types::application_vnd_openxmlformats_officedocument_wordprocessingml_document},
      {"spreadsheet",
       {ct, zip_entry("xl/workbook.xml")},
       types::application_vnd_openxmlformats_officedocument_spreadsheetml_sheet},
      {"spreadsheet with macros",
       {ct, zip_entry("xl/workbook.xml"), zip_entry("xl/vbaProject.bin")},
       types::application_vnd_ms_excel_sheet_macroenabled_12},
      {"spreadsheet template",
       {with_ct("openxmlformats-officedocument.spreadsheetml.template.main+xml"),
        zip_entry("xl/workbook.xml")},
       types::application_vnd_openxmlformats_officedocument_spreadsheetml_template},
      {"spreadsheet without content types",
       {zip_entry("xl/workbook.xml"), zip_entry("xl/a.xml")},
       -1},
      {"content types in other case",
       {zip_entry("[content_types].xml", kDocContentTypes), zip_entry("word/document.xml")},
       -1},
      {"presentation",
       {ct, zip_entry("ppt/presentation.xml")},
       types::application_vnd_openxmlformats_officedocument_presentationml_presentation},
      {"presentation with macros",
       {ct, zip_entry("ppt/x.xml"), zip_entry("ppt/vbaProject.bin")},
       types::application_vnd_ms_powerpoint_presentation_macroenabled_12},
      {"slideshow",
       {with_ct("openxmlformats-officedocument.presentationml.slideshow.main+xml"),
        zip_entry("ppt/presentation.xml")},
       types::application_vnd_openxmlformats_officedocument_presentationml_slideshow},
      {"macro slideshow (row 10 before row 11)",
       {with_ct("ms-powerpoint.slideshow.macroEnabled.main+xml ms-powerpoint.presentation."
                "macroEnabled.main+xml"),
        zip_entry("ppt/presentation.xml")},
       types::application_vnd_ms_powerpoint_slideshow_macroenabled_12},
      {"3D model", {ct, zip_entry("3D/3dmodel.model")}, types::model_3mf},
      {"3D model without content types", {zip_entry("3D/3dmodel.model")}, -1},
      {"android package",
       {zip_entry("AndroidManifest.xml"), zip_entry("classes.dex")},
       types::application_vnd_android_package_archive},
      {"android manifest and jar manifest, no dex",
       {zip_entry("AndroidManifest.xml"), zip_entry("META-INF/MANIFEST.MF")},
       types::application_java_archive},
      {"plain archive", {zip_entry("a.txt"), zip_entry("b/")}, -1},
  };
  for (const Case& c : cases) {
    ZipAnswer a = read_whole(zip_archive(c.entries));
    EXPECT_EQ(test::type_name(a.type), test::type_name(c.expected)) << c.name;
    // Holds for the rows of type -1 as well: entries were read and none was encrypted, which is a
    // different answer from -1.
    EXPECT_EQ(a.encrypted, 0) << c.name;
  }
}

// The content types entry is read from the head only; outside it, the part-name defaults apply.
TEST(ZipProbe, ContentTypesOutsideTheHead) {
  test::ZipLayout layout;
  Bytes zip =
      zip_archive({zip_entry("word/document.xml", std::string(3000, 'w')),
                   deflated("[Content_Types].xml",
                            content_types_with("ms-word.template.macroEnabledTemplate.main+xml"))},
                  {}, &layout);
  // Runs from the directory to the end of the file, so both entry names are known in all three
  // calls and only access to the entry's data changes.
  Bytes tail(zip.begin() + layout.directory_offset, zip.end());
  EXPECT_EQ(read_head(zip, zip.size(), &tail, layout.directory_offset).type,
            types::application_vnd_ms_word_template_macroenabled_12);
  // The local header takes 30 bytes and the name "[Content_Types].xml" another 19, so a cut 40
  // bytes in falls inside the name and the data cannot be reached.
  EXPECT_EQ(read_head(zip, layout.local_offsets[1] + 40, &tail, layout.directory_offset).type,
            types::application_vnd_openxmlformats_officedocument_wordprocessingml_document);
  // Here the head ends within the 3000 bytes of the first entry.
  EXPECT_EQ(read_head(zip, 100, &tail, layout.directory_offset).type,
            types::application_vnd_openxmlformats_officedocument_wordprocessingml_document);
}

TEST(ZipProbe, Encryption) {
  ZipEntry flagged = zip_entry("secret.txt");
  // Bit 0 of the general purpose flags marks an encrypted entry.
  flagged.flags = 1;
  ZipEntry aes = zip_entry("secret.bin");
  // Two blocks, each with a two-byte id, a two-byte length and its data, all little-endian. The
  // first is 4 + 1 = 5 bytes long; the second has id 0x9901, which marks AES encryption, and 7
  // bytes of data. No flag bit is set here, so the extra field alone has to give the answer, and
  // the reader must step by the stored length to get to it.
  aes.extra = {0x55, 0x54, 1, 0, 0, 0x01, 0x99, 7, 0, 2, 0, 'A', 'E', 3, 8, 0};  // after a UT block
  ZipEntry other_block = zip_entry("plain.bin");
  other_block.extra = {0x55, 0x54, 1, 0, 0};
  EXPECT_EQ(read_whole(zip_archive({zip_entry("a"), flagged})).encrypted, 1);
  EXPECT_EQ(read_whole(zip_archive({zip_entry("a"), flagged})).type, -1);
  EXPECT_EQ(read_whole(zip_archive({aes})).encrypted, 1);
  EXPECT_EQ(read_whole(zip_archive({other_block})).encrypted, 0);
  // Found by the local header walk too.
  EXPECT_EQ(read_head(zip_archive({zip_entry("a"), aes}), 120).encrypted, 1);
  // No entry at all.
  EXPECT_EQ(read_whole(zip_archive({})).encrypted, -1);
  // A bare signature without the rest of the local header does not count as an entry.
  EXPECT_EQ(read_head(test::bytes("PK\x03\x04"), 4).encrypted, -1);
}

// Puts the sizes behind the content in a data descriptor, so a walk over local headers cannot tell
// where the next entry starts. The entry is taken by value and the caller's copy stays as it was.
ZipEntry streamed(ZipEntry e) {
  e.descriptor = true;
  return e;
}

// An end record whose comment holds another end record signature: the one that reaches exactly
// to the end wins; with junk after the archive, the signature nearest the end is taken. The first
// entry is streamed, so the local header walk alone would not find the second one.
TEST(ZipProbe, EndRecordChoice) {
  const std::vector<ZipEntry> entries = {streamed(zip_entry("classes.dex")),
                                         zip_entry("AndroidManifest.xml")};
  // A fake record in the comment that points at offset 0 as a one-entry directory.
  Bytes fake = {'P', 'K', 5, 6, 0, 0, 0, 0, 1, 0, 1, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  test::ZipOptions commented;
  // The fake record is 22 bytes and claims an empty comment, so it ends 4 bytes short of the
  // file's end. The real record counts all 26 comment bytes and ends exactly there.
  commented.comment = std::string(fake.begin(), fake.end()) + "tail";
  EXPECT_EQ(read_whole(zip_archive(entries, commented)).type,
            types::application_vnd_android_package_archive);
  // A record at the very end of the comment itself reaches the end, nearer than the real one.
  commented.comment = "tail" + std::string(fake.begin(), fake.end());
  // The fake record wins and points at offset 0, where a local header stands instead of a
  // directory entry. What is left is the walk, which sees only classes.dex, and that alone names
  // nothing.
  EXPECT_EQ(read_whole(zip_archive(entries, commented)).type, -1);

  // Now no record reaches the end of the file, since 13 bytes follow the real one.
  Bytes junk = test::concat({zip_archive(entries), test::bytes("trailing junk")});
  EXPECT_EQ(read_whole(junk).type, types::application_vnd_android_package_archive);
  Bytes plain = zip_archive(entries);
  EXPECT_EQ(read_head(plain, plain.size()).type, -1);  // the walk alone sees one entry
}

TEST(ZipProbe, DirectoryInTheExtraBufferOrTheHead) {
  test::ZipLayout layout;
  // Being streamed and first, this entry stops the local header walk. Any answer other than -1
  // below must come from the directory.
  ZipEntry big = streamed(zip_entry("payload.bin", std::string(20000, 'p')));
  Bytes zip = zip_archive({big, zip_entry("META-INF/MANIFEST.MF"), zip_entry("AndroidManifest.xml"),
                           zip_entry("classes.dex")},
                          {}, &layout);
  // The tail holds only the end record; the directory lies in the head, which is the fallback.
  Bytes end_only(zip.begin() + layout.end_offset, zip.end());
  // The end record gives the directory's offset in the file, and the head covers that offset.
  EXPECT_EQ(read_head(zip, zip.size(), &end_only, layout.end_offset).type,
            types::application_vnd_android_package_archive);
  // Neither buffer holds the directory: only the local header walk is left.
  EXPECT_EQ(read_head(zip, 100, &end_only, layout.end_offset).type, -1);
  // The directory in the extra buffer.
  Bytes window(zip.begin() + layout.directory_offset, zip.end());
  EXPECT_EQ(read_head(zip, 100, &window, layout.directory_offset).type,
            types::application_vnd_android_package_archive);
  // A head that is not whole is not searched for the end record.
  EXPECT_EQ(read_head(zip, zip.size()).type, -1);
  EXPECT_EQ(read_whole(zip).type, types::application_vnd_android_package_archive);
  // The directory offset 0xFFFFFFFF means no directory.
  Bytes no_dir = zip;
  // The directory offset is the four-byte field at byte 16 of the end record.
  for (int i = 0; i < 4; ++i) no_dir[layout.end_offset + 16 + i] = 0xFF;
  EXPECT_EQ(read_whole(no_dir).type, -1);
  // The entry count bounds the walk.
  Bytes fewer = zip;
  // Byte 10 starts the total entry count. Lowering it from 4 to 3 hides classes.dex, the last
  // entry, and with only the two manifests left the answer falls back to a Java archive.
  fewer[layout.end_offset + 10] = 3;
  EXPECT_EQ(read_whole(fewer).type, types::application_java_archive);
}

TEST(ZipProbe, LocalHeaderWalkWithDataDescriptors) {
  // The two switches are independent: one decides whether the descriptor begins with its optional
  // signature, the other whether the local header states the sizes as well.
  auto with_descriptor = [](ZipEntry e, bool signature, bool sizes) {
    e.descriptor = true;
    e.descriptor_signature = signature;
    e.sizes_in_local_header = sizes;
    return e;
  };
  // Sizes kept in the local headers: the walk steps over each descriptor, signed or not.
  test::ZipOptions no_directory;
  no_directory.directory = false;
  // Without a directory the walk is the only source of names. The package needs the first and the
  // third entry, so both descriptors, one signed and one not, must be stepped over correctly.
  Bytes stepped = zip_archive(
      {with_descriptor(zip_entry("AndroidManifest.xml", "manifest"), true, true),
       with_descriptor(zip_entry("x", "12345678"), false, true), zip_entry("classes.dex")},
      no_directory);
  EXPECT_EQ(read_head(stepped, stepped.size()).type,
            types::application_vnd_android_package_archive);

  // Streamed entries (sizes 0): the head alone shows only the first entry; the directory, when
  // given, lists every one.
  test::ZipLayout layout;
  // Hides the helper function of the same name for the rest of this test.
  Bytes streamed =
      zip_archive({with_descriptor(zip_entry("META-INF/MANIFEST.MF", "m"), true, false),
                   with_descriptor(zip_entry("AndroidManifest.xml"), true, false),
                   with_descriptor(zip_entry("classes.dex"), true, false)},
                  {}, &layout);
  EXPECT_EQ(read_head(streamed, layout.directory_offset).type, types::application_java_archive);
  Bytes window(streamed.begin() + layout.directory_offset, streamed.end());
  // Same head as before; the added directory brings in the other two names, and the package rule
  // wins over the jar manifest.
  EXPECT_EQ(read_head(streamed, layout.directory_offset, &window, layout.directory_offset).type,
            types::application_vnd_android_package_archive);
}

// Cut anywhere, the probe never reads outside what it is given and answers from what it saw.
TEST(ZipProbe, EveryCutOfAnArchiveIsSafe) {
  ZipEntry with_extra = zip_entry("classes.dex");
  // A block of 5 data bytes followed by an empty one, so that cuts fall inside a block's header,
  // inside its data, and next to a block of length zero.
  with_extra.extra = {0x55, 0x54, 5, 0, 1, 2, 3, 4, 5, 0x75, 0x78, 0, 0};
  // The "mimetype" entry must stay first. Any cut long enough to show the Word parts then also
  // holds the complete EPUB name, which is why the loop accepts only that type or -1.
  Bytes zip = zip_archive({mimetype("application/epub+zip"),
                           zip_entry("[Content_Types].xml", kDocContentTypes),
                           deflated("word/document.xml", std::string(300, 'd')), with_extra});
  // Both ends are included: cut 0 passes an empty head, and the last cut passes the complete
  // archive with an empty tail.
  for (size_t cut = 0; cut <= zip.size(); ++cut) {
    Bytes part(zip.begin(), zip.begin() + cut);  // exact size, so ASan sees any overread
    int32_t encrypted = 99;
    TypeId t = tarvok_read_zip(part.data(), part.size(), 1, nullptr, 0, 0, &encrypted);
    ASSERT_TRUE(t == -1 || t == types::application_epub_plus_zip) << cut;
    Bytes tail(zip.begin() + cut, zip.end());
    // The same cut as a file reader might see it, with the rest of the file as the extra buffer at
    // its true offset. The answer is not checked; the call is there for its memory accesses.
    tarvok_read_zip(zip.data(), cut, 0, tail.data(), tail.size(), cut, &encrypted);
  }
}

TEST(ZipWindows, TailWindow) {
  struct Case {
    uint64_t size, offset, length;
  };
  // The longest tail is the 22-byte end record plus the longest possible comment, 22 + 65535 =
  // 65557 bytes. A file no larger than that is taken whole; for 100000 bytes the window starts at
  // 100000 - 65557 = 34443.
  const Case cases[] = {{0, 0, 0}, {100, 0, 100}, {65557, 0, 65557}, {100000, 34443, 65557}};
  for (const Case& c : cases) {
    // Starting from 1 shows that the zeros expected for the empty file are really written.
    uint64_t offset = 1, length = 1;
    tarvok_zip_tail_window(c.size, &offset, &length);
    EXPECT_EQ(offset, c.offset) << c.size;
    EXPECT_EQ(length, c.length) << c.size;
  }
}

// A tail of `tail_len` bytes ending with an end record that points at `directory`.
Bytes tail_with_end_record(uint64_t tail_len, uint32_t directory, uint32_t directory_size) {
  // tail_len must be at least 22, because the subtraction is unsigned. For 1000 it leaves 978 zero
  // bytes, and the fields appended below add the 22 bytes of the record.
  Bytes tail(tail_len - 22, 0);
  test::put_le(tail, 0x06054B50, 4);
  test::put_le(tail, 0, 4);
  test::put_le(tail, 10, 2);
  test::put_le(tail, 10, 2);
  test::put_le(tail, directory_size, 4);
  test::put_le(tail, directory, 4);
  // An empty comment makes the record end exactly at the end of the tail.
  test::put_le(tail, 0, 2);
  return tail;
}

TEST(ZipWindows, DirectoryWindow) {
  constexpr uint64_t kMiB = 1 << 20;
  constexpr uint64_t kFile = 64 * kMiB;
  constexpr uint64_t kTail = 65557;
  struct Case {
    const char* name;
    uint64_t directory;
    uint64_t head_len;
    int32_t found;
  };
  // The answer is 1 only if another read is needed and worthwhile: the directory must start
  // outside both head and tail and at most 8 MiB before the end. Its first byte decides. A head of
  // 62 MiB ends just before a directory at 62 MiB, so the window is wanted; one more byte in the
  // head and it is not.
  const Case cases[] = {
      {"1 MiB directory 2 MiB before the end", kFile - 2 * kMiB, 4096, 1},
      {"exactly 8 MiB before the end", kFile - 8 * kMiB, 4096, 1},
      {"more than 8 MiB before the end", kFile - 8 * kMiB - 1, 4096, 0},
      {"inside the tail", kFile - 100, 4096, 0},
      {"at the tail's first byte", kFile - kTail, 4096, 0},
      {"inside the head", kFile - 2 * kMiB, kFile - 2 * kMiB + 1, 0},
      {"at the head's end", kFile - 2 * kMiB, kFile - 2 * kMiB, 1},
      {"no directory", 0xFFFFFFFF, 0, 0},
  };
  for (const Case& c : cases) {
    Bytes tail = tail_with_end_record(kTail, static_cast<uint32_t>(c.directory), kMiB);
    // The value 7 shows below that both outputs stay untouched when no window is given;
    // read_like_a_file_reader relies on this for its offset.
    uint64_t offset = 7, length = 7;
    int32_t found = tarvok_zip_cd_window(tail.data(), tail.size(), kFile - kTail, kFile, c.head_len,
                                         &offset, &length);
    EXPECT_EQ(found, c.found) << c.name;
    if (found) {
      EXPECT_EQ(offset, c.directory) << c.name;
      // The window runs to the end of the file whatever size the record states, so it includes the
      // end record. In the first row that is 2 MiB, although the directory is recorded as 1 MiB.
      EXPECT_EQ(length, kFile - c.directory) << c.name;
    } else {
      EXPECT_EQ(offset, 7u) << c.name;
      EXPECT_EQ(length, 7u) << c.name;
    }
  }
  // Inconsistent caller values: a directory beyond the file size gives no window.
  Bytes tail = tail_with_end_record(1000, 5000, 10);
  uint64_t offset = 0, length = 0;
  EXPECT_EQ(tarvok_zip_cd_window(tail.data(), tail.size(), 10000, 4000, 0, &offset, &length), 0);
  // A buffer of 21 bytes is one too short for an end record.
  EXPECT_EQ(tarvok_zip_cd_window(tail.data(), 21, 0, 1000, 0, &offset, &length), 0);
}

TEST(ZipWindows, DirectoryOffset) {
  uint64_t offset = 0;
  Bytes tail = tail_with_end_record(200, 123456, 10);
  EXPECT_EQ(tarvok_zip_cd_offset(tail.data(), tail.size(), 0, &offset), 1);
  EXPECT_EQ(offset, 123456u);
  // The record starts at 200 - 22 = 178, so this view begins one byte after the start of its
  // signature.
  EXPECT_EQ(tarvok_zip_cd_offset(tail.data() + 179, 21, 0, &offset), 0);
  Bytes none = tail_with_end_record(200, 0xFFFFFFFF, 10);
  EXPECT_EQ(tarvok_zip_cd_offset(none.data(), none.size(), 0, &offset), 0);
  Bytes no_record(200, 0);
  EXPECT_EQ(tarvok_zip_cd_offset(no_record.data(), no_record.size(), 0, &offset), 0);
}

// What a file reader does with a head of 4096 bytes: the tail, then the directory window.
ZipAnswer read_like_a_file_reader(const Bytes& file, uint64_t head_len, uint64_t* window_offset) {
  uint64_t tail_offset = 0, tail_len = 0;
  tarvok_zip_tail_window(file.size(), &tail_offset, &tail_len);
  Bytes extra(file.begin() + tail_offset, file.begin() + tail_offset + tail_len);
  // Starts as the tail's position, which stays correct for the extra buffer if no further window
  // is needed.
  uint64_t offset = tail_offset, length = 0;
  if (tarvok_zip_cd_window(extra.data(), extra.size(), tail_offset, file.size(), head_len, &offset,
                           &length)) {
    // Replacing the tail loses nothing, since the window also reaches to the end of the file and
    // still holds the end record.
    extra.assign(file.begin() + offset, file.begin() + offset + length);
  }
  *window_offset = offset;
  return read_head(file, head_len, &extra, offset);
}

TEST(ZipWindows, FarDirectoryReachedThroughTheWindow) {
  // A large stored entry first, then small entries whose names decide the type.
  std::vector<ZipEntry> entries = {zip_entry("payload.bin", std::string(300000, 'z'))};
  // A directory entry takes 46 bytes plus its name, here at least 13, so 2000 of them need at
  // least 118000 bytes, well over the tail's 65557.
  for (int i = 0; i < 2000; ++i)
    entries.push_back(zip_entry("dir/file" + std::to_string(i) + ".txt"));
  entries.push_back(zip_entry("META-INF/MANIFEST.MF"));
  ZipEntry locked = zip_entry("locked.txt");
  // The locked entry comes last, so reporting it proves that the directory was read to its end.
  locked.flags = 1;
  entries.push_back(locked);
  test::ZipLayout layout;
  Bytes file = zip_archive(entries, {}, &layout);
  ASSERT_GT(file.size() - layout.directory_offset, 65557u);  // the tail alone cannot hold it

  uint64_t window_offset = 0;
  ZipAnswer a = read_like_a_file_reader(file, 4096, &window_offset);
  // Equal offsets show that the second read took place; otherwise this would be the start of the
  // tail.
  EXPECT_EQ(window_offset, layout.directory_offset);
  EXPECT_EQ(a.type, types::application_java_archive);
  EXPECT_EQ(a.encrypted, 1);
  // Without the window only the first entry is seen.
  EXPECT_EQ(read_head(file, 4096).type, -1);
  // Here 0 covers only the entries that were seen; the locked one lies beyond this head.
  EXPECT_EQ(read_head(file, 4096).encrypted, 0);
}

TEST(ZipWindows, CorpusFarDirectory) {
  TARVOK_REQUIRE_CORPUS();
  Bytes file = test::read_file(test::corpus_dir() + "/B-zip-farcd-1.zip");
  ASSERT_GT(file.size(), 1000000u);
  uint64_t tail_offset = 0, tail_len = 0;
  tarvok_zip_tail_window(file.size(), &tail_offset, &tail_len);
  uint64_t directory = 0;
  // Reads the offset straight from the tail, as an independent value to hold the window's start
  // against.
  ASSERT_EQ(tarvok_zip_cd_offset(file.data() + tail_offset, tail_len, 0, &directory), 1);
  EXPECT_GT(directory, 1000000u);
  EXPECT_LT(directory, tail_offset);  // far from both ends

  uint64_t window_offset = 0;
  ZipAnswer a = read_like_a_file_reader(file, 4096, &window_offset);
  EXPECT_EQ(window_offset, directory);
  EXPECT_EQ(a.type, -1);
  EXPECT_EQ(a.encrypted, 0);
}

// Every ZIP-based and gzip/R data row of the corpus, sniffed as whole bytes in context 0.
TEST(ProbeCorpus, ZipGzipAndRDataRows) {
  TARVOK_REQUIRE_CORPUS();
  int checked = 0, passed = 0;
  for (const test::TruthRow& row : test::truth_rows()) {
    Bytes data = test::read_file(test::corpus_dir() + "/" + row.file);
    // Only files that begin with a local header count, so an archive with data in front of it is
    // not picked by this test.
    bool zip = data.size() >= 4 && data[0] == 'P' && data[1] == 'K' && data[2] == 3 && data[3] == 4;
    bool gzip = data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B;
    // R data is picked by its label, since such a file need not begin with the gzip signature.
    bool r_data = row.truth == "application/x-rdata" || row.truth == "application/x-rds";
    if (!zip && !gzip && !r_data) continue;
    checked++;
    SniffResult r = test::sniff(data);
    // The three states map to the corpus spelling: a negative value becomes empty, as does "NA"
    // from the table on the next line.
    std::string encrypted = r.encrypted < 0 ? "" : (r.encrypted ? "TRUE" : "FALSE");
    std::string expected_encrypted = row.encrypted == "NA" ? "" : row.encrypted;
    EXPECT_EQ(test::type_name(r.type), row.expect) << row.file;
    EXPECT_EQ(encrypted, expected_encrypted) << row.file;
    if (test::type_name(r.type) == row.expect && encrypted == expected_encrypted) passed++;
  }
  std::printf("ZIP, gzip and R data corpus rows: %d of %d pass\n", passed, checked);
  // Keeps the test from passing on an almost empty selection, for instance if the filters above
  // stopped matching.
  EXPECT_GE(checked, 40);
}

}  // namespace
