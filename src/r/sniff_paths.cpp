// Sniffing files named by path: one frame row per path.
#include "r/frame.h"
#include "r/path_driver.h"

namespace {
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
  }
}
}  // namespace

extern "C" SEXP tarvok_sniff_paths(SEXP paths, SEXP max_bytes, SEXP check_complete, SEXP type,
                                   SEXP check_apache_bug, SEXP no_sniff, SEXP context,
                                   SEXP extra, SEXP progress, SEXP threads) {
  const R_xlen_t n = XLENGTH(paths);
  SniffOptions options =
      tarvok::sniff_options(type, check_apache_bug, no_sniff, context, extra);
  PathRows rows = {tarvok::frame_new(n), &options};
  for (R_xlen_t i = 0; i < n; i++) {
    SET_STRING_ELT(rows.frame.cols[tarvok::kColPath], i, STRING_ELT(paths, i));
  }
  tarvok::PathRun run = {paths,   tarvok::byte_limit(tarvok::first_double(max_bytes, 0)),
                         tarvok::first_true(check_complete) ? 1 : 0,
                         &options, nullptr, nullptr, progress,
                         static_cast<int32_t>(tarvok::first_double(threads, 1))};
  const R_xlen_t done = tarvok::run_paths(run, put_row, &rows);
  SEXP out = tarvok::frame_finish(rows.frame);
  if (done < n) {
    // The rows from `done` on were not examined and stay missing.
    SEXP count = PROTECT(Rf_ScalarReal(static_cast<double>(done)));
    Rf_setAttrib(out, Rf_install("interrupted"), count);
    UNPROTECT(1);
  }
  UNPROTECT(1);
  return out;
}
