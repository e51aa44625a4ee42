// Stream objects: content pushed in pieces into a growing buffer. The R values are converted
// here; whether a look answers (the cap, the hold list, the wait) is the core's stream decision. The object is an external pointer whose address field
// holds the state code and whose protected list holds every piece of data, so that it survives
// being saved and restored (the address then reads as null, which is "open").
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/can_decide.h"
#include "r/frame.h"
#include "r/routines.h"

namespace {
constexpr double kDefaultCapacity = 4096;
constexpr R_xlen_t kStreamFields = 4;
constexpr R_xlen_t kBufferField = 0;
constexpr R_xlen_t kFilledField = 1;
constexpr R_xlen_t kResultField = 2;
constexpr R_xlen_t kWaitForEndField = 3;
constexpr uintptr_t kStateOpen = 1;
constexpr uintptr_t kStateDecided = 2;
constexpr uintptr_t kStateClosed = 3;
// Interrupts are polled this often while replaying bytes one at a time.
constexpr uint64_t kInterruptPollInterval = 1024;

SEXP stream_fields(SEXP stream) { return R_ExternalPtrProtected(stream); }

// The layout test of tarvok_stream_valid; every routine runs it before touching an object.
bool is_stream(SEXP stream) {
  if (TYPEOF(stream) != EXTPTRSXP) return false;
  SEXP fields = stream_fields(stream);
  if (TYPEOF(fields) != VECSXP || XLENGTH(fields) != kStreamFields) return false;
  SEXP filled = VECTOR_ELT(fields, kFilledField);
  SEXP wait = VECTOR_ELT(fields, kWaitForEndField);
  return TYPEOF(VECTOR_ELT(fields, kBufferField)) == RAWSXP && TYPEOF(filled) == REALSXP &&
         XLENGTH(filled) == 1 && TYPEOF(wait) == REALSXP && XLENGTH(wait) == 1;
}

// A null address (a restored object) or anything but a known code reads as open.
uintptr_t state_code(SEXP stream) {
  uintptr_t code = reinterpret_cast<uintptr_t>(R_ExternalPtrAddr(stream));
  return code == kStateDecided || code == kStateClosed ? code : kStateOpen;
}

void set_state(SEXP stream, uintptr_t code) {
  R_SetExternalPtrAddr(stream, reinterpret_cast<void*>(code));
}

// The bytes in use, never more than the buffer holds whatever the list says.
uint64_t filled_bytes(SEXP fields) {
  double filled = REAL(VECTOR_ELT(fields, kFilledField))[0];
  uint64_t capacity = static_cast<uint64_t>(XLENGTH(VECTOR_ELT(fields, kBufferField)));
  if (!(filled > 0)) return 0;
  if (filled >= static_cast<double>(capacity)) return capacity;
  return static_cast<uint64_t>(filled);
}

void set_filled(SEXP fields, uint64_t filled) {
  SET_VECTOR_ELT(fields, kFilledField, Rf_ScalarReal(static_cast<double>(filled)));
}

// Grows the buffer by doubling (from one byte when empty) until `end` fits, never beyond a
// declared total, keeping the bytes in use and zeroing the rest.
void grow_buffer(SEXP fields, uint64_t filled, uint64_t end, uint64_t total) {
  uint64_t capacity = static_cast<uint64_t>(XLENGTH(VECTOR_ELT(fields, kBufferField)));
  if (capacity == 0) capacity = 1;
  while (capacity < end) capacity = capacity > UINT64_MAX / 2 ? end : capacity * 2;
  if (total != 0 && capacity > total) capacity = total;
  SEXP grown = PROTECT(Rf_allocVector(RAWSXP, static_cast<R_xlen_t>(capacity)));
  std::memcpy(RAW(grown), RAW(VECTOR_ELT(fields, kBufferField)), filled);
  std::memset(RAW(grown) + filled, 0, capacity - filled);
  SET_VECTOR_ELT(fields, kBufferField, grown);
  UNPROTECT(1);
}

// Appends a chunk (bytes beyond `total`, the declared total or the byte cap, are dropped), or
// with no chunk only cuts what is held to it. Returns the new count of bytes in use.
uint64_t append_chunk(SEXP fields, SEXP chunk, uint64_t total) {
  uint64_t filled = filled_bytes(fields);
  uint64_t end = filled;
  if (TYPEOF(chunk) == RAWSXP) {
    uint64_t n = static_cast<uint64_t>(XLENGTH(chunk));
    end = filled + n;
    if (total != 0 && end > total) end = total;
    if (end > filled) {
      if (end > static_cast<uint64_t>(XLENGTH(VECTOR_ELT(fields, kBufferField)))) {
        grow_buffer(fields, filled, end, total);
      }
      std::memcpy(RAW(VECTOR_ELT(fields, kBufferField)) + filled, RAW(chunk), end - filled);
    }
  } else if (total != 0 && filled > total) {
    end = total;
  }
  if (end < filled) {
    // A smaller total than before: what lies beyond it is no longer in use.
    std::memset(RAW(VECTOR_ELT(fields, kBufferField)) + end, 0, filled - end);
  }
  set_filled(fields, end);
  return end;
}

// The hold list as type ids, in transient memory (a name no type has matches nothing).
StreamLimits stream_limits(const tarvok::CallOptions& call) {
  StreamLimits limits = {call.total, call.max_bytes, nullptr, 0};
  SEXP hold = call.hold;
  if (TYPEOF(hold) != STRSXP || XLENGTH(hold) == 0) return limits;
  const R_xlen_t n = XLENGTH(hold);
  TypeId* ids = reinterpret_cast<TypeId*>(R_alloc(static_cast<size_t>(n), sizeof(TypeId)));
  for (R_xlen_t i = 0; i < n; i++) {
    SEXP held = STRING_ELT(hold, i);
    ids[i] = held == NA_STRING ? tarvok::kNoType : tarvok_type_lookup(R_CHAR(held));
  }
  limits.hold = ids;
  limits.hold_count = static_cast<uint64_t>(n);
  return limits;
}

// The stream of a stream object (a list of class "tarvok_sniffer"), or null when `s` is no such
// object. The element is found by name, as `$` would, without R's dispatch on the class.
SEXP sniffer_stream(SEXP s) {
  if (TYPEOF(s) != VECSXP || !Rf_inherits(s, "tarvok_sniffer")) return nullptr;
  SEXP names = Rf_getAttrib(s, R_NamesSymbol);
  if (TYPEOF(names) != STRSXP) return nullptr;
  const R_xlen_t n = XLENGTH(s) < XLENGTH(names) ? XLENGTH(s) : XLENGTH(names);
  for (R_xlen_t i = 0; i < n; i++) {
    SEXP name = STRING_ELT(names, i);
    if (name != NA_STRING && std::strcmp(R_CHAR(name), "stream") == 0) {
      SEXP stream = VECTOR_ELT(s, i);
      return is_stream(stream) ? stream : nullptr;
    }
  }
  return nullptr;
}
}  // namespace

// The answer of a decided stream to a push, from its cache: the whole push when the stream object
// is valid, the piece NULL or raw and `final` TRUE or FALSE. FALSE in every other case (an open
// stream, an argument to check), for the caller to take the full path.
extern "C" SEXP tarvok_stream_answer(SEXP s, SEXP chunk, SEXP final) {
  SEXP stream = sniffer_stream(s);
  if (stream == nullptr || state_code(stream) == kStateOpen) return Rf_ScalarLogical(FALSE);
  if (TYPEOF(chunk) != NILSXP && TYPEOF(chunk) != RAWSXP) return Rf_ScalarLogical(FALSE);
  if (TYPEOF(final) != LGLSXP || XLENGTH(final) != 1 || LOGICAL(final)[0] == NA_LOGICAL) {
    return Rf_ScalarLogical(FALSE);
  }
  if (LOGICAL(final)[0]) set_state(stream, kStateClosed);
  return VECTOR_ELT(stream_fields(stream), kResultField);
}

extern "C" SEXP tarvok_stream_new(SEXP capacity) {
  double wanted = tarvok::first_double(capacity, kDefaultCapacity);
  double size = wanted > 0 && wanted < kDefaultCapacity ? std::trunc(wanted) : kDefaultCapacity;
  SEXP fields = PROTECT(Rf_allocVector(VECSXP, kStreamFields));
  SEXP buffer = Rf_allocVector(RAWSXP, static_cast<R_xlen_t>(size));
  SET_VECTOR_ELT(fields, kBufferField, buffer);
  if (XLENGTH(buffer) > 0) std::memset(RAW(buffer), 0, static_cast<size_t>(XLENGTH(buffer)));
  SET_VECTOR_ELT(fields, kFilledField, Rf_ScalarReal(0));
  SET_VECTOR_ELT(fields, kWaitForEndField, Rf_ScalarReal(0));
  SEXP stream = PROTECT(R_MakeExternalPtr(reinterpret_cast<void*>(kStateOpen), R_NilValue, fields));
  UNPROTECT(2);
  return stream;
}

extern "C" SEXP tarvok_stream_valid(SEXP stream) {
  return Rf_ScalarLogical(is_stream(stream) ? TRUE : FALSE);
}

extern "C" SEXP tarvok_stream_buffer(SEXP stream) {
  if (!is_stream(stream)) return R_NilValue;
  return VECTOR_ELT(stream_fields(stream), kBufferField);
}

extern "C" SEXP tarvok_stream_state(SEXP stream) {
  if (!is_stream(stream)) return R_NilValue;
  SEXP out = Rf_allocVector(REALSXP, 2);
  REAL(out)[0] = static_cast<double>(state_code(stream));
  REAL(out)[1] = static_cast<double>(filled_bytes(stream_fields(stream)));
  return out;
}

extern "C" SEXP tarvok_stream_push(SEXP stream, SEXP chunk, SEXP final, SEXP record) {
  if (!is_stream(stream)) return R_NilValue;
  SEXP fields = stream_fields(stream);
  const bool is_final = tarvok::first_true(final);
  if (state_code(stream) != kStateOpen) {
    if (is_final) set_state(stream, kStateClosed);
    return VECTOR_ELT(fields, kResultField);
  }

  tarvok::CallOptions call;
  SEXP refused = tarvok::call_options(record, &call);
  if (refused != R_NilValue) return refused;
  const StreamLimits limits = stream_limits(call);
  const uint64_t filled = append_chunk(fields, chunk, tarvok_stream_bound(&limits));
  // The wait is kept as a double: R_PosInf for the end.
  const double wait = REAL(VECTOR_ELT(fields, kWaitForEndField))[0];
  StreamState state = {!(wait > 0)                         ? 0
                       : wait >= static_cast<double>(UINT64_MAX) ? tarvok::kStreamEnd
                                                           : static_cast<uint64_t>(wait)};
  const uint64_t before = state.wait_until;
  const uint8_t* data = RAW(VECTOR_ELT(fields, kBufferField));
  SniffResult result;
  const StreamDecision decision =
      tarvok_stream_decide(data, filled, is_final ? 1 : 0, &limits, &call.sniff, &state, &result);
  if (decision.answered == 0) {
    if (state.wait_until != before) {
      SET_VECTOR_ELT(fields, kWaitForEndField,
                     Rf_ScalarReal(state.wait_until == tarvok::kStreamEnd
                                       ? R_PosInf
                                       : static_cast<double>(state.wait_until)));
    }
    return R_NilValue;
  }

  tarvok::Frame frame = tarvok::frame_new(1);
  tarvok::frame_put(frame, 0, result, call.sniff, -1);
  tarvok::frame_put_decided_at(frame, 0,
                               decision.decided_at != 0
                                   ? static_cast<int64_t>(decision.decided_at)
                                   : -1);
  SEXP answer = tarvok::frame_finish(frame);
  SET_VECTOR_ELT(fields, kResultField, answer);
  set_state(stream, is_final ? kStateClosed : kStateDecided);
  UNPROTECT(1);
  return answer;
}

extern "C" SEXP tarvok_stream_bytewise(SEXP bytes, SEXP record) {
  if (TYPEOF(bytes) != RAWSXP) return R_NilValue;
  const uint8_t* data = RAW(bytes);
  const uint64_t n = static_cast<uint64_t>(XLENGTH(bytes));
  tarvok::CallOptions call;
  SEXP refused = tarvok::call_options(record, &call);
  if (refused != R_NilValue) return refused;
  const uint64_t t = call.total;
  const uint64_t end = t != 0 && t < n ? t : n;
  const SniffOptions& options = call.sniff;
  SniffResult result;
  uint64_t used = 0;
  bool decided = false;
  for (uint64_t i = 1; i <= end; i++) {
    if (i % kInterruptPollInterval == 0) R_CheckUserInterrupt();
    if (tarvok::stream_sniff(data, i, t, false, options, &result)) {
      used = i;
      decided = true;
      break;
    }
  }
  if (!decided) {
    used = end;
    tarvok::stream_sniff(data, used, t, true, options, &result);
  }
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
  SET_VECTOR_ELT(out, 0, Rf_ScalarReal(static_cast<double>(used)));
  SET_VECTOR_ELT(
      out, 1,
      Rf_ScalarString(result.type == tarvok::kSuppliedStands ? R_NaString
                                                             : tarvok_type_charsxp(result.type)));
  SET_VECTOR_ELT(out, 2, Rf_ScalarLogical(decided ? TRUE : FALSE));
  UNPROTECT(1);
  return out;
}
