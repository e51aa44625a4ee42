// Sniffing a resource read by ranges (a URL): the head, and only when the format needs it a
// second region ending at the resource's end (a ZIP archive's tail or central directory, the
// end of a PDF or Parquet file for the completeness check). R fetches the ranges; these
// routines say which ones and sniff what came.
#include <cstring>

#include "catalogue/type_ids.h"
#include "extra/extra.h"
#include "files/files.h"
#include "probes/zip_records.h"
#include "r/frame.h"
#include "r/routines.h"

namespace {
constexpr uint8_t kZipLocalHeader[] = {0x50, 0x4B, 0x03, 0x04};
// Larger than any resource a range can address: a declared total beyond it is unknown.
constexpr double kLargestTotal = 9007199254740992.0;  // 2^53

// A resource's total length from R: 0 when unknown (NA, not positive, or out of range).
uint64_t total_of(SEXP total) {
  const double t = tarvok::first_double(total, 0);
  if (!(t >= 1) || t > kLargestTotal) return 0;
  return static_cast<uint64_t>(t);
}

const uint8_t* bytes_of(SEXP x, uint64_t* len) {
  if (TYPEOF(x) != RAWSXP) {
    *len = 0;
    return nullptr;
  }
  *len = static_cast<uint64_t>(XLENGTH(x));
  return RAW(x);
}

// Whether the sniff reads a ZIP archive's central directory: the deep reads of files do so
// for a head that starts with a local header, in the extended context with refinement on.
bool wants_zip_window(const SniffOptions& options, const uint8_t* head, uint64_t n) {
  return options.context == 0 && !options.skip_refine && n >= sizeof kZipLocalHeader &&
         std::memcmp(head, kZipLocalHeader, sizeof kZipLocalHeader) == 0;
}

// Ranges fetched for the deep reads (a list of raw vectors and their offsets), served to a
// probe's ReadAtCallback. A read of bytes not held is noted, for R to fetch, and fails.
struct Pieces {
  SEXP data;     // list of raw vectors
  SEXP offsets;  // their offsets in the resource, doubles
  bool missed;
  uint64_t miss_offset;
  uint64_t miss_length;
};

const uint8_t* pieces_read_at(void* user, uint64_t offset, uint64_t length, uint8_t*) {
  Pieces* pieces = static_cast<Pieces*>(user);
  const R_xlen_t n = TYPEOF(pieces->data) == VECSXP && TYPEOF(pieces->offsets) == REALSXP
                         ? XLENGTH(pieces->data) < XLENGTH(pieces->offsets)
                               ? XLENGTH(pieces->data)
                               : XLENGTH(pieces->offsets)
                         : 0;
  for (R_xlen_t i = 0; i < n; i++) {
    SEXP piece = VECTOR_ELT(pieces->data, i);
    const double at = REAL(pieces->offsets)[i];
    if (TYPEOF(piece) != RAWSXP || !(at >= 0)) continue;
    const uint64_t start = static_cast<uint64_t>(at);
    const uint64_t len = static_cast<uint64_t>(XLENGTH(piece));
    if (offset >= start && offset - start <= len && len - (offset - start) >= length) {
      return RAW(piece) + (offset - start);
    }
  }
  if (!pieces->missed) {
    pieces->missed = true;
    pieces->miss_offset = offset;
    pieces->miss_length = length;
  }
  return nullptr;
}

SEXP range_value(uint64_t offset, uint64_t length, bool zip) {
  SEXP out = PROTECT(Rf_allocVector(REALSXP, 3));
  REAL(out)[0] = static_cast<double>(offset);
  REAL(out)[1] = static_cast<double>(length);
  REAL(out)[2] = zip ? 1 : 0;
  UNPROTECT(1);
  return out;
}
}  // namespace

// The range at the end of a resource of `total` bytes that a sniff of `head` needs, as
// c(offset, length, zip) (zip 1 when it is a ZIP tail window, whose end record may point at a
// central directory further back); NULL when the head is the whole resource, the total is
// unknown or nothing at the end can change the answer.
extern "C" SEXP tarvok_url_tail(SEXP head, SEXP total, SEXP record, SEXP complete) {
  uint64_t n = 0;
  const uint8_t* data = bytes_of(head, &n);
  const uint64_t size = total_of(total);
  if (data == nullptr || size == 0 || n >= size) return R_NilValue;
  const tarvok::CallOptions call = tarvok::call_options(record);
  SniffOptions working = call.sniff;
  working.partial = 1;
  if (wants_zip_window(working, data, n)) {
    uint64_t offset = 0;
    uint64_t length = 0;
    tarvok_zip_tail_window(size, &offset, &length);
    return range_value(offset, length, true);
  }
  if (!tarvok::first_true(complete)) return R_NilValue;
  SniffResult result;
  tarvok_sniff(data, n, &working, &result);
  if (result.type < 0) return R_NilValue;
  const uint64_t length = tarvok::completeness_tail_length(result.type, size);
  if (length == 0) return R_NilValue;
  return range_value(size - length, length, false);
}

// The central directory of a ZIP archive when it starts before the tail window that was read
// (at `tail_offset`) and after the head: c(offset, length), or NULL when the tail holds what
// the probe needs.
extern "C" SEXP tarvok_url_zip_directory(SEXP tail, SEXP tail_offset, SEXP total, SEXP head_len) {
  uint64_t c = 0;
  const uint8_t* data = bytes_of(tail, &c);
  const uint64_t size = total_of(total);
  const double offset = tarvok::first_double(tail_offset, -1);
  const double n = tarvok::first_double(head_len, -1);
  if (data == nullptr || size == 0 || !(offset >= 0) || !(n >= 0)) return R_NilValue;
  uint64_t window_offset = 0;
  uint64_t window_len = 0;
  if (!tarvok_zip_cd_window(data, c, static_cast<uint64_t>(offset), size,
                            static_cast<uint64_t>(n), &window_offset, &window_len)) {
    return R_NilValue;
  }
  return range_value(window_offset, window_len, true);
}

// One row for a resource of `total` bytes (NA when unknown) of which `head` holds the start
// (`ended`: the transfer reached the resource's end) and `tail` (NULL or raw) the region from
// `tail_offset`. A head shorter than the resource is sniffed as a prefix; a ZIP tail is the
// window the ZIP probe reads, and an Office package named by its part names alone has its
// "[Content_Types].xml" read from `pieces` (list(data = list of raw, offsets = double)): when
// that needs bytes not held yet, the answer is their range, c(offset, length), for R to fetch
// before calling again (NULL `pieces`: no more reads). With `complete`, completeness comes from the bytes in hand: the whole
// resource, or a tail that reaches its end (never for gzip, which needs every byte).
extern "C" SEXP tarvok_sniff_url(SEXP head, SEXP total, SEXP ended, SEXP tail, SEXP tail_offset,
                                 SEXP pieces, SEXP record, SEXP complete) {
  uint64_t n = 0;
  const uint8_t* data = bytes_of(head, &n);
  if (data == nullptr) data = reinterpret_cast<const uint8_t*>("");
  const uint64_t size = total_of(total);
  const tarvok::CallOptions call = tarvok::call_options(record);
  SniffOptions working = call.sniff;
  working.partial = size != 0 ? (n < size ? 1 : 0) : (tarvok::first_true(ended) ? 0 : 1);
  working.skip_finish = 1;

  uint64_t c = 0;
  const uint8_t* window = bytes_of(tail, &c);
  const double at = tarvok::first_double(tail_offset, -1);
  const bool tail_ends = window != nullptr && size != 0 && at >= 0 &&
                         static_cast<uint64_t>(at) + c == size;
  const bool zip_window =
      working.partial && window != nullptr && at >= 0 && wants_zip_window(working, data, n);
  if (zip_window) {
    working.window = window;
    working.window_len = c;
    working.window_offset = static_cast<uint64_t>(at);
  }
  SniffResult result;
  tarvok_sniff(data, n, &working, &result);
  // As for a file: macro-enabled and template packages declare themselves in
  // "[Content_Types].xml", which may lie beyond the head.
  // `pieces` NULL: no more reads, the part names alone answer.
  if (zip_window && result.type != tarvok::kSuppliedStands && size != 0 && TYPEOF(pieces) == VECSXP &&
      XLENGTH(pieces) == 2) {
    Pieces held = {VECTOR_ELT(pieces, 0), VECTOR_ELT(pieces, 1), false, 0, 0};
    const TypeId declared = tarvok::zip_content_types_at(result.type, data, n, working.window,
                                                         working.window_len,
                                                         working.window_offset, size,
                                                         pieces_read_at, &held);
    if (held.missed) return range_value(held.miss_offset, held.miss_length, false);
    if (declared >= 0) result.type = declared;
  }
  // Then the steps the sniff left out, in its order.
  tarvok_sniff_finish(data, n, &working, &result);
  const TypeId before = result.type;
  tarvok::extra_refine(data, n, &working, &result);
  if (result.type != before) tarvok_apply_registered(data, n, &result);

  int32_t whole = -1;
  if (tarvok::first_true(complete) && result.type >= 0) {
    if (!working.partial) {
      whole = tarvok::complete_in_memory(data, n, &result);
    } else if (tail_ends) {
      whole = tarvok::complete_from_tail(window, c, size, &result);
    }
  }
  tarvok::Frame frame = tarvok::frame_new(1);
  tarvok::frame_put(frame, 0, result, working, whole);
  const int64_t known = size != 0 ? static_cast<int64_t>(size)
                                  : (working.partial ? -1 : static_cast<int64_t>(n));
  tarvok::frame_put_size(frame, 0, known);
  SEXP out = tarvok::frame_finish(frame);
  UNPROTECT(1);
  return out;
}
