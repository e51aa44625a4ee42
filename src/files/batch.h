// Sniffing many paths: the per-file sniff over a list of paths on one or more threads. Worker
// threads run only the R-free core; the calling thread polls for interrupts and receives the rows
// in input order, a block at a time, so that memory stays bounded however long the list.
#ifndef TARVOK_FILES_BATCH_H
#define TARVOK_FILES_BATCH_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// Most threads a call runs.
constexpr int32_t kMaxBatchThreads = 64;
// Rows handed to the caller at once, and taken by a worker at once.
constexpr uint64_t kBatchBlock = 64;

// One path's row.
struct BatchRow {
  FileSniffResult result;
  int32_t rejected;  // the predicate rejected the quick answer
  int32_t skipped;   // the path was null: nothing was done
};

// Polled on the calling thread: false when the user interrupted.
typedef bool (*BatchPoll)(void* context);
// Receives rows [first, first + count) on the calling thread, in order; false stops the call.
typedef bool (*BatchDeliver)(void* context, uint64_t first, const BatchRow* rows, uint64_t count);

struct BatchJob {
  const char* const* paths;  // UTF-8; a null path gives a skipped row
  uint64_t count;
  uint64_t limit;  // as sniff_file takes it: 0 reads whole files
  int32_t want_complete;
  const SniffOptions* options;
  TypePredicate predicate;  // may be null; must be safe to call from several threads
  void* predicate_context;
  int32_t threads;  // 1 runs everything on the calling thread; clamped to 1..kMaxBatchThreads
  BatchPoll poll;
  BatchDeliver deliver;
  void* context;  // of poll and deliver
};

enum BatchOutcome : int32_t {
  kBatchDone,
  kBatchInterrupted,  // a poll said so; rows up to `delivered` were handed over
  kBatchStopped,      // deliver returned false
  kBatchNoMemory,     // the rows of a block could not be allocated
};

struct BatchReport {
  BatchOutcome outcome;
  uint64_t delivered;  // rows handed over and accepted, from the first
};

// Read-ahead hints over a list of paths read one after another. While head reads find the
// system's file cache warm nothing is asked; once a read of the current stretch waited for the
// disk, the paths ahead of the one being read are hinted, so that the disk works on several
// files at once instead of one after another.
struct ReadAhead {
  bool cold = false;
  uint64_t hinted_to = 0;  // paths before this one were hinted or read
  // A new stretch (a block of paths): no hints until its next miss, so that a warm stretch
  // after a cold one soon stops asking.
  void restart() { cold = false; }
  // After path i (of those before `end`) was read: the paths [*from, *to) to hint now. False
  // when there are none.
  bool next_hints(uint64_t i, int32_t missed, uint64_t end, uint64_t* from, uint64_t* to);
};
// Hints the head (at most `limit` bytes, 0: no limit) of the file at `path`.
void give_read_hint(const char* path, uint64_t limit);
// Hints given, over all calls and threads (the tests read it).
uint64_t read_hints_given();

// Runs the job. Rows go to `deliver` in input order; an interrupted file is never delivered.
// While it runs with more than one thread, the registry of run-time types refuses changes.
BatchReport run_batch(const BatchJob& job);
}  // namespace tarvok
#endif
