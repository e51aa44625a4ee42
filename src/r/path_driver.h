// The one loop over paths behind sniff_files() and has_type(): each path is expanded, read and
// sniffed with one reused head buffer; interrupts are polled between paths, where no file is
// open, by the work done; a progress callback is run now and then. With more than one thread the
// paths are converted on the calling thread first and read by workers that run no R code.
#ifndef TARVOK_R_PATH_DRIVER_H
#define TARVOK_R_PATH_DRIVER_H
#include "files/files.h"
#include "r/routines.h"

namespace tarvok {
struct PathRun {
  SEXP paths;             // character vector
  uint64_t limit;         // 0 reads each file whole
  int32_t want_complete;  // check completeness
  const SniffOptions* options;
  TypePredicate predicate;  // may be null
  void* predicate_context;
  SEXP progress;  // NULL, or an R function of the count of paths done
  int32_t threads;  // above 1, files are read on that many worker threads
};

enum PathOutcome : int32_t {
  kPathFailed,    // not examined; the message is in result.message
  kPathRejected,  // the predicate rejected the quick answer
  kPathExamined,
};

// Called for each path in order.
typedef void (*PathSink)(void* sink, R_xlen_t i, PathOutcome outcome,
                         const FileSniffResult& result);

// Runs every path; returns how many were done: all of them, or fewer after an interrupt, when
// the rest were not looked at.
R_xlen_t run_paths(const PathRun& run, PathSink sink, void* sink_data);

// A pending interrupt, polled so that it cannot unwind (the caller may hold R objects that must
// be returned). True when the user interrupted.
bool interrupt_pending();
}  // namespace tarvok
#endif
