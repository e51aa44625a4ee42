// The step a stream takes over its buffered bytes, and whether it can only settle at the end.
#ifndef TARVOK_ENGINE_CAN_DECIDE_H
#define TARVOK_ENGINE_CAN_DECIDE_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// One look of a stream at its `filled` bytes: sniffs them with `base` (partial unless final or
// every declared byte is in) into result and tells whether the answer may be reported. The
// caller's hold list comes on top of this. Text read by the extra rules is reported once their
// reach is in, as the answer for that prefix: they cannot name it otherwise later.
bool stream_sniff(const uint8_t* data, uint64_t filled, uint64_t total, bool final,
                  const SniffOptions& base, SniffResult* result);

constexpr uint64_t kStreamEnd = UINT64_MAX;

// How long a stream with this undecided answer can only wait, so that re-sniffing every piece
// before then is wasted work: 0 (no such bound), kStreamEnd (the end of the resource) or a
// number of bytes (the reach of the extra rules for text).
uint64_t stream_wait_until(const uint8_t* data, uint64_t filled, const SniffOptions& base,
                           const SniffResult& result);
}  // namespace tarvok
#endif
