// Sniffing files named by path: one row of eight columns per path.
#include <cstring>

#include "files/files.h"
#include "r/paths.h"
#include "r/routines.h"

namespace {
constexpr R_xlen_t kInterruptEvery = 256;
constexpr int kColumns = 8;
enum Column { kType, kConfidence, kCharset, kEncrypted, kComplete, kNewline, kInterpreter, kError };

int logical_value(int32_t flag) { return flag < 0 ? NA_LOGICAL : (flag != 0 ? TRUE : FALSE); }

SEXP interpreter_charsxp(const SniffResult& sniff) {
  size_t len = strnlen(sniff.interpreter, kInterpreterSize);
  return len == 0 || len == kInterpreterSize ? R_NaString : Rf_mkChar(sniff.interpreter);
}

// `confidence` is protected by the caller; `message` null means a missing value.
void fill_failed(SEXP* cols, R_xlen_t i, SEXP confidence, const char* message) {
  SET_STRING_ELT(cols[kType], i, R_NaString);
  SET_STRING_ELT(cols[kConfidence], i, confidence);
  SET_STRING_ELT(cols[kCharset], i, R_NaString);
  LOGICAL(cols[kEncrypted])[i] = NA_LOGICAL;
  LOGICAL(cols[kComplete])[i] = NA_LOGICAL;
  SET_STRING_ELT(cols[kNewline], i, R_NaString);
  SET_STRING_ELT(cols[kInterpreter], i, R_NaString);
  SET_STRING_ELT(cols[kError], i, message ? Rf_mkChar(message) : R_NaString);
}

void fill_examined(SEXP* cols, R_xlen_t i, const FileSniffResult& result) {
  const SniffResult& sniff = result.sniff;
  SET_STRING_ELT(cols[kType], i,
                 sniff.type == tarvok::kSuppliedStands ? R_NaString
                                                       : tarvok_type_charsxp(sniff.type));
  SET_STRING_ELT(cols[kConfidence], i, tarvok_confidence_charsxp(sniff.confidence));
  SET_STRING_ELT(cols[kCharset], i, tarvok_charset_charsxp(&sniff));
  LOGICAL(cols[kEncrypted])[i] = logical_value(sniff.encrypted);
  LOGICAL(cols[kComplete])[i] = logical_value(result.complete);
  SET_STRING_ELT(cols[kNewline], i, tarvok_newline_charsxp(sniff.newline));
  SET_STRING_ELT(cols[kInterpreter], i, interpreter_charsxp(sniff));
  SET_STRING_ELT(cols[kError], i, R_NaString);
}

SEXP result_of(SEXP* cols) {
  SEXP out = PROTECT(Rf_allocVector(VECSXP, kColumns));
  for (int c = 0; c < kColumns; c++) SET_VECTOR_ELT(out, c, cols[c]);
  UNPROTECT(1);
  return out;
}
}  // namespace

extern "C" SEXP tarvok_sniff_paths(SEXP paths, SEXP max_bytes, SEXP check_complete, SEXP type,
                                   SEXP check_apache_bug, SEXP no_sniff, SEXP context) {
  const R_xlen_t n = XLENGTH(paths);
  const uint64_t limit = tarvok::byte_limit(REAL(max_bytes)[0]);
  const int32_t want_complete = LOGICAL(check_complete)[0] != 0;
  SniffOptions options = tarvok::sniff_options(type, check_apache_bug, no_sniff, context);

  const SEXPTYPE kinds[kColumns] = {STRSXP, STRSXP, STRSXP, LGLSXP,
                                    LGLSXP, STRSXP, STRSXP, STRSXP};
  SEXP cols[kColumns];
  for (int c = 0; c < kColumns; c++) cols[c] = PROTECT(Rf_allocVector(kinds[c], n));
  SEXP none = PROTECT(tarvok_confidence_charsxp(kConfidenceNone));

  tarvok::ReadBuffer buffer = {nullptr, 0};
  FileSniffResult result;
  for (R_xlen_t i = 0; i < n; i++) {
    SEXP element = STRING_ELT(paths, i);
    if (element == R_NaString) {
      fill_failed(cols, i, none, "missing path");
    } else if (Rf_getCharCE(element) == CE_BYTES) {
      fill_failed(cols, i, none, "a path in \"bytes\" encoding cannot be translated");
    } else {
      const void* mark = vmaxget();
      const char* path = tarvok::system_path(element);
      tarvok::FileRequest request;
      request.path = path;
      request.options = &options;
      request.limit = limit;
      request.want_complete = want_complete;
      if (limit != 0) {
        const uint64_t before = buffer.capacity;
        tarvok::PathQuery query;
        tarvok::ensure_read_buffer(&buffer, path, limit, &query);
        request.head = buffer.data;
        request.head_capacity = buffer.capacity;
        request.query = &query;
        tarvok::sniff_file(request, &result);
        // A grown buffer must outlive this path, and with it what was taken after the mark.
        if (buffer.capacity == before) vmaxset(mark);
      } else {
        tarvok::sniff_file(request, &result);
        vmaxset(mark);
      }
      if (result.interrupted) {
        // The rows from this path on were not examined.
        for (R_xlen_t j = i; j < n; j++) fill_failed(cols, j, R_NaString, nullptr);
        SEXP out = PROTECT(result_of(cols));
        SEXP flag = PROTECT(Rf_ScalarLogical(TRUE));
        Rf_setAttrib(out, Rf_install("interrupted"), flag);
        UNPROTECT(kColumns + 3);
        return out;
      }
      if (result.failed) {
        fill_failed(cols, i, none, result.message);
      } else {
        fill_examined(cols, i, result);
      }
    }
    // Between paths no file is open and no heap memory held, so the check may unwind.
    if ((i + 1) % kInterruptEvery == 0 && i + 1 < n) R_CheckUserInterrupt();
  }
  SEXP out = result_of(cols);
  UNPROTECT(kColumns + 1);
  return out;
}
