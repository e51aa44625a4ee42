// Files that change, vanish or misstate their size while the reader works on them, huge sparse
// files read through a small head, and paths the system refuses. The reader must answer each
// with a result or a failure text, never read outside its buffers, never claim a file complete
// that no longer holds its bytes, and close every file it opened.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/type_ids.h"
#include "file_fixtures.h"
#include "files/files.h"
#include "host_stub.h"
#include "ole2_builder.h"

namespace types = tarvok::types;

namespace {
constexpr uint64_t kGiB = uint64_t{1} << 30;

// Open descriptors of this process, or -1 where the system does not list them.
int open_fds() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int n = 0;
  while (readdir(dir) != nullptr) n++;
  closedir(dir);
  return n;
}

// Bytes this process has asked the system to read so far (its "rchar"), or -1 where the system
// does not say. A count of work, not of time: the same on a busy machine as on an idle one.
int64_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

using Outcome = filetest::Sniffed;

// What a predicate does to the file once the head is in and before the deep reads begin.
enum class Change { kNone, kEmpty, kHalf, kHeadOnly, kGrow, kDelete, kOverwrite };

struct ChangeContext {
  std::string path;
  uint64_t size;
  Change change;
};

int32_t change_file(void* context, TypeId) {
  const ChangeContext* c = static_cast<const ChangeContext*>(context);
  switch (c->change) {
    case Change::kNone: break;
    case Change::kEmpty: EXPECT_EQ(truncate(c->path.c_str(), 0), 0); break;
    case Change::kHalf: EXPECT_EQ(truncate(c->path.c_str(), static_cast<off_t>(c->size / 2)), 0); break;
    case Change::kHeadOnly: EXPECT_EQ(truncate(c->path.c_str(), 4096), 0); break;
    case Change::kGrow: EXPECT_EQ(truncate(c->path.c_str(), static_cast<off_t>(c->size + (1 << 20))), 0); break;
    case Change::kDelete: EXPECT_EQ(unlink(c->path.c_str()), 0); break;
    case Change::kOverwrite: {
      // Same size, other bytes: the deep reads find something else than the head promised.
      test::Bytes junk(c->size, 0xA7);
      EXPECT_TRUE(filetest::write_file(c->path, junk));
      break;
    }
  }
  return 1;
}

Outcome sniff_path(const std::string& path, uint64_t limit, int32_t want_complete,
                   TypePredicate predicate = nullptr, void* context = nullptr) {
  return filetest::sniff_path(path, limit, 0, want_complete, predicate, context);
}

// What holds for every answer of the reader.
void expect_sane(const Outcome& o, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_TRUE(o.r.failed == 0 || o.r.failed == 1);
  EXPECT_NE(std::memchr(o.r.message, 0, sizeof o.r.message), nullptr);
  if (o.r.failed) {
    EXPECT_GT(std::strlen(o.r.message), 0u);
  } else {
    EXPECT_TRUE(o.r.sniff.type >= 0 && o.r.sniff.type < tarvok::kTypeIdLimit) << o.r.sniff.type;
  }
  EXPECT_TRUE(o.r.complete >= -1 && o.r.complete <= 1);
  EXPECT_EQ(o.r.interrupted, 0);
}

struct Fixture {
  const char* name;
  test::Bytes bytes;
  bool judged;  // completeness can be told for this kind: the unchanged file is complete
};

// Files longer than a 4096-byte head, each of a kind whose reading goes back to the file: the
// ZIP windows, OLE2 sectors, an extension signature beyond a small head, and the completeness
// checks of ZIP, gzip and PDF.
std::vector<Fixture> fixtures() {
  std::vector<Fixture> out;
  out.push_back({"zip", filetest::zip_bytes({{"a.txt", test::Bytes(100000, 'a')},
                                             {"b.txt", test::bytes("b")}}), true});
  test::Bytes ole2 = test::build_ole2(
      {test::ole2_root(), test::ole2_stream(u"Workbook")});
  ole2.resize(ole2.size() + 20000, 0);
  out.push_back({"ole2", ole2, false});
  out.push_back({"gzip", filetest::gzip_member(test::Bytes(100000, 'g')), true});
  test::Bytes pdf = test::bytes("%PDF-1.4\n");
  pdf.resize(50000, ' ');
  test::Bytes tail = test::bytes("\nstartxref\n0\n%%EOF\n");
  pdf.insert(pdf.end(), tail.begin(), tail.end());
  out.push_back({"pdf", pdf, true});
  test::Bytes tar(20000, 0);
  std::memcpy(tar.data() + 257, "ustar", 5);
  out.push_back({"tar", tar, false});
  out.push_back({"text", test::Bytes(30000, 't'), false});
  return out;
}
}  // namespace

TEST(HostileFiles, FileChangedBetweenTheHeadAndTheDeepReads) {
  filetest::TempDir dir;
  const int fds = open_fds();
  const Change changes[] = {Change::kNone, Change::kEmpty,  Change::kHalf,     Change::kHeadOnly,
                            Change::kGrow, Change::kDelete, Change::kOverwrite};
  for (const Fixture& f : fixtures()) {
    for (Change change : changes) {
      for (uint64_t limit : {uint64_t{0}, uint64_t{16}, uint64_t{4096}}) {
        const std::string path = dir.file(f.name);
        ASSERT_TRUE(filetest::write_file(path, f.bytes));
        ChangeContext context = {path, f.bytes.size(), change};
        const Outcome o = sniff_path(path, limit, 1, change_file, &context);
        const std::string what = std::string(f.name) + " change " +
                                 std::to_string(static_cast<int>(change)) + " limit " +
                                 std::to_string(limit);
        expect_sane(o, what);
        EXPECT_EQ(o.r.failed, 0) << what << ": " << o.r.message;
        if (change == Change::kNone) {
          EXPECT_EQ(o.r.complete, f.judged ? 1 : -1) << what;
        }
        if (change == Change::kEmpty || change == Change::kHalf || change == Change::kHeadOnly) {
          EXPECT_NE(o.r.complete, 1) << what << ": a file that lost its bytes is not complete";
        }
      }
    }
  }
  EXPECT_EQ(open_fds(), fds);
}

TEST(HostileFiles, FileRewrittenAndDeletedWhileBeingRead) {
  // A second thread truncates, regrows, deletes and recreates the file without pause while the
  // reader works on it; every answer must still be a sane one.
  filetest::TempDir dir;
  const std::string path = dir.file("moving");
  const test::Bytes zip = filetest::zip_bytes({{"a.txt", test::Bytes(300000, 'a')}});
  const test::Bytes gz = filetest::gzip_member(test::Bytes(300000, 'g'));
  ASSERT_TRUE(filetest::write_file(path, zip));
  const int fds = open_fds();
  std::atomic<bool> stop(false);
  std::atomic<uint64_t> changes(0);
  std::thread mover([&] {
    for (uint64_t i = 0; !stop.load(); i++, changes++) {
      switch (i % 5) {
        case 0: (void)truncate(path.c_str(), 0); break;
        case 1: (void)filetest::write_file(path, i % 2 ? zip : gz); break;
        case 2: (void)truncate(path.c_str(), static_cast<off_t>(4096 + i % 100000)); break;
        case 3: (void)unlink(path.c_str()); break;
        case 4: (void)filetest::write_file(path, i % 3 ? gz : zip); break;
      }
    }
  });
  // A fixed number of reads, however fast either thread runs; the reads start once the file
  // has begun to change.
  constexpr int kRuns = 200;
  while (changes.load() == 0) std::this_thread::yield();
  for (int run = 0; run < kRuns; run++) {
    for (uint64_t limit : {uint64_t{0}, uint64_t{4096}}) {
      const Outcome o = sniff_path(path, limit, 1);
      expect_sane(o, "moving file, limit " + std::to_string(limit));
    }
  }
  stop.store(true);
  mover.join();
  EXPECT_GT(changes.load(), 1u);
  EXPECT_EQ(open_fds(), fds);
}

TEST(HostileFiles, SizeThatDisagreesWithTheContent) {
  // System files that measure 0 bytes but hold text, or 4096 bytes but hold a few.
  struct Case {
    const char* path;
  } cases[] = {{"/proc/self/status"}, {"/proc/cpuinfo"}, {"/sys/devices/system/cpu/online"}};
  for (const Case& c : cases) {
    if (access(c.path, R_OK) != 0) continue;
    for (uint64_t limit : {uint64_t{0}, uint64_t{4096}}) {
      const Outcome o = sniff_path(c.path, limit, 1);
      expect_sane(o, c.path);
      EXPECT_EQ(o.r.failed, 0) << c.path << ": " << o.r.message;
      EXPECT_EQ(o.r.sniff.type, types::text_plain) << c.path << " limit " << limit;
    }
  }
}

TEST(HostileFiles, SparseFileOfEightGiBThroughASmallHead) {
  // Only the head, the ZIP tail window, a few OLE2 sectors, the file's tail and the start of a
  // gzip stream are read: the bytes asked for stay far below the size.
  filetest::TempDir dir;
  const uint64_t size = 8 * kGiB;
  constexpr int64_t kMostBytesRead = 1 << 20;
  struct Case {
    const char* name;
    test::Bytes head;
    TypeId type;
    int32_t complete;
  } cases[] = {
      {"png", test::lit("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"), types::image_png, -1},
      {"zip", test::lit("PK\x03\x04\x14\0\0\0\0\0"), types::application_zip, 0},
      {"ole2", test::lit("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"), types::application_x_ole_storage, -1},
      {"gzip", test::lit("\x1f\x8b\x08\0\0\0\0\0\0\x03"), types::application_gzip, 0},
      {"pdf", test::bytes("%PDF-1.7\n"), types::application_pdf, 0},
      {"zeros", test::Bytes(1, 0), types::application_octet_stream, -1},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    if (!filetest::write_sparse(path, size, {{0, c.head}})) GTEST_SKIP() << "no sparse files here";
    const int64_t before = bytes_read_so_far();
    const Outcome o = sniff_path(path, 4096, 1);
    const int64_t after = bytes_read_so_far();
    expect_sane(o, c.name);
    EXPECT_EQ(o.r.failed, 0) << c.name << ": " << o.r.message;
    EXPECT_EQ(o.r.sniff.type, c.type) << c.name;
    EXPECT_EQ(o.r.complete, c.complete) << c.name;
    if (before >= 0 && after >= 0) {
      EXPECT_LT(after - before, kMostBytesRead) << c.name;
      std::printf("[ figures  ] %s: %lld bytes read\n", c.name,
                  static_cast<long long>(after - before));
    }
    std::remove(path.c_str());
  }
}

TEST(HostileFiles, PathsTheSystemRefuses) {
  filetest::TempDir dir;
  const std::string loop = dir.file("loop");
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  const std::string dangling = dir.file("dangling");
  ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dangling.c_str()), 0);
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {loop, ELOOP},
      {dangling, ENOENT},
      {dir.path + "/" + std::string(5000, 'n'), ENAMETOOLONG},
      {dir.file("nowhere") + "/x", ENOENT},
  };
  for (const Case& c : cases) {
    for (uint64_t limit : {uint64_t{0}, uint64_t{4096}}) {
      const Outcome o = sniff_path(c.path, limit, 1);
      EXPECT_EQ(o.r.failed, 1) << c.path.substr(0, 80);
      EXPECT_STREQ(o.r.message, std::strerror(c.error)) << c.path.substr(0, 80);
    }
  }
}

// With no limit a file is read only as far as its answer needs: a 1 GiB file whose first bytes
// decide costs its first read, not its size.
TEST(HostileFiles, NoLimitStopsOnceTheAnswerIsDecided) {
  filetest::TempDir dir;
  const uint64_t size = kGiB;
  // The first read, and the few bytes of /proc/self/io read to count them.
  constexpr int64_t kFirstRead = 65536 + 1024;
  const std::string path = dir.file("big.gif");
  if (!filetest::write_sparse(path, size, {{0, test::bytes("GIF89a")}})) {
    GTEST_SKIP() << "no sparse files here";
  }
  const int64_t before = bytes_read_so_far();
  const Outcome o = sniff_path(path, 0, 1);
  const int64_t after = bytes_read_so_far();
  EXPECT_EQ(o.r.failed, 0) << o.r.message;
  EXPECT_EQ(o.r.sniff.type, types::image_gif);
  EXPECT_EQ(o.r.decided_at, -1);
  if (before >= 0 && after >= 0) {
    EXPECT_LE(after - before, kFirstRead);
    std::printf("[ figures  ] 1 GiB gif, no limit: %lld bytes read\n",
                static_cast<long long>(after - before));
  }
  // Text depends on every byte: a text file is read to its end, growing the read.
  const std::string text_path = dir.file("words.txt");
  test::Bytes words;
  while (words.size() < 300000) {
    const test::Bytes line = test::bytes("a few plain words on a line\n");
    words.insert(words.end(), line.begin(), line.end());
  }
  words[words.size() - 2] = 0xE9;  // the last line decides the charset
  ASSERT_TRUE(filetest::write_file(text_path, words));
  const Outcome t = sniff_path(text_path, 0, 0);
  EXPECT_EQ(t.r.sniff.charset, kCharsetIso88591);
  EXPECT_EQ(t.r.decided_at, -1);
  const Outcome head = sniff_path(text_path, 65536, 0);
  EXPECT_EQ(head.r.decided_at, 65536);
}
