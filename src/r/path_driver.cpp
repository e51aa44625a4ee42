// The per-path loop shared by the path routine and the declared-type check.
#include "r/path_driver.h"

#include <csetjmp>
#include <cstring>

#include "catalogue/registry.h"
#include "files/batch.h"
#include "files/host.h"
#include "r/paths.h"

namespace tarvok {
namespace {
// Work is counted in units: one per path plus one per 64 KiB a path may read (a whole-file read
// counts as 16). An interrupt is polled once 64 units have passed, so a run of tiny files polls
// every 64 paths and a run of large heads polls more often; a single large read polls inside the
// reader every 4 MiB. The progress callback runs every 1024 units.
constexpr uint64_t kBytesPerUnit = 65536;
constexpr uint64_t kWholeFileUnits = 16;
constexpr uint64_t kPollUnits = 64;
constexpr uint64_t kProgressUnits = 1024;

// For the tests: when positive, the poll with this number reports an interrupt.
int64_t simulated_interrupt_at = 0;
int64_t polls = 0;

// The path the reader gets for an element that is neither NA nor bytes: "~" at the start
// means the home directory, as in R's own file functions (R expands it into a static buffer).
const char* reader_path(SEXP element) {
  const char* path = system_path(element);
  return path[0] == '~' ? R_ExpandFileName(path) : path;
}

uint64_t path_units(uint64_t limit) {
  return 1 + (limit == 0 ? kWholeFileUnits : (limit - 1) / kBytesPerUnit);
}

// Runs the progress callback; false when it answers FALSE, which the R side's wrapper does when
// the user interrupted inside it: the run then stops as on any interrupt, keeping its rows.
bool report_progress(SEXP progress, R_xlen_t done) {
  SEXP count = PROTECT(Rf_ScalarReal(static_cast<double>(done)));
  SEXP call = PROTECT(Rf_lang2(progress, count));
  SEXP answer = Rf_eval(call, R_GlobalEnv);
  const bool stop = TYPEOF(answer) == LGLSXP && XLENGTH(answer) == 1 && LOGICAL(answer)[0] == 0;
  UNPROTECT(2);
  return !stop;
}

// The progress callback on the one-thread path, under an unwind guard: an R error in it comes
// back here as `jumped`, so that the call's buffers are freed before the error goes on.
struct ProgressCall {
  SEXP progress;
  R_xlen_t done;
  bool go_on;
  std::jmp_buf back;
};

SEXP run_progress(void* data) {
  ProgressCall* p = static_cast<ProgressCall*>(data);
  p->go_on = report_progress(p->progress, p->done);
  return R_NilValue;
}

void progress_jump(void* data, Rboolean jump) {
  if (jump) std::longjmp(static_cast<ProgressCall*>(data)->back, 1);
}

enum class Progress { kGoOn, kStop, kJumped };

Progress guarded_progress(SEXP progress, R_xlen_t done, SEXP token) {
  ProgressCall call;
  call.progress = progress;
  call.done = done;
  call.go_on = true;
  if (setjmp(call.back)) return Progress::kJumped;
  R_UnwindProtect(run_progress, &call, progress_jump, &call, token);
  return call.go_on ? Progress::kGoOn : Progress::kStop;
}

void put_unconverted(PathSink sink, void* sink_data, R_xlen_t i, bool bytes,
                     FileSniffResult* result) {
  std::memset(result, 0, sizeof *result);
  std::snprintf(result->message, sizeof result->message, "%s",
                bytes ? "a path in \"bytes\" encoding cannot be translated" : "missing path");
  sink(sink_data, i, kPathFailed, *result);
}

// A threaded run. Rows reach the sink, and the progress callback runs, on the calling thread
// while workers read; both may raise an R error, so each handover runs under an unwind guard
// and a jump first stops and joins the workers, then goes on.
struct Threaded {
  const PathRun* run;
  PathSink sink;
  void* sink_data;
  const char* unconverted;  // per path: 0 converted, 1 NA, 2 bytes-encoded
  uint64_t units;
  uint64_t since_progress;
  bool has_progress;
  // The handover in progress.
  uint64_t first;
  const BatchRow* rows;
  uint64_t count;
  bool jumped;
  uint64_t stopped_at;  // rows handed over when the callback asked to stop, else 0
};

SEXP hand_over(void* data) {
  Threaded* t = static_cast<Threaded*>(data);
  FileSniffResult unconverted;
  for (uint64_t k = 0; k < t->count; k++) {
    const R_xlen_t i = static_cast<R_xlen_t>(t->first + k);
    const BatchRow& row = t->rows[k];
    if (row.skipped) {
      put_unconverted(t->sink, t->sink_data, i, t->unconverted[i] == 2, &unconverted);
    } else {
      t->sink(t->sink_data, i,
              row.result.failed ? kPathFailed : (row.rejected ? kPathRejected : kPathExamined),
              row.result);
    }
    t->since_progress += t->units;
  }
  if (t->has_progress && t->since_progress >= kProgressUnits) {
    t->since_progress = 0;
    if (!report_progress(t->run->progress, static_cast<R_xlen_t>(t->first + t->count))) {
      t->stopped_at = t->first + t->count;
    }
  }
  return R_NilValue;
}

struct Guarded {
  Threaded* threaded;
  SEXP token;
  std::jmp_buf back;
};

// R would go on unwinding after this; coming back to the handover instead lets the workers be
// stopped and joined first.
void note_jump(void* data, Rboolean jump) {
  if (!jump) return;
  Guarded* g = static_cast<Guarded*>(data);
  g->threaded->jumped = true;
  std::longjmp(g->back, 1);
}

bool deliver_rows(void* context, uint64_t first, const BatchRow* rows, uint64_t count) {
  Guarded* g = static_cast<Guarded*>(context);
  g->threaded->first = first;
  g->threaded->rows = rows;
  g->threaded->count = count;
  if (setjmp(g->back)) return false;
  R_UnwindProtect(hand_over, g->threaded, note_jump, g, g->token);
  return g->threaded->stopped_at == 0;
}

bool poll_main(void*) { return !interrupt_pending(); }

R_xlen_t run_threaded(const PathRun& run, PathSink sink, void* sink_data) {
  const R_xlen_t n = XLENGTH(run.paths);
  // Every path is converted here, on this thread. A native path is the string's own bytes (the
  // vector keeps them alive); a translated or expanded one is copied to transient memory that
  // lasts until the call returns.
  const char** converted = reinterpret_cast<const char**>(R_alloc(n, sizeof(const char*)));
  char* unconverted = R_alloc(n, 1);
  for (R_xlen_t i = 0; i < n; i++) {
    SEXP element = STRING_ELT(run.paths, i);
    converted[i] = nullptr;
    unconverted[i] = 0;
    if (element == R_NaString) {
      unconverted[i] = 1;
      continue;
    }
    if (Rf_getCharCE(element) == CE_BYTES) {
      unconverted[i] = 2;
      continue;
    }
    const char* path = reader_path(element);  // may be a static buffer: copied below
    if (path != R_CHAR(element)) {
      const size_t length = std::strlen(path);
      char* copy = R_alloc(length + 1, 1);
      std::memcpy(copy, path, length + 1);
      path = copy;
    }
    converted[i] = path;
  }

  SEXP token = PROTECT(R_MakeUnwindCont());
  Threaded threaded = {&run, sink, sink_data, unconverted, path_units(run.limit), 0,
                       TYPEOF(run.progress) == CLOSXP, 0, nullptr, 0, false, 0};
  Guarded guarded = {&threaded, token, {}};
  BatchJob job;
  job.paths = converted;
  job.count = static_cast<uint64_t>(n);
  job.limit = run.limit;
  job.want_complete = run.want_complete;
  job.options = run.options;
  job.predicate = run.predicate;
  job.predicate_context = run.predicate_context;
  job.threads = run.threads;
  job.poll = poll_main;
  job.deliver = deliver_rows;
  job.context = &guarded;
  const BatchReport report = run_batch(job);
  // The workers are joined: an error raised in the sink or the progress callback goes on now.
  if (threaded.jumped) R_ContinueUnwind(token);
  if (report.outcome == kBatchNoMemory) {
    UNPROTECT(1);
    return -1;
  }
  if (threaded.stopped_at != 0) {
    UNPROTECT(1);
    return static_cast<R_xlen_t>(threaded.stopped_at);
  }
  const R_xlen_t done = static_cast<R_xlen_t>(report.delivered);
  if (done == n && threaded.has_progress) {
    // Every row is in: an interrupt in this last report loses nothing. The registry stays
    // held through it, as through the reports while workers read.
    hold_registry();
    const Progress last = guarded_progress(run.progress, n, token);
    release_registry();
    if (last == Progress::kJumped) R_ContinueUnwind(token);
  }
  UNPROTECT(1);
  return done;
}
// Holds the registry still for the length of a call, on every way out of its scope.
struct RegistryHold {
  RegistryHold() { hold_registry(); }
  ~RegistryHold() { release_registry(); }
  RegistryHold(const RegistryHold&) = delete;
  RegistryHold& operator=(const RegistryHold&) = delete;
};

// Hints the paths after path i that `ahead` asks for.
void hint_paths(const PathRun& run, ReadAhead* ahead, R_xlen_t i, int32_t missed) {
  uint64_t from = 0;
  uint64_t to = 0;
  if (!ahead->next_hints(static_cast<uint64_t>(i), missed,
                         static_cast<uint64_t>(XLENGTH(run.paths)), &from, &to)) {
    return;
  }
  for (uint64_t j = from; j < to; j++) {
    SEXP element = STRING_ELT(run.paths, static_cast<R_xlen_t>(j));
    if (element == R_NaString || Rf_getCharCE(element) == CE_BYTES) continue;
    const void* mark = vmaxget();
    give_read_hint(reader_path(element), run.limit);
    vmaxset(mark);
  }
}

R_xlen_t run_one_thread(const PathRun& run, PathSink sink, void* sink_data, SEXP token,
                        bool* jumped) {
  const R_xlen_t n = XLENGTH(run.paths);
  const uint64_t units = path_units(run.limit);
  const bool has_progress = TYPEOF(run.progress) == CLOSXP;
  const RegistryHold hold;
  // One buffer for every head and whole-file read of the call, grown as needed.
  ReadBuffer buffer;
  FileSniffResult result;
  uint64_t since_poll = 0;
  uint64_t since_progress = 0;
  ReadAhead ahead;
  for (R_xlen_t i = 0; i < n; i++) {
    if (static_cast<uint64_t>(i) % kBatchBlock == 0) ahead.restart();
    int32_t missed = 0;
    SEXP element = STRING_ELT(run.paths, i);
    if (element == R_NaString || Rf_getCharCE(element) == CE_BYTES) {
      put_unconverted(sink, sink_data, i, element != R_NaString, &result);
    } else {
      const void* mark = vmaxget();
      const char* path = reader_path(element);
      FileRequest request;
      request.path = path;
      request.options = run.options;
      request.limit = run.limit;
      request.want_complete = run.want_complete;
      request.predicate = run.predicate;
      request.predicate_context = run.predicate_context;
      request.buffer = &buffer;
      request.cache_missed = &missed;
      const int32_t rejected = sniff_file(request, &result);
      vmaxset(mark);
      // An interrupt inside a long read: the file is closed; this path is not done.
      if (result.interrupted) return i;
      sink(sink_data, i,
           result.failed ? kPathFailed : (rejected ? kPathRejected : kPathExamined), result);
    }
    hint_paths(run, &ahead, i, missed);
    // Between paths no file is open and no heap memory is held.
    since_poll += units;
    since_progress += units;
    if (since_poll >= kPollUnits && i + 1 < n) {
      since_poll = 0;
      if (interrupt_pending()) return i + 1;
    }
    if (has_progress && since_progress >= kProgressUnits) {
      since_progress = 0;
      const Progress p = guarded_progress(run.progress, i + 1, token);
      if (p == Progress::kJumped) *jumped = true;
      if (p != Progress::kGoOn) return i + 1;
    }
  }
  if (has_progress && guarded_progress(run.progress, n, token) == Progress::kJumped) {
    *jumped = true;
  }
  return n;
}
}  // namespace

bool interrupt_pending() {
  polls += 1;
  if (simulated_interrupt_at > 0 && polls >= simulated_interrupt_at) {
    simulated_interrupt_at = 0;
    return true;
  }
  return !check_interrupt_guarded();
}

R_xlen_t run_paths(const PathRun& run, PathSink sink, void* sink_data) {
  const R_xlen_t n = XLENGTH(run.paths);
  if (run.threads > 1 && n > 1) {
    const R_xlen_t done = run_threaded(run, sink, sink_data);
    // Without memory for the rows in flight, the paths are read on this thread instead.
    if (done >= 0) return done;
  }
  SEXP token = PROTECT(R_MakeUnwindCont());
  bool jumped = false;
  const R_xlen_t done = run_one_thread(run, sink, sink_data, token, &jumped);
  // The read buffer is freed and the registry released: an error from the callback goes on now.
  if (jumped) R_ContinueUnwind(token);
  UNPROTECT(1);
  return done;
}
}  // namespace tarvok

// For the tests: arms the simulated interrupt and answers the bytes read buffers hold now.
extern "C" SEXP tarvok_test_interrupt(SEXP at) {
  tarvok::polls = 0;
  tarvok::simulated_interrupt_at = static_cast<int64_t>(tarvok::first_double(at, 0));
  return Rf_ScalarReal(static_cast<double>(tarvok::read_buffer_bytes_held()));
}
