// The batch runner. With one thread the calling thread reads every file; with more, workers take
// blocks of paths in turn and fill a ring of blocks that the calling thread hands over in order.
#include "files/batch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "catalogue/registry.h"
#include "files/files.h"
#include "files/host.h"
#include "files/platform.h"

namespace tarvok {
namespace {
// Blocks in flight per worker: enough that a slow file does not stall the others.
constexpr uint64_t kBlocksPerThread = 4;
// The calling thread polls at least this often while files are being read.
constexpr std::chrono::milliseconds kPollInterval(20);
// Once a head read has waited for the disk, the system is asked to start reading this many
// paths ahead of the one being read, so that the disk works on several files at once instead
// of one after another. A warm cache gives no misses, so it costs nothing there.
constexpr uint64_t kHintAhead = 16;
// The most bytes of one file a hint asks for: a whole-file read of a large file goes at its own
// pace instead of filling the cache ahead of it.
constexpr uint64_t kHintBytes = 1048576;

// Holds the registry still for the length of a call.
struct RegistryHold {
  RegistryHold() { hold_registry(); }
  ~RegistryHold() { release_registry(); }
  RegistryHold(const RegistryHold&) = delete;
  RegistryHold& operator=(const RegistryHold&) = delete;
};

// Sets the readers' poll of this thread for the scope.
struct ReadPollScope {
  ReadPoll before;
  explicit ReadPollScope(ReadPoll poll) : before(set_read_poll(poll)) {}
  ~ReadPollScope() { set_read_poll(before); }
  ReadPollScope(const ReadPollScope&) = delete;
  ReadPollScope& operator=(const ReadPollScope&) = delete;
};

// Rows of several blocks on the C heap; a failed allocation is a value.
struct RowStore {
  BatchRow* rows = nullptr;
  explicit RowStore(uint64_t count) {
    rows = static_cast<BatchRow*>(std::malloc(static_cast<size_t>(count) * sizeof(BatchRow)));
  }
  ~RowStore() { std::free(rows); }
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;
};

std::atomic<uint64_t> g_read_hints{0};

bool no_poll(void*) { return true; }

// Hints the paths after path i that `ahead` asks for, up to `end`.
void read_ahead(const BatchJob& job, ReadAhead* ahead, uint64_t i, int32_t missed, uint64_t end) {
  uint64_t from = 0;
  uint64_t to = 0;
  if (!ahead->next_hints(i, missed, end, &from, &to)) return;
  for (uint64_t j = from; j < to; j++) {
    if (job.paths[j] != nullptr) give_read_hint(job.paths[j], job.limit);
  }
}

// One path into its row; false when the file was interrupted.
bool sniff_row(const BatchJob& job, uint64_t i, ReadBuffer* buffer, BatchRow* row,
               int32_t* missed) {
  row->rejected = 0;
  row->skipped = 0;
  const char* path = job.paths[i];
  if (path == nullptr) {
    std::memset(&row->result, 0, sizeof row->result);
    row->skipped = 1;
    return true;
  }
  FileRequest request;
  request.path = path;
  request.options = job.options;
  request.limit = job.limit;
  request.want_complete = job.want_complete;
  request.buffer = buffer;
  request.predicate = job.predicate;
  request.predicate_context = job.predicate_context;
  request.cache_missed = missed;
  row->rejected = sniff_file(request, &row->result);
  return row->result.interrupted == 0;
}

BatchReport run_on_caller(const BatchJob& job, BatchPoll poll) {
  RowStore store(kBatchBlock);
  if (store.rows == nullptr) return {kBatchNoMemory, 0};
  ReadPollScope scope({poll, job.context});
  ReadBuffer buffer;
  auto last_poll = std::chrono::steady_clock::now();
  ReadAhead ahead;
  for (uint64_t first = 0; first < job.count; first += kBatchBlock) {
    const uint64_t n = job.count - first < kBatchBlock ? job.count - first : kBatchBlock;
    ahead.restart();
    for (uint64_t k = 0; k < n; k++) {
      int32_t missed = 0;
      if (!sniff_row(job, first + k, &buffer, &store.rows[k], &missed)) {
        if (k > 0 && !job.deliver(job.context, first, store.rows, k)) return {kBatchStopped, first};
        return {kBatchInterrupted, first + k};
      }
      read_ahead(job, &ahead, first + k, missed, job.count);
      // Files on a slow disk can take long each: poll by time as well as by count.
      const auto now = std::chrono::steady_clock::now();
      if (now - last_poll >= kPollInterval && k + 1 < n) {
        last_poll = now;
        if (!poll(job.context)) {
          if (!job.deliver(job.context, first, store.rows, k + 1)) return {kBatchStopped, first};
          return {kBatchInterrupted, first + k + 1};
        }
      }
    }
    if (!job.deliver(job.context, first, store.rows, n)) return {kBatchStopped, first};
    last_poll = std::chrono::steady_clock::now();
    if (first + n < job.count && !poll(job.context)) return {kBatchInterrupted, first + n};
  }
  return {kBatchDone, job.count};
}

// What the workers and the calling thread share.
struct Shared {
  const BatchJob* job;
  uint64_t blocks;      // blocks in the job
  uint64_t window;      // blocks in the ring
  BatchRow* rows;       // window * kBatchBlock rows
  std::vector<uint64_t> filled;  // per ring slot: rows done, once the block is finished
  std::vector<char> done;        // per ring slot: the block in it is finished
  std::atomic<uint64_t> next_block{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable block_done;
  std::condition_variable slot_free;
  uint64_t handed = 0;  // blocks handed over (guarded by mutex)
};

bool worker_poll(void* context) {
  return !static_cast<Shared*>(context)->stop.load(std::memory_order_relaxed);
}

void work(Shared* shared) {
  ReadPollScope scope({worker_poll, shared});
  ReadBuffer buffer;
  const BatchJob& job = *shared->job;
  for (;;) {
    const uint64_t b = shared->next_block.fetch_add(1);
    if (b >= shared->blocks) return;
    {
      std::unique_lock<std::mutex> lock(shared->mutex);
      shared->slot_free.wait(lock, [&] {
        return shared->stop.load() || b < shared->handed + shared->window;
      });
    }
    if (shared->stop.load()) return;
    const uint64_t slot = b % shared->window;
    BatchRow* rows = shared->rows + slot * kBatchBlock;
    const uint64_t first = b * kBatchBlock;
    const uint64_t n = job.count - first < kBatchBlock ? job.count - first : kBatchBlock;
    ReadAhead ahead;
    uint64_t k = 0;
    while (k < n && !shared->stop.load(std::memory_order_relaxed)) {
      int32_t missed = 0;
      if (!sniff_row(job, first + k, &buffer, &rows[k], &missed)) break;
      read_ahead(job, &ahead, first + k, missed, first + n);
      k++;
    }
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->filled[slot] = k;
      shared->done[slot] = 1;
    }
    shared->block_done.notify_one();
    if (k < n) return;
  }
}

BatchReport run_on_workers(const BatchJob& job, BatchPoll poll, int32_t threads) {
  Shared shared;
  shared.job = &job;
  shared.blocks = (job.count + kBatchBlock - 1) / kBatchBlock;
  shared.window = kBlocksPerThread * static_cast<uint64_t>(threads);
  RowStore store(shared.window * kBatchBlock);
  if (store.rows == nullptr) return {kBatchNoMemory, 0};
  shared.rows = store.rows;
  shared.filled.assign(shared.window, 0);
  shared.done.assign(shared.window, 0);

  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(threads));
  for (int32_t t = 0; t < threads; t++) {
    try {
      workers.emplace_back(work, &shared);
    } catch (const std::system_error&) {
      break;  // run with the workers there are
    }
  }
  if (workers.empty()) return run_on_caller(job, poll);

  BatchReport report = {kBatchDone, 0};
  for (uint64_t b = 0; b < shared.blocks && report.outcome == kBatchDone; b++) {
    const uint64_t slot = b % shared.window;
    const uint64_t first = b * kBatchBlock;
    const uint64_t n = job.count - first < kBatchBlock ? job.count - first : kBatchBlock;
    uint64_t filled = 0;
    bool interrupted = false;
    {
      std::unique_lock<std::mutex> lock(shared.mutex);
      while (!shared.done[slot]) {
        if (shared.block_done.wait_for(lock, kPollInterval) == std::cv_status::timeout) {
          lock.unlock();
          interrupted = !poll(job.context);
          lock.lock();
          if (interrupted) break;
        }
      }
      if (!interrupted) filled = shared.filled[slot];
    }
    if (interrupted) {
      report = {kBatchInterrupted, first};
      break;
    }
    if (filled > 0 && !job.deliver(job.context, first, shared.rows + slot * kBatchBlock, filled)) {
      report = {kBatchStopped, first};
      break;
    }
    if (filled < n) {
      report = {kBatchInterrupted, first + filled};
      break;
    }
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.done[slot] = 0;
      shared.handed = b + 1;
    }
    shared.slot_free.notify_all();
    report.delivered = first + n;
    if (b + 1 < shared.blocks && !poll(job.context)) {
      report = {kBatchInterrupted, first + n};
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.stop.store(true);
  }
  shared.slot_free.notify_all();
  for (std::thread& w : workers) w.join();
  return report;
}
}  // namespace

bool ReadAhead::next_hints(uint64_t i, int32_t missed, uint64_t end, uint64_t* from,
                           uint64_t* to) {
  if (missed) cold = true;
  if (!cold || i + 1 >= end) return false;
  if (hinted_to < i + 1) hinted_to = i + 1;
  const uint64_t until = end - (i + 1) > kHintAhead ? i + 1 + kHintAhead : end;
  if (hinted_to >= until) return false;
  *from = hinted_to;
  *to = until;
  hinted_to = until;
  return true;
}

void give_read_hint(const char* path, uint64_t limit) {
  hint_read(path, limit != 0 && limit < kHintBytes ? limit : kHintBytes);
  g_read_hints.fetch_add(1, std::memory_order_relaxed);
}

uint64_t read_hints_given() { return g_read_hints.load(); }

BatchReport run_batch(const BatchJob& job) {
  RegistryHold hold;
  const BatchPoll poll = job.poll ? job.poll : no_poll;
  int32_t threads = job.threads < 1 ? 1 : job.threads;
  if (threads > kMaxBatchThreads) threads = kMaxBatchThreads;
  const uint64_t blocks = (job.count + kBatchBlock - 1) / kBatchBlock;
  // More workers than blocks would only wait.
  if (static_cast<uint64_t>(threads) > blocks) threads = static_cast<int32_t>(blocks);
  if (threads <= 1) return run_on_caller(job, poll);
  return run_on_workers(job, poll, threads);
}
}  // namespace tarvok
