// The stream decision: whether more bytes could still change a sniff's answer, and the looks a
// stream takes at its bytes (its cap, the answers it holds back, how long it can only wait).
#ifndef TARVOK_ENGINE_CAN_DECIDE_H
#define TARVOK_ENGINE_CAN_DECIDE_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
constexpr uint64_t kStreamEnd = UINT64_MAX;

// One look of a stream at its `filled` bytes, sniffed with `base` (partial unless final or every
// declared byte is in) into result.
struct StreamLook {
  bool report;      // more bytes cannot change the answer, or it may be given for this prefix
  bool prefix;      // reported as the answer of this prefix (text at the extra rules' reach)
  uint64_t until;   // when not reported: 0, kStreamEnd or a byte count (as stream_wait_until)
};
// `cap` is the stream's effective cap (0: none, or moot under a declared total). Text read by the
// extra rules is reported at their reach, as that prefix's answer, only when the total is
// unknown or beyond the cap: a stream that will see the end waits for it.
StreamLook stream_look(const uint8_t* data, uint64_t filled, uint64_t total, uint64_t cap,
                       bool final, const SniffOptions& base, SniffResult* result);

// stream_look's report alone; the caller's hold list comes on top of this.
bool stream_sniff(const uint8_t* data, uint64_t filled, uint64_t total, bool final,
                  const SniffOptions& base, SniffResult* result, uint64_t cap = 0);

// How long a stream with this undecided answer can only wait, so that re-sniffing every piece
// before then is wasted work: 0 (no such bound), kStreamEnd (the end of the resource) or a
// number of bytes (the reach of the extra rules for text, when it answers there).
uint64_t stream_wait_until(const uint8_t* data, uint64_t filled, const SniffOptions& base,
                           const SniffResult& result, uint64_t total = 0, uint64_t cap = 0);
}  // namespace tarvok
#endif
