// Sniffing files named by path: one frame row per path.
#include "r/frame.h"
#include "r/path_driver.h"

namespace {
// Reads the options record, allocates a frame, then lets the path driver report outcomes to a
// callback that writes the row at the given index. The callback reaches the frame and options
// through one untyped pointer to a local, so both must outlive the run.
struct PathRows {
  tarvok::Frame frame;
  const SniffOptions* options;
};

void put_row(void* data, R_xlen_t i, tarvok::PathOutcome outcome, const FileSniffResult& result) {
  PathRows* rows = static_cast<PathRows*>(data);
  if (outcome == tarvok::kPathFailed) {
    tarvok::frame_put_failed(rows->frame, i, result.message);
  } else {
    tarvok::frame_put(rows->frame, i, result.sniff, *rows->options, result.complete);
    tarvok::frame_put_size(rows->frame, i, result.size);
    tarvok::frame_put_decided_at(rows->frame, i, result.decided_at);
  }
}
}  // namespace

extern "C" SEXP tarvok_sniff_paths(SEXP paths, SEXP record, SEXP progress) {
  const R_xlen_t n = XLENGTH(paths);
  tarvok::CallOptions call;
  SEXP refused = tarvok::call_options(record, &call);
  if (refused != R_NilValue) return refused;
  PathRows rows = {tarvok::frame_new(n), &call.sniff};
  // Filled before the run, so a row left unexamined by an interrupt still names its path: with 5
  // paths and `done` 3, rows 4 and 5 keep theirs.
  for (R_xlen_t i = 0; i < n; i++) {
    SET_STRING_ELT(rows.frame.cols[tarvok::kColPath], i, STRING_ELT(paths, i));
  }
  tarvok::PathRun run = {paths,   call.max_bytes, call.complete, &call.sniff,
                         nullptr, nullptr,        progress,      call.threads};
  const R_xlen_t done = tarvok::run_paths(run, put_row, &rows);
  SEXP out = tarvok::frame_finish(rows.frame);
  if (done < n) {
    // The rows from `done` on were not examined and stay missing.
    SEXP count = PROTECT(Rf_ScalarReal(static_cast<double>(done)));
    Rf_setAttrib(out, Rf_install("interrupted"), count);
    UNPROTECT(1);
  }
  // Releases the protection frame_new left in place, only after the attribute is set, since that
  // step allocates.
  UNPROTECT(1);
  return out;
}
