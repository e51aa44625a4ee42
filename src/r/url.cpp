// Sniffing a resource read by ranges (a URL). R holds the head and whatever ranges it fetched;
// the sniff reads through a byte source over them, as a file's sniff reads through the file.
// A read of bytes not in hand fails and is noted: the routine then answers that range instead
// of a row, R fetches it and calls again. So the sniff's own deep reads decide what a URL costs.
#include <cstring>

#include "files/files.h"
#include "r/frame.h"
#include "r/routines.h"

namespace {
// Larger than any resource a range can address: a declared total beyond it is unknown.
constexpr double kLargestTotal = 9007199254740992.0;  // 2^53
// The least range asked for (within the resource): the small reads of a directory's walk (OLE2
// sectors, ZIP entry headers) then come together in fewer rounds.
constexpr uint64_t kLeastRangeRead = 16384;

// A resource's total length from R: 0 when unknown (NA, not positive, or out of range).
uint64_t total_of(SEXP total) {
  const double t = tarvok::first_double(total, 0);
  if (!(t >= 1) || t > kLargestTotal) return 0;
  return static_cast<uint64_t>(t);
}

// The bytes R holds of one resource: its head (offset 0) and ranges fetched beyond it. The
// first read of bytes not held is noted, for R to fetch.
struct HeldRanges {
  const uint8_t* head;
  uint64_t head_len;
  SEXP data;     // list of raw vectors
  SEXP offsets;  // their offsets in the resource, doubles
  R_xlen_t count;
  uint64_t size;
  bool missed;
  uint64_t miss_offset;
  uint64_t miss_length;
};

// The held bytes at `offset`, and how many follow there contiguously; null when none.
const uint8_t* held_at(const HeldRanges& held, uint64_t offset, uint64_t* run) {
  if (offset < held.head_len) {
    *run = held.head_len - offset;
    return held.head + offset;
  }
  for (R_xlen_t i = 0; i < held.count; i++) {
    SEXP piece = VECTOR_ELT(held.data, i);
    const double at = REAL(held.offsets)[i];
    if (TYPEOF(piece) != RAWSXP || !(at >= 0) || at > kLargestTotal) continue;
    const uint64_t start = static_cast<uint64_t>(at);
    const uint64_t len = static_cast<uint64_t>(XLENGTH(piece));
    if (offset >= start && offset - start < len) {
      *run = len - (offset - start);
      return RAW(piece) + (offset - start);
    }
  }
  return nullptr;
}

// The ReadAtCallback over the held ranges: a read within one range is answered in place, one
// across several is put together in `scratch` (which holds `length` bytes).
const uint8_t* held_read_at(void* user, uint64_t offset, uint64_t length, uint8_t* scratch) {
  HeldRanges* held = static_cast<HeldRanges*>(user);
  if (offset > held->size || held->size - offset < length) return nullptr;
  uint64_t run = 0;
  const uint8_t* first = held_at(*held, offset, &run);
  if (first != nullptr && run >= length) return first;
  uint64_t done = 0;
  while (done < length) {
    const uint8_t* bytes = held_at(*held, offset + done, &run);
    if (bytes == nullptr) break;
    const uint64_t take = run < length - done ? run : length - done;
    std::memcpy(scratch + done, bytes, static_cast<size_t>(take));
    done += take;
  }
  if (done == length) return scratch;
  if (!held->missed) {
    const uint64_t from = offset + done;
    uint64_t want = length - done;
    if (want < kLeastRangeRead) want = kLeastRangeRead;
    if (want > held->size - from) want = held->size - from;
    held->missed = true;
    held->miss_offset = from;
    held->miss_length = want;
  }
  return nullptr;
}

SEXP range_value(uint64_t offset, uint64_t length) {
  SEXP out = PROTECT(Rf_allocVector(REALSXP, 2));
  REAL(out)[0] = static_cast<double>(offset);
  REAL(out)[1] = static_cast<double>(length);
  UNPROTECT(1);
  return out;
}
}  // namespace

// One row for a resource of `total` bytes (NA when unknown) of which `head` holds the start
// (`ended`: the transfer reached the resource's end). `held` is list(data = list of raw,
// offsets = double), the ranges fetched beyond the head, or NULL when the server serves no
// ranges. A head shorter than the resource is sniffed as a prefix, with the held ranges as its
// byte source; when a read needs bytes not held, the answer is their range, c(offset, length),
// for R to fetch before calling again, unless `last`: then the sniff goes on without them. With
// `complete`, completeness comes from the bytes in hand: the whole resource, or the end the
// completeness test reads (read through the same source; never for gzip, which needs every
// byte).
extern "C" SEXP tarvok_sniff_url(SEXP head, SEXP total, SEXP ended, SEXP held_ranges,
                                 SEXP record, SEXP complete, SEXP last) {
  tarvok::CallOptions call;
  SEXP refused = tarvok::call_options(record, &call);
  if (refused != R_NilValue) return refused;
  uint64_t n = 0;
  const uint8_t* data = reinterpret_cast<const uint8_t*>("");
  if (TYPEOF(head) == RAWSXP) {
    n = static_cast<uint64_t>(XLENGTH(head));
    data = RAW(head);
  }
  const uint64_t size = total_of(total);
  SniffOptions working = call.sniff;
  working.partial = size != 0 ? (n < size ? 1 : 0) : (tarvok::first_true(ended) ? 0 : 1);
  const bool final_round = tarvok::first_true(last);

  HeldRanges held = {data, n, R_NilValue, R_NilValue, 0, size, false, 0, 0};
  if (TYPEOF(held_ranges) == VECSXP && XLENGTH(held_ranges) == 2 &&
      TYPEOF(VECTOR_ELT(held_ranges, 0)) == VECSXP &&
      TYPEOF(VECTOR_ELT(held_ranges, 1)) == REALSXP) {
    held.data = VECTOR_ELT(held_ranges, 0);
    held.offsets = VECTOR_ELT(held_ranges, 1);
    const R_xlen_t a = XLENGTH(held.data);
    const R_xlen_t b = XLENGTH(held.offsets);
    held.count = a < b ? a : b;
  }
  // Without ranges, or without a known total, the head is all the sniff may read.
  const bool ranged = held.data != R_NilValue && size != 0 && working.partial;
  const ByteSource source = {held_read_at, &held, size};
  const ByteSource* through = ranged ? &source : nullptr;

  SniffResult result;
  tarvok_sniff(data, n, &working, &result, through);
  if (held.missed && !final_round) return range_value(held.miss_offset, held.miss_length);

  int32_t whole = -1;
  if (tarvok::first_true(complete) && result.type >= 0) {
    if (!working.partial) {
      whole = tarvok::complete_in_memory(data, n, &result);
    } else if (ranged) {
      const uint64_t length = tarvok::completeness_tail_length(result.type, size);
      if (length != 0) {
        const bool missed_before = held.missed;
        uint8_t* scratch = reinterpret_cast<uint8_t*>(R_alloc(static_cast<size_t>(length), 1));
        const uint8_t* tail = held_read_at(&held, size - length, length, scratch);
        if (tail != nullptr) {
          whole = tarvok::complete_from_tail(tail, length, size, &result);
        } else if (!missed_before && !final_round) {
          return range_value(held.miss_offset, held.miss_length);
        }
      }
    }
  }
  // A prefix answers for the whole only when more bytes cannot change it; a deep read given up
  // on leaves it the prefix's answer.
  int64_t decided_at = -1;
  if (working.partial &&
      tarvok_can_decide(data, n, size, &working, &result, held.missed ? nullptr : through) == 0) {
    decided_at = static_cast<int64_t>(n);
  }
  tarvok::Frame frame = tarvok::frame_new(1);
  tarvok::frame_put(frame, 0, result, working, whole);
  const int64_t known = size != 0 ? static_cast<int64_t>(size)
                                  : (working.partial ? -1 : static_cast<int64_t>(n));
  tarvok::frame_put_size(frame, 0, known);
  tarvok::frame_put_decided_at(frame, 0, decided_at);
  SEXP out = tarvok::frame_finish(frame);
  UNPROTECT(1);
  return out;
}
