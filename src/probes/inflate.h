// The DEFLATE decoder's state and block loop, shared by raw inflate and the gzip completeness test.
#ifndef TARVOK_PROBES_INFLATE_H
#define TARVOK_PROBES_INFLATE_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {

constexpr uint64_t kInflateWindowSize = 32768;  // the longest distance a match may reach back
// A decoder with a work poll calls it each time this many more bytes were decoded. Matches
// expand input a thousandfold, so counting input alone would let a small stream run for
// seconds; at a few hundred megabytes a second this is some 100 polls a second or more.
constexpr uint64_t kInflatePollBytes = uint64_t{4} << 20;

// Called with the bytes decoded so far (every member of a gzip file together); false stops the
// decoding at once.
typedef bool (*InflateWorkPoll)(void* user, uint64_t decoded);

// One per call, zero-filled at the start; nothing of it outlives the call.
struct InflateState {
  const uint8_t* input;  // the bytes now being consumed
  uint64_t input_len;
  uint64_t input_pos;
  RefillCallback refill;  // null: the input block is all there is
  void* refill_user;
  uint8_t* refill_buffer;
  uint64_t refill_capacity;
  uint32_t bit_buffer;  // next bit in the least significant position
  int32_t bit_count;
  uint8_t window[kInflateWindowSize];  // output byte n sits at n % kInflateWindowSize
  uint64_t output_count;               // since the stream (or gzip member) began
  uint8_t* output;                     // may be null
  uint64_t output_capacity;
  uint32_t stop_at_capacity;
  uint32_t error;  // any failure: end of input, malformed data
  uint32_t full;   // stopped because the output capacity was reached, or the work poll said so
  InflateWorkPoll work_poll;  // null: no poll
  void* work_user;
  uint64_t output_before;  // bytes decoded by earlier gzip members
  uint64_t work_next;      // output_before + output_count at which to poll next
  uint32_t stopped;        // the work poll stopped the decoding
};

// True when the input block holds an unread byte, refilling it through the callback once it is
// used up. False when the input has ended.
bool inflate_have_input(InflateState* s);

// Takes the next input byte, refilling the input block through the callback when it is used up.
// False when the input has ended.
bool inflate_read_byte(InflateState* s, uint8_t* out);

// tarvok_gzip_complete with a work poll (null for none), called every kInflatePollBytes decoded
// bytes; when it answers false the result is 0 and the caller, which knows why it stopped, tells
// the answer.
int32_t gzip_complete_polled(RefillCallback refill, void* user, InflateWorkPoll poll,
                             void* poll_user);

// Decodes blocks until the final one. 1 when the final block ended with neither the error nor the
// full flag set, else 0.
int inflate_blocks(InflateState* s);

}  // namespace tarvok
#endif
