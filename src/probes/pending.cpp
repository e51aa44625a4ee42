// Placeholders until each probe lands; every one answers "not recognised". Delete a line when
// its probe is implemented.
#include "tarvok.h"

extern "C" {
TypeId tarvok_read_ole2_at(ReadAtCallback, void*, int32_t* encrypted_out) {
  *encrypted_out = -1;
  return -1;
}
TypeId tarvok_read_ole2(const uint8_t*, uint64_t, int32_t* encrypted_out) {
  *encrypted_out = -1;
  return -1;
}
TypeId tarvok_read_bmff(const uint8_t*, uint64_t) { return -1; }
TypeId tarvok_read_ebml(const uint8_t*, uint64_t) { return -1; }
TypeId tarvok_read_ogg(const uint8_t*, uint64_t) { return -1; }
TypeId tarvok_read_png(const uint8_t*, uint64_t) { return -1; }
}
