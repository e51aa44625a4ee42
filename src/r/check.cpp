// The declared-type check: is the content of one of the accepted types? A quick signature-only
// sniff against the candidate sets decides first whether the full sniff is worth running.
#include <cstring>

#include "files/files.h"
#include "r/paths.h"
#include "r/routines.h"

namespace {
constexpr R_xlen_t kInterruptEvery = 256;

// The R list of sorted integer vectors as type sets, in transient memory.
tarvok::TypeSetList set_list_of(SEXP list) {
  tarvok::TypeSetList out = {nullptr, 0};
  const R_xlen_t count = XLENGTH(list);
  if (count == 0) return out;
  tarvok::TypeSet* sets =
      reinterpret_cast<tarvok::TypeSet*>(R_alloc(static_cast<size_t>(count), sizeof(tarvok::TypeSet)));
  for (R_xlen_t i = 0; i < count; i++) {
    SEXP set = VECTOR_ELT(list, i);
    sets[i].count = static_cast<uint64_t>(XLENGTH(set));
    sets[i].ids = sets[i].count ? INTEGER(set) : nullptr;
  }
  out.sets = sets;
  out.count = static_cast<uint64_t>(count);
  return out;
}

bool accepted(const SniffResult& sniff, const tarvok::TypeSetList& sets, int32_t min_confidence) {
  return sniff.confidence >= min_confidence && tarvok::set_list_holds(&sets, sniff.type);
}

SEXP check_raw(SEXP x, uint64_t limit, tarvok::TypeSetList* candidates,
               const tarvok::TypeSetList& accepted_sets, int32_t min_confidence) {
  SniffOptions options;
  std::memset(&options, 0, sizeof options);
  options.supplied_id = tarvok::kNoType;
  uint64_t n = static_cast<uint64_t>(XLENGTH(x));
  if (limit != 0 && limit < n) {
    options.partial = 1;
    n = limit;
  }
  SniffOptions quick = options;
  quick.skip_refine = 1;
  SniffResult result;
  tarvok_sniff(RAW(x), n, &quick, &result);
  if (!tarvok::any_set_contains(candidates, result.type)) return Rf_ScalarLogical(FALSE);
  tarvok::work_counters.full_checks += 1;
  tarvok_sniff(RAW(x), n, &options, &result);
  return Rf_ScalarLogical(accepted(result, accepted_sets, min_confidence) ? TRUE : FALSE);
}
}  // namespace

extern "C" SEXP tarvok_check(SEXP x, SEXP max_bytes, SEXP candidate_sets, SEXP accepted_sets,
                             SEXP min_confidence) {
  const uint64_t limit = tarvok::byte_limit(REAL(max_bytes)[0]);
  const int32_t min_conf = INTEGER(min_confidence)[0];
  tarvok::TypeSetList candidates = set_list_of(candidate_sets);
  const tarvok::TypeSetList accepted_list = set_list_of(accepted_sets);
  if (TYPEOF(x) == RAWSXP) return check_raw(x, limit, &candidates, accepted_list, min_conf);

  SniffOptions options;
  std::memset(&options, 0, sizeof options);
  options.supplied_id = tarvok::kNoType;
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(LGLSXP, n));
  int* answers = LOGICAL(out);
  tarvok::ReadBuffer buffer = {nullptr, 0};
  FileSniffResult result;
  for (R_xlen_t i = 0; i < n; i++) {
    SEXP element = STRING_ELT(x, i);
    if (element == R_NaString || Rf_getCharCE(element) == CE_BYTES) {
      answers[i] = NA_LOGICAL;
    } else {
      const void* mark = vmaxget();
      const char* path = tarvok::system_path(element);
      int32_t rejected = 0;
      tarvok::FileRequest request;
      request.path = path;
      request.options = &options;
      request.limit = limit;
      request.predicate = tarvok::any_set_contains;
      request.predicate_context = &candidates;
      if (limit != 0) {
        const uint64_t before = buffer.capacity;
        tarvok::PathQuery query;
        tarvok::ensure_read_buffer(&buffer, path, limit, &query);
        request.head = buffer.data;
        request.head_capacity = buffer.capacity;
        request.query = &query;
        rejected = tarvok::sniff_file(request, &result);
        if (buffer.capacity == before) vmaxset(mark);
      } else {
        rejected = tarvok::sniff_file(request, &result);
        vmaxset(mark);
      }
      if (result.interrupted) {
        for (R_xlen_t j = i; j < n; j++) answers[j] = NA_LOGICAL;
        SEXP flag = PROTECT(Rf_ScalarLogical(TRUE));
        Rf_setAttrib(out, Rf_install("interrupted"), flag);
        UNPROTECT(2);
        return out;
      }
      if (result.failed) {
        answers[i] = NA_LOGICAL;
      } else if (rejected) {
        answers[i] = FALSE;
      } else {
        tarvok::work_counters.full_checks += 1;
        answers[i] = accepted(result.sniff, accepted_list, min_conf) ? TRUE : FALSE;
      }
    }
    if ((i + 1) % kInterruptEvery == 0 && i + 1 < n) R_CheckUserInterrupt();
  }
  UNPROTECT(1);
  return out;
}

extern "C" SEXP tarvok_probe_count(void) {
  SEXP out = PROTECT(Rf_allocVector(REALSXP, 2));
  REAL(out)[0] = tarvok::work_counters.prefilter_lookups;
  REAL(out)[1] = tarvok::work_counters.full_checks;
  UNPROTECT(1);
  return out;
}
