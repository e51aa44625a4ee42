// UTF-16 code units checked eight at a time: the costly part of telling unmarked UTF-16 text,
// which must read every unit of the head to call it text and to tell its newline style.
#ifndef TARVOK_TEXT_WIDE_UNITS_H
#define TARVOK_TEXT_WIDE_UNITS_H
#include <cstdint>

namespace tarvok {
// The bytes (eight UTF-16 units) the block steps below check at once.
constexpr uint64_t kUtf16Block = 16;

struct WideRun {
  uint64_t end;         // the units before this offset are checked; the unit loop goes on here
  uint64_t narrow;      // units below 100 (ASCII and Latin-1) among them
  bool high_surrogate;  // the last of them is a high surrogate, awaiting its low one
  bool ok;              // every one of them is a character (false: the text is not UTF-16)
};

// The whole blocks of 16 bytes from `start` of UTF-16 (big- or little-endian) text: every unit
// a character (no 0000, no control but tab, line feed, form feed and CR, no FFFE or FFFF,
// surrogates in pairs). Without SSE2 it checks nothing and returns `start`.
WideRun check_utf16_blocks(const uint8_t* data, uint64_t n, uint64_t start, bool big);

// From `from`, stepping 16 bytes at a time: the offset of the first block of 16 bytes that holds
// a UTF-16 line feed or CR unit, or where fewer than 16 bytes remain. Without SSE2, `from`.
uint64_t next_utf16_break_block(const uint8_t* data, uint64_t n, uint64_t from, bool big);
}  // namespace tarvok
#endif
