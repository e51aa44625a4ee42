// Placeholders until the text room lands. Delete each when its real unit exists.
#include "tarvok.h"

extern "C" {
void tarvok_charset(const uint8_t*, uint64_t, int, int, int, SniffResult*) {}
int32_t tarvok_newline_style(const uint8_t*, uint64_t) { return 0; }
TypeId tarvok_read_text(const uint8_t*, uint64_t, TypeId, int, char*) { return -1; }
}
