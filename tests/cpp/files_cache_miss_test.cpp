// Reads that tell a cold file cache from a warm one, and the batch runner's read-ahead hints:
// given only once a head read waited for the disk, never changing a row.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_fixtures.h"
#include "files/batch.h"
#include "files/files.h"
#include "files/platform.h"

namespace {
constexpr uint64_t kFileBytes = 65536;

// Writes the file to disk and drops its cached pages; false when some page stayed cached (a
// file system held in memory, say), so that a cold read cannot be staged here.
bool make_cold(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool cold = false;
  struct stat st;
  if (fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 &&
      fstat(fd, &st) == 0 && st.st_size > 0) {
    void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
      std::vector<unsigned char> resident((static_cast<size_t>(st.st_size) + page - 1) / page);
      cold = mincore(map, static_cast<size_t>(st.st_size), resident.data()) == 0;
      for (unsigned char r : resident) cold = cold && (r & 1) == 0;
      munmap(map, static_cast<size_t>(st.st_size));
    }
  }
  close(fd);
  return cold;
}

test::Bytes text_of(int which) {
  test::Bytes bytes;
  const std::string line = "line " + std::to_string(which) + " of a plain text file\n";
  while (bytes.size() + line.size() <= kFileBytes) bytes.insert(bytes.end(), line.begin(), line.end());
  bytes.resize(kFileBytes, '\n');
  return bytes;
}

bool keep_rows(void* context, uint64_t, const tarvok::BatchRow* rows, uint64_t count) {
  auto* out = static_cast<std::vector<tarvok::BatchRow>*>(context);
  out->insert(out->end(), rows, rows + count);
  return true;
}

std::vector<tarvok::BatchRow> run(const std::vector<const char*>& paths, int32_t threads) {
  const SniffOptions options = tarvok::default_options();
  std::vector<tarvok::BatchRow> rows;
  tarvok::BatchJob job = {};
  job.paths = paths.data();
  job.count = paths.size();
  job.limit = kFileBytes;
  job.options = &options;
  job.threads = threads;
  job.deliver = keep_rows;
  job.context = &rows;
  EXPECT_EQ(tarvok::run_batch(job).outcome, tarvok::kBatchDone);
  return rows;
}
}  // namespace

TEST(FilesCacheMiss, AColdReadIsNotedAndReadsTheSameBytes) {
  filetest::TempDir dir;
  const std::string path = dir.file("cold.txt");
  const test::Bytes bytes = text_of(1);
  ASSERT_TRUE(filetest::write_file(path, bytes));
  const bool cold = make_cold(path);
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  struct Case {
    uint64_t offset, length;
  } cases[] = {{0, kFileBytes}, {4096, 100}, {kFileBytes - 10, 100}, {kFileBytes, 10}};
  std::vector<uint8_t> got(kFileBytes);
  int32_t missed = 0;
  EXPECT_EQ(tarvok::read_at_noting_misses(fd, 0, got.data(), kFileBytes, &missed),
            static_cast<int64_t>(kFileBytes));
  EXPECT_EQ(std::memcmp(got.data(), bytes.data(), kFileBytes), 0);
#if defined(__linux__)
  if (cold) {
    EXPECT_EQ(missed, 1) << "the first read found its pages on disk only";
  }
#endif
  // Now cached: no miss, and the bytes and counts of a plain positioned read.
  for (const Case& c : cases) {
    missed = 0;
    std::vector<uint8_t> a(c.length), b(c.length);
    const int64_t n = tarvok::read_at_noting_misses(fd, c.offset, a.data(), c.length, &missed);
    EXPECT_EQ(n, tarvok::read_at(fd, c.offset, b.data(), c.length)) << c.offset;
    EXPECT_EQ(a, b) << c.offset;
    EXPECT_EQ(missed, 0) << c.offset;
  }
  close(fd);
}

TEST(FilesCacheMiss, HintsFollowAColdReadAndLeaveTheRowsAsTheyWere) {
  filetest::TempDir dir;
  std::vector<std::string> names;
  constexpr int kFiles = 100;  // two blocks of the runner
  for (int i = 0; i < kFiles; i++) {
    names.push_back(dir.file("f" + std::to_string(i) + ".txt"));
    ASSERT_TRUE(filetest::write_file(names.back(), text_of(i)));
  }
  names.push_back(dir.file("missing"));
  names.push_back(dir.path);
  std::vector<const char*> paths;
  for (const std::string& n : names) paths.push_back(n.c_str());
  paths[7] = nullptr;

  for (int32_t threads : {1, 2}) {
    bool cold = true;
    for (int i = 0; i < kFiles; i++) cold = make_cold(names[static_cast<size_t>(i)]) && cold;
    const uint64_t before = tarvok::read_hints_given();
    const std::vector<tarvok::BatchRow> cold_rows = run(paths, threads);
    const uint64_t cold_hints = tarvok::read_hints_given() - before;
    const std::vector<tarvok::BatchRow> warm_rows = run(paths, threads);
    EXPECT_EQ(tarvok::read_hints_given() - before, cold_hints) << "a warm cache gives no hints";
#if defined(__linux__)
    if (cold) {
      EXPECT_GT(cold_hints, 0u) << threads;
    }
#endif
    // Each path is hinted once at most, never the first of a block (nothing was read before
    // it) and never a null one.
    const uint64_t blocks = (paths.size() + tarvok::kBatchBlock - 1) / tarvok::kBatchBlock;
    EXPECT_LE(cold_hints, paths.size() - 1 - blocks) << threads;
    ASSERT_EQ(cold_rows.size(), paths.size());
    ASSERT_EQ(warm_rows.size(), paths.size());
    for (size_t i = 0; i < paths.size(); i++) {
      EXPECT_EQ(std::memcmp(&cold_rows[i].result, &warm_rows[i].result, sizeof cold_rows[i].result), 0)
          << i;
      EXPECT_EQ(cold_rows[i].skipped, warm_rows[i].skipped) << i;
    }
  }
}
