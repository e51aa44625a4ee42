// The batch runner: the same rows in the same order on one thread and on several; interrupts and
// a stopping receiver end the call with a prefix of the rows handed over.
#include "files/batch.h"

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/type_ids.h"
#include "file_fixtures.h"
#include "files/files.h"
#include "test_support.h"

namespace {
// What the two callbacks record, reached through the job's context pointer. Nothing here is
// locked, so the test relies on run_batch never running two callbacks at the same time.
struct Collected {
  std::vector<tarvok::BatchRow> rows;
  long polls = 0;
  long interrupt_on_poll = 0;  // 0: never
  uint64_t stop_after = 0;     // 0: never; otherwise deliver refuses once this many rows came
  bool registry_refused = true;
};

// False asks the batch to stop. The comparison is >= so that the refusal holds for later polls
// too: with interrupt_on_poll 3, polls 1 and 2 pass and the third and any after it refuse.
bool collect_poll(void* context) {
  Collected* c = static_cast<Collected*>(context);
  c->polls++;
  return !(c->interrupt_on_poll > 0 && c->polls >= c->interrupt_on_poll);
}

// Takes one block of rows and returns whether the batch may go on. `first` must equal the number
// of rows already held, so a gap, a repeat or a block out of order fails at once. The rows are
// copied, and nothing here needs the array after the return.
bool collect_rows(void* context, uint64_t first, const tarvok::BatchRow* rows, uint64_t count) {
  Collected* c = static_cast<Collected*>(context);
  EXPECT_EQ(first, c->rows.size()) << "rows arrive in input order";
  c->rows.insert(c->rows.end(), rows, rows + count);
  // The registry is read-only while the call runs.
  const TypeId id = tarvok_reg_add("application/x-during-batch", tarvok::types::text_plain, 0, 0,
                                   nullptr, nullptr, 0);
  // A registration that was accepted is noted and taken out again, so that one failure does not
  // change the types seen by later rows and tests.
  if (id != tarvok::kNoType) {
    c->registry_refused = false;
    tarvok_reg_remove(id);
  }
  // The check comes after the rows were added, so the block that triggers the stop is kept. With
  // stop_after 100 and blocks of 64, the first call holds 64 and goes on, the second holds 128 and
  // refuses.
  return !(c->stop_after > 0 && c->rows.size() >= c->stop_after);
}

// The job holds bare pointers to the paths, the options and `c`, so the caller keeps all three
// alive for the length of the call. Fields not set here stay zero from the initialiser.
tarvok::BatchReport run(const std::vector<const char*>& paths, uint64_t limit, int32_t threads,
                        Collected* c, const SniffOptions& options) {
  tarvok::BatchJob job = {};
  job.paths = paths.data();
  job.count = paths.size();
  job.limit = limit;
  job.want_complete = 1;
  job.options = &options;
  job.threads = threads;
  job.poll = collect_poll;
  job.deliver = collect_rows;
  job.context = c;
  return tarvok::run_batch(job);
}

// The corpus several times over, with a missing file, a directory and null paths among it.
std::vector<std::string> corpus_paths(std::vector<const char*>* out) {
  // The pointers put in `out` lead into the strings of the returned vector, so the caller has to
  // keep that vector for as long as it uses them. They are taken only after `all` is complete,
  // because growing the vector could move the strings.
  std::vector<std::string> names;
  for (const test::TruthRow& row : test::truth_rows()) names.push_back(test::corpus_dir() + "/" + row.file);
  names.push_back(test::corpus_dir() + "/no-such-file");
  names.push_back(test::corpus_dir());
  std::vector<std::string> all;
  for (int copy = 0; copy < 3; copy++) all.insert(all.end(), names.begin(), names.end());
  out->clear();
  // Entries 5, 102, 199 and so on become null while their text stays in `all`; the two lists keep
  // the same length and indexes.
  for (size_t i = 0; i < all.size(); i++) out->push_back(i % 97 == 5 ? nullptr : all[i].c_str());
  return all;
}

// Compares every byte of the result, including padding and the unused tail of any buffer in it.
// That is stricter than comparing fields: a byte left unset by one run would show up as a
// difference.
bool same_row(const tarvok::BatchRow& a, const tarvok::BatchRow& b) {
  return std::memcmp(&a.result, &b.result, sizeof a.result) == 0 && a.rejected == b.rejected &&
         a.skipped == b.skipped;
}
}  // namespace

TEST(Batch, SeveralThreadsGiveTheRowsOfOneInInputOrder) {
  TARVOK_REQUIRE_CORPUS();
  std::vector<const char*> paths;
  const std::vector<std::string> keep = corpus_paths(&paths);
  const SniffOptions options = test::options_for(0);
  for (uint64_t limit : {uint64_t{4096}, uint64_t{0}}) {
    Collected one, two, three;
    tarvok::BatchReport r1 = run(paths, limit, 1, &one, options);
    tarvok::BatchReport r2 = run(paths, limit, 2, &two, options);
    tarvok::BatchReport r3 = run(paths, limit, 3, &three, options);
    for (const tarvok::BatchReport& r : {r1, r2, r3}) {
      EXPECT_EQ(r.outcome, tarvok::kBatchDone);
      EXPECT_EQ(r.delivered, paths.size());
    }
    ASSERT_EQ(one.rows.size(), paths.size());
    ASSERT_EQ(two.rows.size(), paths.size());
    ASSERT_EQ(three.rows.size(), paths.size());
    int failed = 0, skipped = 0;
    for (size_t i = 0; i < paths.size(); i++) {
      EXPECT_TRUE(same_row(one.rows[i], two.rows[i])) << keep[i] << " limit " << limit;
      EXPECT_TRUE(same_row(one.rows[i], three.rows[i])) << keep[i] << " limit " << limit;
      failed += one.rows[i].result.failed;
      skipped += one.rows[i].skipped;
      // keep[i] still holds the directory's name where the path handed over was null, hence the
      // null check before expecting a directory answer.
      if (paths[i] != nullptr && keep[i] == test::corpus_dir()) {
        EXPECT_EQ(one.rows[i].result.sniff.type, tarvok::types::inode_directory);
      }
    }
    // The count also requires that null paths are not reported as failed, and that none of them
    // lands on a missing-file entry. Adding corpus files shifts the indexes and could bring that
    // about.
    EXPECT_EQ(failed, 3);  // the missing file, once per copy
    EXPECT_GT(skipped, 0);
    EXPECT_TRUE(one.registry_refused);
    EXPECT_TRUE(two.registry_refused);
  }
  // Once the call is over, registration works again.
  const TypeId id = tarvok_reg_add("application/x-after-batch", tarvok::types::text_plain, 0, 0,
                                   nullptr, nullptr, 0);
  EXPECT_NE(id, tarvok::kNoType);
  tarvok_reg_remove(id);
}

TEST(Batch, InterruptOrARefusingReceiverEndsTheCallWithAPrefix) {
  filetest::TempDir dir;
  ASSERT_TRUE(filetest::write_file(dir.file("a.txt"), test::bytes("hello\n")));
  const std::string path = dir.file("a.txt");
  // All 1000 entries point at the one string `path`, which therefore has to outlive both runs.
  std::vector<const char*> paths(1000, path.c_str());
  const SniffOptions options = test::options_for(0);
  for (int32_t threads : {1, 2}) {
    Collected interrupted;
    interrupted.interrupt_on_poll = 3;
    tarvok::BatchReport r = run(paths, 4096, threads, &interrupted, options);
    EXPECT_EQ(r.outcome, tarvok::kBatchInterrupted) << threads;
    // The interrupt comes early enough that some rows must be left undelivered; how many arrive is
    // left open, since it may depend on the threads. What is fixed is that the report counts
    // exactly the rows the receiver got.
    EXPECT_LT(r.delivered, paths.size());
    EXPECT_EQ(r.delivered, interrupted.rows.size());

    Collected stopping;
    // 100 is no multiple of the block size, so the stop falls inside a block and shows that blocks
    // are handed over whole.
    stopping.stop_after = 100;
    r = run(paths, 4096, threads, &stopping, options);
    EXPECT_EQ(r.outcome, tarvok::kBatchStopped) << threads;
    EXPECT_EQ(stopping.rows.size(), 128u);  // two blocks of 64: the second one said stop
    for (const tarvok::BatchRow& row : stopping.rows) {
      EXPECT_EQ(test::type_name(row.result.sniff.type), "text/plain");
    }
  }
}
