#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "file_fixtures.h"
#include "files/files.h"
#include "host_stub.h"

namespace {
constexpr uint64_t kMiB = 1048576;

struct OpenFile {
  int fd;
  explicit OpenFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY)) {}
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
};
}  // namespace

TEST(FilesReadBuffer, GrowsByDoublingCappedAtTheLimit) {
  struct Case {
    uint64_t limit;
    int64_t file_size;  // 0 or less: not known
    uint64_t capacity_before;
    uint64_t capacity_after;
  } cases[] = {
      {1000, 10, 0, 1000},             // the first allocation never exceeds the limit
      {1048576, 100000, 0, 131072},    // 4096 doubled five times
      {1048576, 50, 131072, 131072},   // a smaller file keeps the buffer
      {10000, 9000, 0, 10000},         // 4096, 8192, then the limit
      {65536, 0, 0, 4096},             // a file that measures empty gets the default buffer
      {100, -1, 0, 100},               // size not known: min(4096, limit)
      {65536, -1, 8192, 8192},         // size not known: an existing buffer is kept
      {65536, 3 * kMiB, 4096, 65536},
  };
  for (const Case& c : cases) {
    tarvok::ReadBuffer buffer;
    if (c.capacity_before) {
      ASSERT_TRUE(tarvok::grow_buffer(&buffer, c.capacity_before));
    }
    EXPECT_TRUE(tarvok::size_head_buffer(&buffer, c.file_size, c.limit));
    EXPECT_EQ(buffer.capacity, c.capacity_after) << c.limit << " " << c.file_size;
  }
}

TEST(FilesReadBuffer, AHeadThatCannotBeAllocatedLeavesTheBufferAsItWas) {
  tarvok::ReadBuffer buffer;
  ASSERT_TRUE(tarvok::grow_buffer(&buffer, 4096));
  buffer.data[0] = 7;
  EXPECT_FALSE(tarvok::size_head_buffer(&buffer, INT64_MAX, UINT64_MAX));
  EXPECT_EQ(buffer.capacity, 4096u);
  EXPECT_EQ(buffer.data[0], 7);
}

TEST(FilesWholeRead, PollsOncePerFourMiBAndStopsOnInterrupt) {
  filetest::TempDir dir;
  const std::string path = dir.file("big");
  ASSERT_TRUE(filetest::write_sparse(path, 12 * kMiB, {{12 * kMiB - 3, test::bytes("end")}}));
  struct Case {
    uint64_t size;
    long interrupt_on;
    tarvok::FileRead outcome;
    long polls;
  } cases[] = {
      {9 * kMiB, 0, tarvok::kFileReadDone, 2},  // before the 4th and the 8th chunk
      {12 * kMiB, 0, tarvok::kFileReadDone, 3},
      {4 * kMiB - 1, 0, tarvok::kFileReadDone, 0},
      {12 * kMiB, 2, tarvok::kFileReadInterrupted, 2},
  };
  for (const Case& c : cases) {
    OpenFile file(path);
    host_stub::interrupt_on_poll(c.interrupt_on);
    tarvok::ReadBuffer buffer;
    tarvok::FileBytes got;
    EXPECT_EQ(tarvok::read_file(file.fd, c.size, 0, &buffer, &got), c.outcome) << c.size;
    EXPECT_EQ(host_stub::polls(), c.polls) << c.size;
    if (c.outcome == tarvok::kFileReadDone) {
      EXPECT_EQ(got.count, c.size);
      if (c.size == 12 * kMiB) {
        EXPECT_EQ(std::string(buffer.data + got.count - 3, buffer.data + got.count), "end");
      }
    }
  }
  host_stub::interrupt_on_poll(0);
}

// A file whose status shows fewer bytes than it holds (those of /proc show 0) and one that
// shrank since: what is read is what the file gives, within the limit.
TEST(FilesWholeRead, SizeZeroReadsToTheEndWithinTheLimit) {
  filetest::TempDir dir;
  test::Bytes content(10000);
  for (size_t i = 0; i < content.size(); i++) content[i] = static_cast<uint8_t>('a' + i % 26);
  ASSERT_TRUE(filetest::write_file(dir.file("f"), content));
  struct Case {
    uint64_t size;   // as measured
    uint64_t limit;  // 0: none
    uint64_t count;
    int32_t reached_end;
  } cases[] = {
      {0, 0, 10000, 1},       // grows 4096 -> 8192 -> 16384
      {0, 1000000, 10000, 1},
      {0, 5000, 5000, 0},      // stops at the limit
      {0, 100, 100, 0},
      {20000, 0, 10000, 1},    // shrank since it was measured
      {10000, 4096, 4096, 0},
      {10000, 0, 10000, 1},
  };
  for (const Case& c : cases) {
    OpenFile file(dir.file("f"));
    tarvok::ReadBuffer buffer;
    tarvok::FileBytes got;
    ASSERT_EQ(tarvok::read_file(file.fd, c.size, c.limit, &buffer, &got), tarvok::kFileReadDone);
    EXPECT_EQ(got.count, c.count) << c.size << " " << c.limit;
    EXPECT_EQ(got.reached_end, c.reached_end) << c.size << " " << c.limit;
    EXPECT_EQ(test::Bytes(buffer.data, buffer.data + got.count),
              test::Bytes(content.begin(), content.begin() + static_cast<long>(got.count)));
  }
}

TEST(FilesReadAt, ReadsWithinTheFileOnly) {
  filetest::TempDir dir;
  ASSERT_TRUE(filetest::write_file(dir.file("f"), test::bytes("0123456789")));
  OpenFile file(dir.file("f"));
  tarvok::FileSource source = {file.fd, 10};
  uint8_t out[16] = {0};
  EXPECT_EQ(tarvok::file_read_at(&source, 2, 3, out), out);
  EXPECT_EQ(std::string(out, out + 3), "234");
  EXPECT_EQ(tarvok::file_read_at(&source, 7, 3, out), out);
  EXPECT_EQ(tarvok::file_read_at(&source, 10, 0, out), out);
  EXPECT_EQ(tarvok::file_read_at(&source, 8, 3, out), nullptr);
  EXPECT_EQ(tarvok::file_read_at(&source, 11, 0, out), nullptr);
  EXPECT_EQ(tarvok::file_read_at(&source, UINT64_MAX, 1, out), nullptr);
  EXPECT_EQ(tarvok::file_read_at(&source, 1, UINT64_MAX, out), nullptr);
  // A size larger than what is on disk (the file shrank) gives a short read.
  tarvok::FileSource stale = {file.fd, 20};
  EXPECT_EQ(tarvok::file_read_at(&stale, 8, 4, out), nullptr);
}

TEST(FilesGzipRefill, PollsEverySixtyFourthRequestAndStaysStoppedAfterAnInterrupt) {
  filetest::TempDir dir;
  const std::string path = dir.file("g");
  ASSERT_TRUE(filetest::write_sparse(path, 70 * 65536, {}));
  OpenFile file(path);
  tarvok::GzipFileSource source = {file.fd, 0, 0, 0};
  std::vector<uint8_t> buf(65536);
  host_stub::interrupt_on_poll(2);
  int requests = 0;
  for (; requests < 200; requests++) {
    if (tarvok::gzip_file_refill(&source, buf.data(), buf.size()) == 0) break;
    if (requests < 63) {
      ASSERT_EQ(host_stub::polls(), 0) << requests;
    }
  }
  EXPECT_EQ(host_stub::polls(), 1);  // the 64th request polled, and the file ran out at 70
  EXPECT_EQ(requests, 70);
  EXPECT_EQ(source.interrupted, 0);

  source = {file.fd, 0, 0, 0};
  host_stub::interrupt_on_poll(1);
  for (requests = 0; requests < 100; requests++) {
    if (tarvok::gzip_file_refill(&source, buf.data(), buf.size()) == 0) break;
  }
  EXPECT_EQ(requests, 63);
  EXPECT_EQ(source.interrupted, 1);
  EXPECT_EQ(tarvok::gzip_file_refill(&source, buf.data(), buf.size()), 0u);
  EXPECT_EQ(host_stub::polls(), 1);
  host_stub::interrupt_on_poll(0);
}
