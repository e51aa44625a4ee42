// Internal pieces of charset detection: the two declaration readers and their helpers.
#ifndef TARVOK_TEXT_CHARSET_H
#define TARVOK_TEXT_CHARSET_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// Declaration readers look no further than this into the bytes.
constexpr uint64_t kDeclarationScanLimit = 1024;
// Longest charset name kept; one byte of charset_name is left for the NUL.
constexpr uint64_t kCharsetNameMax = kCharsetNameSize - 1;

// The lower-case literal lies inside the first `bound` bytes at `position`, A-Z lowered there.
bool match_lower_at(const uint8_t* data, uint64_t bound, uint64_t position, const char* literal);
// The encoding a label names (ASCII case and surrounding whitespace ignored), by its canonical
// name; null when it names none.
const char* encoding_of_label(const uint8_t* label, uint64_t len);
// Trims ASCII whitespace and keeps 1 to 63 remaining bytes as the declared label. When the
// label names an encoding a document may declare, it also becomes the charset (kind 6; the name
// as `name` gives it, `label` when null) and the answer is true; otherwise the caller keeps
// looking, as a browser skips a label it cannot resolve.
bool declare_charset(SniffResult* result, const uint8_t* label, uint64_t len,
                     const uint8_t* name = nullptr);
// The encoding named by an XML declaration; true when it has written the charset.
bool read_xml_declaration_charset(const uint8_t* data, uint64_t len, SniffResult* result);
// The charset named by a meta element in the first 1024 bytes of HTML; true when written.
bool prescan_meta_charset(const uint8_t* data, uint64_t len, SniffResult* result);
// The charset a byte order mark or (for XML and HTML) a declaration names; true when written.
bool charset_by_marks(const uint8_t* data, uint64_t len, bool is_xml, bool is_html,
                      SniffResult* result);
// The charset of unmarked bytes: UTF-8 when well-formed, else windows-1252 when a byte is in
// 80-9F, else ISO-8859-1; the last two lower a definite confidence to probable.
void charset_by_bytes(bool utf8, bool c1, SniffResult* result);
}  // namespace tarvok
#endif
