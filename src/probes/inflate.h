// The DEFLATE decoder's state and block loop, shared by raw inflate and the gzip completeness test.
#ifndef TARVOK_PROBES_INFLATE_H
#define TARVOK_PROBES_INFLATE_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {

constexpr uint64_t kInflateWindowSize = 32768;  // the longest distance a match may reach back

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
  uint32_t full;   // stopped because the output capacity was reached
};

// True when the input block holds an unread byte, refilling it through the callback once it is
// used up. False when the input has ended.
bool inflate_have_input(InflateState* s);

// Takes the next input byte, refilling the input block through the callback when it is used up.
// False when the input has ended.
bool inflate_read_byte(InflateState* s, uint8_t* out);

// Decodes blocks until the final one. 1 when the final block ended with neither the error nor the
// full flag set, else 0.
int inflate_blocks(InflateState* s);

}  // namespace tarvok
#endif
