#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "archive_builders.h"
#include "catalogue/type_ids.h"
#include "file_fixtures.h"
#include "engine/deep.h"
#include "files/files.h"
#include "host_stub.h"

namespace types = tarvok::types;

namespace {
constexpr uint64_t kMiB = 1048576;

using filetest::sniff_path;
using filetest::Sniffed;

int32_t g_predicate_calls = 0;
int32_t reject_all(void*, TypeId) {
  g_predicate_calls++;
  return 0;
}
int32_t accept_all(void*, TypeId) {
  g_predicate_calls++;
  return 1;
}

// A tar header block for one file, with a valid checksum.
test::Bytes tar_header(const std::string& name) {
  test::Bytes h(512, 0);
  std::memcpy(h.data(), name.data(), name.size());
  std::memcpy(h.data() + 100, "0000644", 7);
  std::memcpy(h.data() + 124, "00000000000", 11);
  std::memcpy(h.data() + 257, "ustar", 5);
  std::memset(h.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (uint8_t b : h) sum += b;
  std::snprintf(reinterpret_cast<char*>(h.data()) + 148, 8, "%06o", sum);
  return h;
}
}  // namespace

TEST(FilesSniffFile, DirectoriesAndDevicesAreNamedWithoutOpening) {
  filetest::TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO without a writer would block, so this also shows that it was never opened.
  struct Case {
    std::string path;
    TypeId type;
  } cases[] = {
      {dir.path, types::inode_directory},
      {dir.path + "/", types::inode_directory},
      {dir.path + "///", types::inode_directory},
      {fifo, types::inode_fifo},
      {"/dev/null", types::inode_chardevice},
  };
  for (const Case& c : cases) {
    for (uint64_t limit : {uint64_t{0}, uint64_t{4096}}) {
      g_predicate_calls = 0;
      Sniffed s = sniff_path(c.path, limit, 0, 1, reject_all);
      EXPECT_EQ(s.r.sniff.type, c.type) << c.path;
      EXPECT_EQ(s.r.sniff.confidence, kConfidenceDefinite);
      EXPECT_EQ(s.r.complete, -1);
      EXPECT_EQ(s.r.sniff.encrypted, -1);
      EXPECT_EQ(s.r.failed, 0);
      EXPECT_EQ(s.rejected, 0);
      EXPECT_EQ(g_predicate_calls, 0) << "the predicate is not asked about " << c.path;
    }
  }
}

TEST(FilesSniffFile, SocketIsNamedWithoutOpening) {
  filetest::TempDir dir;
  const std::string path = dir.file("sock");
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  Sniffed s = sniff_path(path, 4096);
  close(fd);
  EXPECT_EQ(s.r.sniff.type, types::inode_socket);
  EXPECT_EQ(s.r.failed, 0);
}

TEST(FilesSniffFile, FailuresCarryTheirText) {
  filetest::TempDir dir;
  ASSERT_TRUE(filetest::write_file(dir.file("plain.txt"), test::bytes("hello\n")));
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {dir.file("missing"), std::strerror(ENOENT)},
      {dir.file("plain.txt/"), std::strerror(ENOTDIR)},  // POSIX: a file is no directory
      {"", std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    for (uint64_t limit : {uint64_t{0}, uint64_t{4096}}) {
      Sniffed s = sniff_path(c.path, limit);
      EXPECT_EQ(s.r.failed, 1) << c.path;
      EXPECT_EQ(s.r.interrupted, 0);
      EXPECT_EQ(std::string(s.r.message), c.message) << c.path;
      EXPECT_EQ(s.r.sniff.type, 0);
      EXPECT_EQ(s.r.sniff.confidence, kConfidenceNone);
    }
  }
}

// Files of /proc measure 0 bytes: they are read to their end, so every limit that holds them
// gives the same answer; the memory file refuses to be read at offset 0.
TEST(FilesSniffFile, FilesThatMeasureEmptyAreReadToTheirEnd) {
  if (access("/proc/self/status", R_OK) != 0) GTEST_SKIP() << "no /proc";
  for (uint64_t limit : {uint64_t{0}, uint64_t{4096}, uint64_t{1} << 40}) {
    Sniffed s = sniff_path("/proc/self/status", limit);
    EXPECT_EQ(s.r.failed, 0) << limit;
    EXPECT_EQ(test::type_name(s.r.sniff.type), "text/plain") << limit;
    EXPECT_EQ(s.r.sniff.newline, kNewlineLf) << limit;
    EXPECT_EQ(s.r.sniff.charset, kCharsetUtf8) << limit;

    Sniffed mem = sniff_path("/proc/self/mem", limit);
    EXPECT_EQ(mem.r.failed, 1) << limit;
    EXPECT_STREQ(mem.r.message, "read error");
  }
}

// A head too large for memory fails that file only; the next file in the same buffer is read.
TEST(FilesSniffFile, AHeadThatCannotBeAllocatedFailsItsFileOnly) {
  filetest::TempDir dir;
  const uint64_t huge = uint64_t{1} << 43;  // 8 TiB, far beyond memory
  const std::string big = dir.file("big");
  if (!filetest::write_sparse(big, huge, {{0, test::bytes("hello")}})) {
    GTEST_SKIP() << "no sparse files of 8 TiB here";
  }
  ASSERT_TRUE(filetest::write_file(dir.file("small"), test::bytes("%PDF-1.7\n")));
  SniffOptions options = test::options_for(0);
  tarvok::ReadBuffer buffer;
  FileSniffResult r;
  for (uint64_t limit : {UINT64_MAX, uint64_t{0}}) {
    tarvok::FileRequest request;
    request.options = &options;
    request.limit = limit;
    request.buffer = &buffer;
    request.path = big.c_str();
    tarvok::sniff_file(request, &r);
    if (limit == 0) {
      // No limit reads only what the answer needs: its first bytes decide.
      EXPECT_EQ(r.failed, 0);
      EXPECT_EQ(r.sniff.type, types::application_octet_stream);
    } else {
      EXPECT_EQ(r.failed, 1);
      EXPECT_EQ(std::string(r.message), "cannot allocate 8796093022208 bytes");
    }
    const std::string small = dir.file("small");
    request.path = small.c_str();
    tarvok::sniff_file(request, &r);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(test::type_name(r.sniff.type), "application/pdf");
  }
}

// A path that turns into a FIFO between its status query and its open: opening must not wait
// for a writer, and the open descriptor names what was opened. A thread flips a symlink between
// a file and a FIFO while the reader sniffs it; without the fix the reader blocks in open().
TEST(FilesSniffFile, PathSwappedForAFifoUnderTheReaderDoesNotBlock) {
  filetest::TempDir dir;
  ASSERT_TRUE(filetest::write_file(dir.file("file"), test::bytes("plain text\n")));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("file", dir.file("to-file").c_str()), 0);
  ASSERT_EQ(symlink("fifo", dir.file("to-fifo").c_str()), 0);
  ASSERT_EQ(symlink("file", dir.file("link").c_str()), 0);
  std::atomic<bool> stop{false};
  std::atomic<long> flips{0};
  std::thread flipper([&] {
    // Renames replace the link in one step: every lookup sees the file or the FIFO.
    const std::string link = dir.file("link");
    const std::string spare[2] = {dir.file("spare-file"), dir.file("spare-fifo")};
    const char* target[2] = {"file", "fifo"};
    for (long i = 0; !stop.load(); i++) {
      const int k = static_cast<int>(i % 2);
      if (symlink(target[k], spare[k].c_str()) != 0) continue;
      if (rename(spare[k].c_str(), link.c_str()) != 0) unlink(spare[k].c_str());
      flips++;
    }
  });
  while (flips.load() < 2) std::this_thread::yield();  // the flipper is under way
  constexpr int kSniffs = 20000;
  int fifo = 0, file = 0;
  for (int i = 0; i < kSniffs; i++) {
    Sniffed s = sniff_path(dir.file("link"), i % 2 ? 4096 : 0);
    ASSERT_EQ(s.r.failed, 0) << s.r.message;
    const std::string type = test::type_name(s.r.sniff.type);
    if (type == "inode/fifo") {
      fifo++;
    } else {
      ASSERT_EQ(type, "text/plain");
      file++;
    }
  }
  stop = true;
  flipper.join();
  EXPECT_GT(flips.load(), 0);
  EXPECT_EQ(fifo + file, kSniffs);
}

TEST(FilesSniffFile, EmptyFileIsAnEmptyWholeBuffer) {
  filetest::TempDir dir;
  ASSERT_TRUE(filetest::write_file(dir.file("empty"), {}));
  const SniffResult expect = test::sniff(test::Bytes{});
  for (uint64_t limit : {uint64_t{0}, uint64_t{1}, uint64_t{4096}}) {
    Sniffed s = sniff_path(dir.file("empty"), limit);
    EXPECT_EQ(s.r.failed, 0);
    EXPECT_EQ(s.r.sniff.type, expect.type) << limit;
    EXPECT_EQ(s.r.sniff.confidence, expect.confidence) << limit;
  }
}

TEST(FilesSniffFile, SignaturesBeyondTheHeadAreReadFromTheFile) {
  filetest::TempDir dir;
  const std::string tar = dir.file("a.tar");
  ASSERT_TRUE(filetest::write_sparse(tar, 2000000, {{0, tar_header("data.bin")}}));
  const std::string iso = dir.file("a.iso");
  test::Bytes descriptor = test::concat({test::Bytes{0x01}, test::bytes("CD001")});
  ASSERT_TRUE(filetest::write_sparse(iso, 40000, {{32768, descriptor}}));
  const std::string dicom = dir.file("a.dcm");
  ASSERT_TRUE(filetest::write_sparse(dicom, 600, {{128, test::bytes("DICM")}}));
  test::Bytes bad_sum = tar_header("data.bin");
  bad_sum[0] ^= 1;
  const std::string bad_tar = dir.file("bad.tar");
  ASSERT_TRUE(filetest::write_sparse(bad_tar, 2000000, {{0, bad_sum}}));
  struct Case {
    std::string path;
    uint64_t limit;
    int context;
    TypeId type;
  } cases[] = {
      {tar, 100, 0, types::application_x_tar},  // header block read and its checksum verified
      {tar, 600, 0, types::application_x_tar},  // the head already holds it
      {tar, 100, 1, types::application_octet_stream},
      {bad_tar, 100, 0, types::application_octet_stream},
      {iso, 16, 0, types::application_x_iso9660_image},
      {iso, 16, 1, types::application_octet_stream},
      {dicom, 16, 0, types::application_dicom},
      {dicom, 16, 2, types::application_octet_stream},
  };
  for (const Case& c : cases) {
    Sniffed s = sniff_path(c.path, c.limit, c.context);
    EXPECT_EQ(s.r.failed, 0);
    EXPECT_EQ(test::type_name(s.r.sniff.type), test::type_name(c.type))
        << c.path << " limit " << c.limit << " context " << c.context;
  }
  // A file too short for the row's bytes is not read past its end.
  const std::string short_iso = dir.file("short.iso");
  ASSERT_TRUE(filetest::write_sparse(short_iso, 32770, {{32768, test::Bytes{0x01, 'C'}}}));
  EXPECT_EQ(sniff_path(short_iso, 16).r.sniff.type, types::application_octet_stream);
}

TEST(FilesSniffFile, PredicateSeesTheQuickAnswer) {
  filetest::TempDir dir;
  const std::string path = dir.file("doc.zip");
  ASSERT_TRUE(filetest::write_file(path, filetest::zip_bytes({{"a.txt", test::bytes("hello")}})));
  g_predicate_calls = 0;
  Sniffed rejected = sniff_path(path, 4096, 0, 1, reject_all);
  EXPECT_EQ(rejected.rejected, 1);
  EXPECT_EQ(g_predicate_calls, 1);
  EXPECT_EQ(rejected.r.sniff.type, types::application_zip);
  EXPECT_EQ(rejected.r.complete, -1);
  EXPECT_EQ(rejected.r.failed, 0);
  Sniffed accepted = sniff_path(path, 4096, 0, 0, accept_all);
  EXPECT_EQ(accepted.rejected, 0);
  EXPECT_EQ(g_predicate_calls, 2);
  EXPECT_EQ(accepted.r.sniff.type, types::application_zip);
}

TEST(FilesSniffFile, InterruptDuringWholeReadStopsWithoutFailure) {
  filetest::TempDir dir;
  const std::string path = dir.file("big");
  // Text, whose answer depends on every byte: the read grows to the end.
  ASSERT_TRUE(filetest::write_file(path, test::Bytes(12 * kMiB, 'a')));
  host_stub::interrupt_on_poll(3);
  Sniffed s = sniff_path(path, 0);
  EXPECT_EQ(s.r.interrupted, 1);
  EXPECT_EQ(s.r.failed, 0);
  EXPECT_EQ(host_stub::polls(), 3);
  host_stub::interrupt_on_poll(0);
  s = sniff_path(path, 0);
  EXPECT_EQ(s.r.interrupted, 0);
  EXPECT_EQ(s.r.sniff.type, types::text_plain);
  EXPECT_EQ(host_stub::polls(), 3);
  // With a limit nothing is polled.
  s = sniff_path(path, 4096);
  EXPECT_EQ(host_stub::polls(), 3);
}

TEST(FilesSniffFile, FarCentralDirectoryIsReadThroughItsWindow) {
  // A 50 MB package: "[Content_Types].xml" at the start, the part that says what the package is
  // in the middle, the central directory 2 MB before the end. Only the directory tells the
  // reader that the package has a "word/" part.
  const uint64_t size = 50 * kMiB;
  const std::vector<filetest::ZipEntry> entries = {
      {"[Content_Types].xml", test::bytes("<Types/>")},
      {"word/document.xml", test::bytes("<w/>")}};
  const std::vector<uint64_t> locals = {0, 20 * kMiB};
  filetest::TempDir dir;
  struct Case {
    uint64_t cd_offset;
    uint64_t window_offset;
    uint64_t window_len;
    const char* type;
  } cases[] = {
      {size - 2 * kMiB, size - 2 * kMiB, 2 * kMiB,
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      // More than 8 MiB before the end: only the tail window, which shows no directory.
      {size - 9 * kMiB, size - 65557, 65557, "application/zip"},
  };
  for (const Case& c : cases) {
    filetest::ZipParts parts = filetest::zip_stored(entries, c.cd_offset, locals);
    const std::string path = dir.file("far" + std::to_string(c.cd_offset) + ".zip");
    ASSERT_TRUE(filetest::write_sparse(path, size, filetest::zip_layout(parts, c.cd_offset, size)));

    tarvok::FileCloser f(open(path.c_str(), O_RDONLY));
    ASSERT_GE(f.fd, 0);
    SniffOptions options = test::options_for(0);
    tarvok::FileSource file_source = {f.fd, static_cast<int64_t>(size)};
    const ByteSource source = {tarvok::file_read_at, &file_source, size};
    uint8_t head[4096];
    ASSERT_EQ(pread(f.fd, head, sizeof head, 0), static_cast<ssize_t>(sizeof head));
    tarvok::DeepWindow window;
    ASSERT_TRUE(tarvok::read_zip_window(source, head, sizeof head, &options, &window));
    ASSERT_NE(window.data, nullptr);
    EXPECT_EQ(options.window, window.data);
    EXPECT_EQ(options.window_offset, c.window_offset);
    ASSERT_EQ(options.window_len, c.window_len);
    if (c.window_offset == c.cd_offset) {
      EXPECT_EQ(std::memcmp(window.data, parts.central.data(), parts.central.size()), 0);
    }

    Sniffed s = sniff_path(path, 4096, 0, 1);
    EXPECT_EQ(s.r.failed, 0);
    EXPECT_EQ(s.r.complete, 1);
    EXPECT_EQ(test::type_name(s.r.sniff.type), c.type) << c.cd_offset;
  }
}

// Office packages whose "[Content_Types].xml" lies beyond a 4096-byte head: the entry is read where
// it lies, from the tail window when that holds it and from the file otherwise, so a small head
// and the whole file name the package alike. Without it each would be named as its plain parent.
TEST(FilesSniffFile, ContentTypesBeyondTheHeadNameThePackage) {
  struct Case {
    const char* part;
    const char* declared;
    bool deflate;
    const char* want;
  } cases[] = {
      {"word/document.xml", "vnd.ms-word.document.macroEnabled.main+xml", true,
       "application/vnd.ms-word.document.macroenabled.12"},
      {"word/document.xml", "vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
       false, "application/vnd.openxmlformats-officedocument.wordprocessingml.template"},
      {"xl/workbook.xml", "vnd.ms-excel.sheet.macroEnabled.main+xml", false,
       "application/vnd.ms-excel.sheet.macroenabled.12"},
      {"xl/workbook.xml", "vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml", true,
       "application/vnd.openxmlformats-officedocument.spreadsheetml.template"},
      {"ppt/presentation.xml", "vnd.ms-powerpoint.presentation.macroEnabled.main+xml", true,
       "application/vnd.ms-powerpoint.presentation.macroenabled.12"},
      {"ppt/presentation.xml", "vnd.openxmlformats-officedocument.presentationml.template.main+xml",
       true, "application/vnd.openxmlformats-officedocument.presentationml.template"},
  };
  filetest::TempDir dir;
  int k = 0;
  for (const Case& c : cases) {
    const std::string xml =
        "<?xml version=\"1.0\"?><Types><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/" + std::string(c.part) + "\" ContentType=\"application/" +
        c.declared + "\"/></Types>";
    // After the entry, nothing (the tail window holds it) or a 70000-byte part (it does not).
    for (size_t after : {size_t{0}, size_t{70000}}) {
      test::ZipEntry content_types = test::zip_entry("[Content_Types].xml", xml);
      content_types.deflate = c.deflate;
      test::ZipLayout layout;
      const std::vector<test::ZipEntry> entries = {
          test::zip_entry(c.part, std::string(6000, 'p')), content_types,
          test::zip_entry("docProps/app.xml", std::string(after, 'a'))};
      test::Bytes zip = test::zip_archive(entries, {}, &layout);
      const std::string what = std::string(c.want) + ", " + std::to_string(after) + " after";
      const std::string path = dir.file("office" + std::to_string(k++) + ".zip");
      ASSERT_TRUE(filetest::write_file(path, zip));
      EXPECT_EQ(test::type_name(sniff_path(path, 4096).r.sniff.type), c.want) << what;
      EXPECT_EQ(test::type_name(sniff_path(path, 0).r.sniff.type), c.want) << what;

      // An entry that is not where the directory says leaves the part-name answer.
      zip[layout.local_offsets[1]] ^= 0xFF;
      ASSERT_TRUE(filetest::write_file(path, zip));
      EXPECT_NE(test::type_name(sniff_path(path, 4096).r.sniff.type), c.want) << what;
    }
  }
}

// The corpus's ZIP-based files are named alike from a 4096-byte head and from the whole file.
TEST(FilesSniffFile, CorpusZipPackagesFromASmallHead) {
  TARVOK_REQUIRE_CORPUS();
  int checked = 0;
  for (const test::TruthRow& row : test::truth_rows()) {
    const TypeId truth = tarvok_type_lookup(row.truth.c_str());
    if (truth < 0 || !tarvok_type_is(truth, types::application_zip)) continue;
    const std::string path = test::corpus_dir() + "/" + row.file;
    const Sniffed whole = sniff_path(path, 0);
    const Sniffed head = sniff_path(path, 4096);
    EXPECT_EQ(test::type_name(head.r.sniff.type), test::type_name(whole.r.sniff.type)) << row.file;
    checked++;
  }
  EXPECT_GT(checked, 0);
}
