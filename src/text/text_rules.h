// The rules of the text classifier, one unit each.
#ifndef TARVOK_TEXT_TEXT_RULES_H
#define TARVOK_TEXT_TEXT_RULES_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// A text beginning "#!": the type for the interpreter its first line names, or -1. Records the
// interpreter's name in `interpreter` (kInterpreterSize bytes) whenever the line names one.
TypeId read_script_line(const uint8_t* data, uint64_t len, char* interpreter);
// The type the extra rules give a recorded interpreter name the published table does not know,
// or -1 (the same table as read_script_line, its rows marked for the extra rules).
TypeId extra_interpreter_type(const char* name);
// The formats a text announces by how it begins (vCard, calendar, armour, subtitles...), or -1.
TypeId match_text_marker(const uint8_t* data, uint64_t len);
// A text beginning "[" or "{": JSON, newline-delimited JSON or a JSON-based format, or -1.
TypeId classify_json_text(const uint8_t* data, uint64_t len, bool partial);
}  // namespace tarvok
#endif
