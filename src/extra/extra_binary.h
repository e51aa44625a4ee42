// The binary side of the extra rules: bounded readers of formats the published rules leave as
// application/octet-stream, and the structure guards of two signatures.
#ifndef TARVOK_EXTRA_EXTRA_BINARY_H
#define TARVOK_EXTRA_EXTRA_BINARY_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// The binary readers look at no byte beyond this one.
constexpr uint64_t kExtraBinaryReach = 4096;

// Whether the binary side may refine (or guard) a result of type t: a stream must then wait for
// kExtraBinaryReach bytes or the end before it reports t.
bool extra_binary_in_play(TypeId t);

// A reader: the type it recognises in data[0..n), or kNoType; *confidence is definite only when
// a header and a table of the format agree.
typedef TypeId (*BinaryReader)(const uint8_t* data, uint64_t n, int32_t* confidence);

// Font and icon structure checks: true when the table directory (the icon directory) holds up.
bool truetype_directory_holds(const uint8_t* data, uint64_t n);
bool icon_directory_holds(const uint8_t* data, uint64_t n);
}  // namespace tarvok
#endif
