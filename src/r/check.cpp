// The declared-type check: is the content of one of the accepted types? A quick signature-only
// sniff against the candidate sets decides first whether the full sniff is worth running.

#include "files/files.h"
#include "r/path_driver.h"
#include "r/routines.h"

namespace {
// Bytes of buffers checked between two interrupt polls.
constexpr uint64_t kBufferPollBytes = 16 * 1024 * 1024;

// The R list of sorted integer vectors as type sets, in transient memory.
tarvok::TypeSetList set_list_of(SEXP list) {
  tarvok::TypeSetList out = {nullptr, 0};
  const R_xlen_t count = XLENGTH(list);
  if (count == 0) return out;
  tarvok::TypeSet* sets = reinterpret_cast<tarvok::TypeSet*>(
      R_alloc(static_cast<size_t>(count), sizeof(tarvok::TypeSet)));
  for (R_xlen_t i = 0; i < count; i++) {
    SEXP set = VECTOR_ELT(list, i);
    sets[i].count = static_cast<uint64_t>(XLENGTH(set));
    sets[i].ids = sets[i].count ? INTEGER(set) : nullptr;
  }
  out.sets = sets;
  out.count = static_cast<uint64_t>(count);
  return out;
}

struct CheckRun {
  tarvok::TypeSetList candidates;
  tarvok::TypeSetList accepted;
  int32_t min_confidence;
  int* answers;
  SEXP paths;    // the paths checked, or R_NilValue
  SEXP reasons;  // why each path could not be examined (NA where it was), or R_NilValue
  bool any_failed;
};

int accepted(const SniffResult& sniff, const CheckRun& run) {
  return sniff.confidence >= run.min_confidence &&
                 tarvok::set_list_holds(&run.accepted, sniff.type)
             ? TRUE
             : FALSE;
}

// The check of one buffer in memory: the quick sniff, then the full one when it may still match.
int check_buffer(SEXP x, uint64_t limit, const SniffOptions& options, CheckRun* run) {
  uint64_t n = static_cast<uint64_t>(XLENGTH(x));
  SniffOptions full = options;
  if (limit != 0 && limit < n) {
    full.partial = 1;
    n = limit;
  }
  SniffResult result;
  tarvok_sniff_signatures(RAW(x), n, &full, &result);
  if (!tarvok::any_set_contains(&run->candidates, result.type)) return FALSE;
  tarvok::work_counters.full_checks += 1;
  tarvok_sniff(RAW(x), n, &full, &result);
  return accepted(result, *run);
}

void put_answer(void* data, R_xlen_t i, tarvok::PathOutcome outcome,
                const FileSniffResult& result) {
  CheckRun* run = static_cast<CheckRun*>(data);
  if (outcome == tarvok::kPathFailed) {
    // A missing path has no answer; a file that cannot be read is not of any accepted type,
    // and the reason is kept beside the answer.
    if (STRING_ELT(run->paths, i) == NA_STRING) {
      run->answers[i] = NA_LOGICAL;
    } else {
      run->answers[i] = FALSE;
      SET_STRING_ELT(run->reasons, i, Rf_mkChar(result.message));
      run->any_failed = true;
    }
  } else if (outcome == tarvok::kPathRejected) {
    run->answers[i] = FALSE;
  } else {
    tarvok::work_counters.full_checks += 1;
    run->answers[i] = accepted(result.sniff, *run);
  }
}
}  // namespace

// `x` is a raw vector (one answer), a list of raw vectors (NULL is a missing value) or a character
// vector of paths. For a list holding anything else, nothing is checked: the answer is the
// 1-based position of the first such element.
extern "C" SEXP tarvok_check(SEXP x, SEXP candidate_sets, SEXP accepted_sets, SEXP record,
                             SEXP progress) {
  tarvok::CallOptions call;
  SEXP refused = tarvok::call_options(record, &call);
  if (refused != R_NilValue) return refused;
  const uint64_t limit = call.max_bytes;
  const SniffOptions& options = call.sniff;
  CheckRun run = {set_list_of(candidate_sets), set_list_of(accepted_sets), call.min_confidence,
                  nullptr, R_NilValue, R_NilValue, false};
  if (TYPEOF(x) == RAWSXP) return Rf_ScalarLogical(check_buffer(x, limit, options, &run));

  const R_xlen_t n = XLENGTH(x);
  if (TYPEOF(x) == VECSXP) {
    for (R_xlen_t i = 0; i < n; i++) {
      const SEXPTYPE kind = TYPEOF(VECTOR_ELT(x, i));
      if (kind != RAWSXP && kind != NILSXP) return Rf_ScalarReal(static_cast<double>(i + 1));
    }
  }
  SEXP out = PROTECT(Rf_allocVector(LGLSXP, n));
  run.answers = LOGICAL(out);
  for (R_xlen_t i = 0; i < n; i++) run.answers[i] = NA_LOGICAL;
  if (TYPEOF(x) == VECSXP) {
    uint64_t since_poll = 0;
    for (R_xlen_t i = 0; i < n; i++) {
      SEXP element = VECTOR_ELT(x, i);
      if (TYPEOF(element) != RAWSXP) continue;  // NULL: a missing value
      run.answers[i] = check_buffer(element, limit, options, &run);
      since_poll += static_cast<uint64_t>(XLENGTH(element));
      if (since_poll >= kBufferPollBytes) {
        since_poll = 0;
        R_CheckUserInterrupt();
      }
    }
    UNPROTECT(1);
    return out;
  }
  run.paths = x;
  run.reasons = PROTECT(Rf_allocVector(STRSXP, n));
  for (R_xlen_t i = 0; i < n; i++) SET_STRING_ELT(run.reasons, i, NA_STRING);
  tarvok::PathRun paths = {x,        limit,       0, &options, tarvok::any_set_contains,
                           &run.candidates, progress, call.threads};
  const R_xlen_t done = tarvok::run_paths(paths, put_answer, &run);
  if (run.any_failed) Rf_setAttrib(out, Rf_install("error"), run.reasons);
  if (done < n) {
    SEXP count = PROTECT(Rf_ScalarReal(static_cast<double>(done)));
    Rf_setAttrib(out, Rf_install("interrupted"), count);
    UNPROTECT(1);
  }
  UNPROTECT(2);
  return out;
}

extern "C" SEXP tarvok_probe_count(void) {
  SEXP out = PROTECT(Rf_allocVector(REALSXP, 2));
  REAL(out)[0] = tarvok::work_counters.prefilter_lookups;
  REAL(out)[1] = tarvok::work_counters.full_checks;
  UNPROTECT(1);
  return out;
}
