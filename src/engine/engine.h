// Internal helpers of the sniffing engine, shared with the probes, text and file rooms.
#ifndef TARVOK_ENGINE_ENGINE_H
#define TARVOK_ENGINE_ENGINE_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// The type of the first enabled row of `group` that matches, or -1.
TypeId scan_group(uint8_t group, const uint8_t* data, uint64_t len);
// Group 3, then the MP4, WebM and MP3 checks; the first hit or -1.
TypeId match_audio_video(const uint8_t* data, uint64_t len);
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
