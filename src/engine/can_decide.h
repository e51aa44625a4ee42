// The step a stream takes over its buffered bytes, and whether it can only settle at the end.
#ifndef TARVOK_ENGINE_CAN_DECIDE_H
#define TARVOK_ENGINE_CAN_DECIDE_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// One look of a stream at its `filled` bytes: sniffs them with `base` (partial unless final or
// every declared byte is in) into result and tells whether the answer may be reported. The
// caller's hold list comes on top of this.
bool stream_sniff(const uint8_t* data, uint64_t filled, uint64_t total, bool final,
                  const SniffOptions& base, SniffResult* result);

// Whether a stream with this undecided answer can only be settled by the end of the resource,
// so that re-sniffing every piece is wasted work.
bool stream_waits_for_end(const uint8_t* data, uint64_t filled, const SniffOptions& base,
                          const SniffResult& result);
}  // namespace tarvok
#endif
