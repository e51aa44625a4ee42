// The per-path loop shared by the path routine and the declared-type check.
#include "r/path_driver.h"

#include <cstring>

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

uint64_t path_units(uint64_t limit) {
  return 1 + (limit == 0 ? kWholeFileUnits : (limit - 1) / kBytesPerUnit);
}

void report_progress(SEXP progress, R_xlen_t done) {
  SEXP count = PROTECT(Rf_ScalarReal(static_cast<double>(done)));
  SEXP call = PROTECT(Rf_lang2(progress, count));
  Rf_eval(call, R_GlobalEnv);
  UNPROTECT(2);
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
  const uint64_t units = path_units(run.limit);
  const bool has_progress = TYPEOF(run.progress) == CLOSXP;
  ReadBuffer buffer = {nullptr, 0};
  FileSniffResult result;
  uint64_t since_poll = 0;
  uint64_t since_progress = 0;
  for (R_xlen_t i = 0; i < n; i++) {
    SEXP element = STRING_ELT(run.paths, i);
    if (element == R_NaString) {
      std::memset(&result, 0, sizeof result);
      std::snprintf(result.message, sizeof result.message, "missing path");
      sink(sink_data, i, kPathFailed, result);
    } else if (Rf_getCharCE(element) == CE_BYTES) {
      std::memset(&result, 0, sizeof result);
      std::snprintf(result.message, sizeof result.message,
                    "a path in \"bytes\" encoding cannot be translated");
      sink(sink_data, i, kPathFailed, result);
    } else {
      const void* mark = vmaxget();
      const char* path = system_path(element);
      // "~" at the start means the home directory, as in R's own file functions.
      if (path[0] == '~') path = R_ExpandFileName(path);
      FileRequest request;
      request.path = path;
      request.options = run.options;
      request.limit = run.limit;
      request.want_complete = run.want_complete;
      request.predicate = run.predicate;
      request.predicate_context = run.predicate_context;
      int32_t rejected = 0;
      if (run.limit != 0) {
        const uint64_t before = buffer.capacity;
        PathQuery query;
        ensure_read_buffer(&buffer, path, run.limit, &query);
        request.head = buffer.data;
        request.head_capacity = buffer.capacity;
        request.query = &query;
        rejected = sniff_file(request, &result);
        // A grown buffer must outlive this path, and with it what was taken after the mark.
        if (buffer.capacity == before) vmaxset(mark);
      } else {
        rejected = sniff_file(request, &result);
        vmaxset(mark);
      }
      // An interrupt inside a long read: the file is closed; this path is not done.
      if (result.interrupted) return i;
      sink(sink_data, i,
           result.failed ? kPathFailed : (rejected ? kPathRejected : kPathExamined), result);
    }
    // Between paths no file is open and no heap memory is held.
    since_poll += units;
    since_progress += units;
    if (since_poll >= kPollUnits && i + 1 < n) {
      since_poll = 0;
      if (interrupt_pending()) return i + 1;
    }
    if (has_progress && since_progress >= kProgressUnits) {
      since_progress = 0;
      report_progress(run.progress, i + 1);
    }
  }
  if (has_progress) report_progress(run.progress, n);
  return n;
}
}  // namespace tarvok

extern "C" SEXP tarvok_test_interrupt(SEXP at) {
  tarvok::polls = 0;
  tarvok::simulated_interrupt_at = static_cast<int64_t>(tarvok::first_double(at, 0));
  return R_NilValue;
}
