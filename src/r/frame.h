// The result frame every sniffing routine returns: a data frame built directly, with the same
// columns in the same order for bytes, files and streams.
#ifndef TARVOK_R_FRAME_H
#define TARVOK_R_FRAME_H
#include "r/routines.h"

namespace tarvok {
enum FrameColumn : int {
  kColPath,
  kColType,
  kColConfidence,
  kColCharset,
  kColCharsetFrom,
  kColDeclaredCharset,
  kColNewline,
  kColInterpreter,
  kColIsText,
  kColEncrypted,
  kColComplete,
  kColSize,
  kColDecidedAt,
  kColDeclared,
  kColError,
  kFrameColumns,
};

struct Frame {
  SEXP list;  // protected by frame_new; the caller unprotects it (one protect)
  SEXP cols[kFrameColumns];
  R_xlen_t rows;
};

// A frame of `rows` rows, every row missing (no path, type or confidence).
Frame frame_new(R_xlen_t rows);
// Row i from a sniff result; `complete` as in FileSniffResult (-1 when not determined).
void frame_put(const Frame& frame, R_xlen_t i, const SniffResult& result,
               const SniffOptions& options, int32_t complete);
// The size of row i's file in bytes (a negative size leaves NA).
void frame_put_size(const Frame& frame, R_xlen_t i, int64_t size);
// The bytes row i's answer was made from when that was a prefix more bytes could still change
// (a negative count leaves NA: the answer is the whole content's).
void frame_put_decided_at(const Frame& frame, R_xlen_t i, int64_t bytes);
// Row i of an input that could not be examined: confidence "none" and `message` in `error`.
void frame_put_failed(const Frame& frame, R_xlen_t i, const char* message);
// Names, class and compact row names; returns frame.list.
SEXP frame_finish(const Frame& frame);

// The program named on a "#!" line, or NA.
SEXP interpreter_charsxp(const SniffResult& result);
}  // namespace tarvok
#endif
