// Internal parts of the stream decision, and the step a stream takes over its buffered bytes.
#ifndef TARVOK_ENGINE_CAN_DECIDE_H
#define TARVOK_ENGINE_CAN_DECIDE_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
constexpr int kGroupCount = 7;

// The signature groups a sniff under some options can consult, and whether the audio and
// video matching (group 3 plus the MP4, WebM and MP3 checks) is part of it.
struct GroupsInPlay {
  bool group[kGroupCount];
  bool audio_video;
};

GroupsInPlay groups_in_play(const SniffOptions* options);

// Whether a row that takes priority (a group below max_group, or an earlier row than row_limit
// in max_group itself) or, with max_group above 3, the audio and video checks could still
// match once more bytes arrive. limit is the resource length, or UINT64_MAX when unknown.
bool signatures_pending(const uint8_t* data, uint64_t have, uint64_t limit,
                        const SniffOptions* options, int max_group, int row_limit);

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
