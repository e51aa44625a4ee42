// The reach of each container probe: beside every probe, whether bytes beyond the `have` bytes it
// was given could still change its answer. The refinement table (engine/refine.cpp) pairs each
// probe with its reach; the stream decision asks it.
#ifndef TARVOK_PROBES_REACH_H
#define TARVOK_PROBES_REACH_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
bool png_needs_more(const uint8_t* data, uint64_t have);   // the image data is not yet reached
bool bmff_needs_more(const uint8_t* data, uint64_t have);  // the first box is not yet whole
bool ogg_needs_more(const uint8_t* data, uint64_t have);   // pages cut before a codec or the page limit
// JPEG: JPEG-LS is told by the marker at byte 3.
TypeId read_jpeg_ls(const uint8_t* data, uint64_t len);
bool jpeg_needs_more(const uint8_t* data, uint64_t have);
}  // namespace tarvok
#endif
