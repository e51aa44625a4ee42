// Internal parts of the sniffing engine: the row matcher and the audio and video checks, each
// with its reach (whether bytes not yet here could still make it match).
#ifndef TARVOK_ENGINE_ENGINE_H
#define TARVOK_ENGINE_ENGINE_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// How a signature row stands against the bytes in hand: matched, failed, or cut short before its
// pattern (or, for the tar rows, before the 512-byte block its checksum covers) was decided.
enum class RowState : uint8_t { kMatch, kMismatch, kShortOfPattern, kShortOfBlock };
RowState row_state(const SignatureRow& row, const uint8_t* data, uint64_t len);
// Whether a row that does not match the `have` bytes could match once more arrive, in a resource
// of `limit` bytes (UINT64_MAX when unknown).
bool row_may_match(const SignatureRow& row, const uint8_t* data, uint64_t have, uint64_t limit);
// The first enabled row of `group` that matches (its index, or -1), and its type (or -1).
int32_t first_matching_row(uint8_t group, const uint8_t* data, uint64_t len);
TypeId scan_group(uint8_t group, const uint8_t* data, uint64_t len);
// Whether an enabled row of `group` before row index `bound` could still match.
bool rows_may_match(uint8_t group, int64_t bound, const uint8_t* data, uint64_t have,
                    uint64_t limit);
// The signature group of the audio and video rows.
constexpr uint8_t kGroupAudioVideo = 3;
// Group 3, then the MP4, WebM and MP3 checks; the first hit or -1.
TypeId match_audio_video(const uint8_t* data, uint64_t len);
// The MP4, WebM and MP3 checks alone, in that order; the first hit or -1.
TypeId audio_video_checks(const uint8_t* data, uint64_t len);
// Whether the MP4, WebM or MP3 check could still match once bytes beyond `have` arrive.
bool audio_video_checks_may_match(const uint8_t* data, uint64_t have, uint64_t limit);
// The WebM check; *open (when given) says whether more bytes could still complete a DocType.
bool scan_webm(const uint8_t* data, uint64_t len, bool* open);
// The four bytes at data form an MPEG audio Layer III frame header (caller guarantees 4 bytes).
bool is_mp3_frame_header(const uint8_t* data);
// Any byte 00-08, 0B, 0E-1A or 1C-1F.
bool has_binary_bytes(const uint8_t* data, uint64_t n);
// Ends in "+xml" (4 bytes or longer), or is "text/xml" or "application/xml".
bool is_xml_mime_type(const char* name);
}  // namespace tarvok
#endif
