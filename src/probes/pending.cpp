// Placeholders until each probe lands; every one answers "not recognised". Delete a line when
// its probe is implemented.
#include "tarvok.h"

extern "C" {
uint64_t tarvok_inflate(const uint8_t*, uint64_t, uint8_t*, uint64_t) { return 0; }
int32_t tarvok_gzip_complete(RefillCallback, void*) { return 0; }
void tarvok_zip_tail_window(uint64_t file_size, uint64_t* offset_out, uint64_t* length_out) {
  *offset_out = file_size;
  *length_out = 0;
}
int32_t tarvok_zip_cd_offset(const uint8_t*, uint64_t, uint64_t, uint64_t*) { return 0; }
int32_t tarvok_zip_cd_window(const uint8_t*, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t*,
                             uint64_t*) {
  return 0;
}
TypeId tarvok_read_zip(const uint8_t*, uint64_t, int32_t, const uint8_t*, uint64_t, uint64_t,
                       int32_t* encrypted_out) {
  *encrypted_out = -1;
  return -1;
}
TypeId tarvok_read_gzip_rdata(const uint8_t*, uint64_t) { return -1; }
}
