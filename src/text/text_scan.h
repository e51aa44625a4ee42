// One pass over byte text for the finishing step: binary bytes, UTF-8 validity, bytes 80-9F and
// the kinds of line break, where the binary test, the charset and the newline style would each
// walk the bytes again.
#ifndef TARVOK_TEXT_TEXT_SCAN_H
#define TARVOK_TEXT_TEXT_SCAN_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
struct TextScan {
  bool binary;  // a byte 00-08, 0B, 0E-1A or 1C-1F; the scan stops there, the rest is unset
  bool utf8;    // well-formed UTF-8; a sequence cut off by the end counts only when partial
  bool c1;      // a byte in 80-9F
  bool lf, crlf, cr;  // line breaks: bare LF, CR LF, bare CR (a final CR is not counted)
};

TextScan scan_text(const uint8_t* data, uint64_t len, bool partial);
// The same with the word-at-a-time steps of machines without SSE2; for comparison in tests.
TextScan scan_text_portable(const uint8_t* data, uint64_t len, bool partial);

// How many bytes scan_text looks at one by one rather than a block at a time: its work beyond
// one pass, for tests that bound it.
uint64_t scan_text_byte_steps(const uint8_t* data, uint64_t len, bool partial);

// Any byte 00-08, 0B, 0E-1A or 1C-1F.
bool any_binary_byte(const uint8_t* data, uint64_t len);

// The text step of finishing: nothing for binary bytes (unless a UTF-16 byte order mark lets
// the bytes past), else charset and newline style.
void finish_text(const uint8_t* data, uint64_t len, bool partial, bool is_xml, bool is_html,
                 SniffResult* result);
}  // namespace tarvok
#endif
