#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "file_fixtures.h"
#include "files/files.h"
#include "files/host.h"
#include "host_stub.h"

namespace {
constexpr uint64_t kMiB = 1048576;

struct BufferCase {
  uint64_t limit;
  uint64_t file_size;  // UINT64_MAX: the path names no file
  uint64_t capacity_before;
  uint64_t capacity_after;
};

struct OpenFile {
  FILE* f;
  explicit OpenFile(const std::string& path) : f(std::fopen(path.c_str(), "rb")) {}
  ~OpenFile() {
    if (f) std::fclose(f);
  }
};
}  // namespace

TEST(FilesReadBuffer, GrowsByDoublingCappedAtTheLimit) {
  const BufferCase cases[] = {
      {1000, 10, 0, 1000},               // the first allocation never exceeds the limit
      {1048576, 100000, 0, 131072},      // 4096 doubled five times
      {1048576, 50, 131072, 131072},     // a smaller file keeps the buffer
      {10000, 9000, 0, 10000},           // 4096, 8192, then the limit
      {65536, 0, 0, 4096},               // an empty file still gets the default buffer
      {100, UINT64_MAX, 0, 100},         // no file: min(4096, limit)
      {65536, UINT64_MAX, 8192, 8192},   // no file: an existing buffer is kept
      {65536, 3 * kMiB, 4096, 65536},
  };
  filetest::TempDir dir;
  for (const BufferCase& c : cases) {
    std::string path = dir.file("missing");
    if (c.file_size != UINT64_MAX) {
      path = dir.file("f" + std::to_string(c.file_size));
      ASSERT_TRUE(filetest::write_sparse(path, c.file_size, {}));
    }
    tarvok::ReadBuffer buffer = {nullptr, 0};
    if (c.capacity_before) {
      buffer.data = static_cast<uint8_t*>(tarvok::transient_alloc(c.capacity_before));
      buffer.capacity = c.capacity_before;
    }
    uint8_t* data_before = buffer.data;
    tarvok::ensure_read_buffer(&buffer, path.c_str(), c.limit);
    EXPECT_EQ(buffer.capacity, c.capacity_after) << c.limit << " " << c.file_size;
    EXPECT_EQ(buffer.data == data_before, c.capacity_after == c.capacity_before);
    host_stub::release_all();
  }
  // A directory is not a regular file: it gets the default buffer.
  tarvok::ReadBuffer buffer = {nullptr, 0};
  tarvok::ensure_read_buffer(&buffer, dir.path.c_str(), 65536);
  EXPECT_EQ(buffer.capacity, 4096u);
  host_stub::release_all();
}

TEST(FilesWholeRead, EmptyFileGivesOneByteBufferAndNoBytes) {
  filetest::TempDir dir;
  ASSERT_TRUE(filetest::write_file(dir.file("empty"), {}));
  OpenFile file(dir.file("empty"));
  uint8_t* data = nullptr;
  uint64_t count = 99;
  ASSERT_EQ(tarvok::read_whole_file(file.f, 0, &data, &count), tarvok::kWholeReadDone);
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(count, 0u);
  std::free(data);
}

TEST(FilesWholeRead, PollsOncePerFourMiBAndStopsOnInterrupt) {
  filetest::TempDir dir;
  const std::string path = dir.file("big");
  ASSERT_TRUE(filetest::write_sparse(path, 12 * kMiB, {{12 * kMiB - 3, test::bytes("end")}}));
  struct Case {
    uint64_t size;
    long interrupt_on;
    tarvok::WholeRead outcome;
    long polls;
  } cases[] = {
      {9 * kMiB, 0, tarvok::kWholeReadDone, 2},  // before the 4th and the 8th chunk
      {12 * kMiB, 0, tarvok::kWholeReadDone, 3},
      {4 * kMiB - 1, 0, tarvok::kWholeReadDone, 0},
      {12 * kMiB, 2, tarvok::kWholeReadInterrupted, 2},
  };
  for (const Case& c : cases) {
    OpenFile file(path);
    host_stub::interrupt_on_poll(c.interrupt_on);
    uint8_t* data = nullptr;
    uint64_t count = 0;
    EXPECT_EQ(tarvok::read_whole_file(file.f, c.size, &data, &count), c.outcome) << c.size;
    EXPECT_EQ(host_stub::polls(), c.polls) << c.size;
    if (c.outcome == tarvok::kWholeReadDone) {
      EXPECT_EQ(count, c.size);
      if (c.size == 12 * kMiB) {
        EXPECT_EQ(std::string(data + count - 3, data + count), "end");
      }
      std::free(data);
    }
  }
  host_stub::interrupt_on_poll(0);
}

TEST(FilesWholeRead, ShortFileGivesTheBytesThatCame) {
  filetest::TempDir dir;
  ASSERT_TRUE(filetest::write_file(dir.file("f"), test::bytes("hello")));
  OpenFile file(dir.file("f"));
  uint8_t* data = nullptr;
  uint64_t count = 0;
  ASSERT_EQ(tarvok::read_whole_file(file.f, 100, &data, &count), tarvok::kWholeReadDone);
  EXPECT_EQ(count, 5u);
  std::free(data);
}

TEST(FilesReadAt, ReadsWithinTheFileOnly) {
  filetest::TempDir dir;
  ASSERT_TRUE(filetest::write_file(dir.file("f"), test::bytes("0123456789")));
  OpenFile file(dir.file("f"));
  tarvok::FileSource source = {file.f, 10};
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
  tarvok::FileSource stale = {file.f, 20};
  EXPECT_EQ(tarvok::file_read_at(&stale, 8, 4, out), nullptr);
}

TEST(FilesGzipRefill, PollsEverySixtyFourthRequestAndStaysStoppedAfterAnInterrupt) {
  filetest::TempDir dir;
  const std::string path = dir.file("g");
  ASSERT_TRUE(filetest::write_sparse(path, 70 * 65536, {}));
  OpenFile file(path);
  tarvok::GzipFileSource source = {file.f, 0, 0};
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

  ASSERT_EQ(std::fseek(file.f, 0, SEEK_SET), 0);
  source = {file.f, 0, 0};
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
