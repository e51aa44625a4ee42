// Result frames built column by column, without R-level data frame code.
#include "r/frame.h"

#include <cstring>

#include "bytes.h"
#include "catalogue/type_ids.h"

namespace types = tarvok::types;

namespace tarvok {
namespace {
// Builds the data frame of sniff results column by column, one row per input. frame_new allocates
// the columns filled with NA, the frame_put functions overwrite cells of a row, and frame_finish
// attaches names, levels, classes and row names last. A cell that nothing writes stays NA. The
// name and type tables are indexed by FrameColumn, so their order must match that enum.
constexpr const char* kColumnNames[kFrameColumns] = {
    "path",        "type",    "confidence", "charset",   "charset_from",
    "declared_charset",       "newline",    "interpreter", "is_text", "encrypted",
    "complete",    "size",    "decided_at", "declared",   "error"};
// The accessor used on a column (INTEGER, LOGICAL, REAL) must agree with its type here, and
// frame_new picks the NA fill from it.
constexpr SEXPTYPE kColumnTypes[kFrameColumns] = {STRSXP, STRSXP, INTSXP,  STRSXP, STRSXP,
                                                  STRSXP, STRSXP, STRSXP,  LGLSXP, LGLSXP,
                                                  LGLSXP, REALSXP, REALSXP, STRSXP, STRSXP};
constexpr const char* kConfidenceLevels[] = {"none", "extension", "probable", "definite"};
constexpr int kConfidenceLevelCount = 4;

// Negative means not determined: -1 gives NA, 0 gives FALSE, 1 gives TRUE.
int logical_of(int32_t flag) { return flag < 0 ? NA_LOGICAL : (flag != 0 ? TRUE : FALSE); }

// The attribute values every frame shares, made once and never modified.
struct SharedAttributes {
  SEXP names;
  SEXP levels;
  SEXP ordered;
  SEXP data_frame;
};

// Call it straight after allocation, before anything else can trigger a collection. The
// not-mutable mark makes R code copy the vector before changing it, so editing one result's names
// leaves other frames alone.
SEXP preserved(SEXP x) {
  R_PreserveObject(x);
  MARK_NOT_MUTABLE(x);
  return x;
}

const SharedAttributes& shared_attributes() {
  static SharedAttributes shared = {nullptr, nullptr, nullptr, nullptr};
  if (shared.names == nullptr) {
    SEXP names = preserved(Rf_allocVector(STRSXP, kFrameColumns));
    for (int c = 0; c < kFrameColumns; c++) SET_STRING_ELT(names, c, Rf_mkChar(kColumnNames[c]));
    SEXP levels = preserved(Rf_allocVector(STRSXP, kConfidenceLevelCount));
    for (int k = 0; k < kConfidenceLevelCount; k++) {
      SET_STRING_ELT(levels, k, Rf_mkChar(kConfidenceLevels[k]));
    }
    SEXP ordered = preserved(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(ordered, 0, Rf_mkChar("ordered"));
    SET_STRING_ELT(ordered, 1, Rf_mkChar("factor"));
    shared.data_frame = preserved(Rf_mkString("data.frame"));
    shared.ordered = ordered;
    shared.levels = levels;
    // names is what the test above checks, so it is set last: an allocation error that jumps out
    // earlier leaves it null, and the next call builds the set again.
    shared.names = names;
  }
  return shared;
}
}  // namespace

Frame frame_new(R_xlen_t rows) {
  Frame frame;
  frame.rows = rows;
  frame.list = PROTECT(Rf_allocVector(VECSXP, kFrameColumns));
  for (int c = 0; c < kFrameColumns; c++) {
    SEXP column = Rf_allocVector(kColumnTypes[c], rows);
    // The protected list keeps the column alive through later allocations; cols holds only bare
    // pointers.
    SET_VECTOR_ELT(frame.list, c, column);
    frame.cols[c] = column;
    if (kColumnTypes[c] == STRSXP) {
      for (R_xlen_t i = 0; i < rows; i++) SET_STRING_ELT(column, i, R_NaString);
    } else if (kColumnTypes[c] == REALSXP) {
      for (R_xlen_t i = 0; i < rows; i++) REAL(column)[i] = NA_REAL;
    } else {
      int* values = kColumnTypes[c] == INTSXP ? INTEGER(column) : LOGICAL(column);
      // NA_LOGICAL and NA_INTEGER are the same int value, so one loop fills both types.
      for (R_xlen_t i = 0; i < rows; i++) values[i] = NA_INTEGER;
    }
  }
  return frame;
}

SEXP interpreter_charsxp(const SniffResult& result) {
  const size_t len = strnlen(result.interpreter, kInterpreterSize);
  // A length equal to the field size means no terminator was found; Rf_mkChar would then read past
  // the field, so the answer is NA.
  return len == 0 || len == kInterpreterSize ? R_NaString : Rf_mkChar(result.interpreter);
}

// The label a declaration gave, as written: any bytes, so marked neither UTF-8 nor native.
SEXP declared_charset_charsxp(const SniffResult& result) {
  const size_t len = strnlen(result.declared_charset, kCharsetNameSize);
  if (len == 0 || len == kCharsetNameSize) return R_NaString;
  return Rf_mkCharLenCE(result.declared_charset, static_cast<int>(len), CE_BYTES);
}

void frame_put(const Frame& frame, R_xlen_t i, const SniffResult& result,
               const SniffOptions& options, int32_t complete) {
  // When the supplied type stands, both its name and is_text come from the options rather than
  // from the result's type id.
  const bool stands = result.type == kSuppliedStands;
  SET_STRING_ELT(frame.cols[kColType], i,
                 stands ? (options.supplied_type ? Rf_mkChar(options.supplied_type) : R_NaString)
                        : tarvok_type_charsxp(result.type));
  const int32_t confidence = result.confidence;
  // R counts factor levels from 1: confidence 2 is stored as 3, "probable". A value out of range
  // would have no level, so it becomes NA.
  INTEGER(frame.cols[kColConfidence])[i] =
      confidence >= kConfidenceNone && confidence <= kConfidenceDefinite ? confidence + 1
                                                                          : NA_INTEGER;
  SET_STRING_ELT(frame.cols[kColCharset], i, tarvok_charset_charsxp(&result));
  SET_STRING_ELT(frame.cols[kColCharsetFrom], i, tarvok_charset_from_charsxp(&result));
  SET_STRING_ELT(frame.cols[kColDeclaredCharset], i, declared_charset_charsxp(result));
  SET_STRING_ELT(frame.cols[kColNewline], i, tarvok_newline_charsxp(result.newline));
  SET_STRING_ELT(frame.cols[kColInterpreter], i, interpreter_charsxp(result));
  const bool is_text =
      stands ? supplied_is_text(options) : tarvok_type_is(result.type, types::text_plain) != 0;
  LOGICAL(frame.cols[kColIsText])[i] = is_text ? TRUE : FALSE;
  LOGICAL(frame.cols[kColEncrypted])[i] = logical_of(result.encrypted);
  LOGICAL(frame.cols[kColComplete])[i] = logical_of(complete);
}

void frame_put_size(const Frame& frame, R_xlen_t i, int64_t size) {
  // A double holds sizes beyond R's 32-bit integers; an empty file stays 0, not NA.
  REAL(frame.cols[kColSize])[i] = size < 0 ? NA_REAL : static_cast<double>(size);
}

void frame_put_decided_at(const Frame& frame, R_xlen_t i, int64_t bytes) {
  REAL(frame.cols[kColDecidedAt])[i] = bytes < 0 ? NA_REAL : static_cast<double>(bytes);
}

void frame_put_failed(const Frame& frame, R_xlen_t i, const char* message) {
  INTEGER(frame.cols[kColConfidence])[i] = kConfidenceNone + 1;
  // Rf_mkChar copies the text, so the caller may reuse its message buffer.
  SET_STRING_ELT(frame.cols[kColError], i, Rf_mkChar(message));
}

SEXP frame_finish(const Frame& frame) {
  const SharedAttributes& shared = shared_attributes();
  Rf_setAttrib(frame.list, R_NamesSymbol, shared.names);
  SEXP confidence = frame.cols[kColConfidence];
  Rf_setAttrib(confidence, R_LevelsSymbol, shared.levels);
  Rf_setAttrib(confidence, R_ClassSymbol, shared.ordered);
  // Compact row names: c(NA, -rows).
  SEXP row_names = PROTECT(Rf_allocVector(INTSXP, 2));
  INTEGER(row_names)[0] = NA_INTEGER;
  // Three rows are stored as c(NA, -3), which R reads as row names 1 to 3.
  INTEGER(row_names)[1] = -static_cast<int>(frame.rows);
  Rf_setAttrib(frame.list, R_RowNamesSymbol, row_names);
  Rf_setAttrib(frame.list, R_ClassSymbol, shared.data_frame);
  // Releases row_names only; the list keeps the protection from frame_new until the caller drops
  // it.
  UNPROTECT(1);
  return frame.list;
}
}  // namespace tarvok
