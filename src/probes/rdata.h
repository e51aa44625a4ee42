// R data compressed with xz or bzip2 (save(..., compress = "xz") and "bzip2"): the first decoded
// bytes name a workspace or a serialized object. The extra rules call these on the head of an
// xz or bzip2 file; -1 when the decoded start is no R data or nothing could be decoded.
#ifndef TARVOK_PROBES_RDATA_H
#define TARVOK_PROBES_RDATA_H
#include <cstdint>

#include "tarvok.h"

extern "C" {
TypeId tarvok_read_xz_rdata(const uint8_t* data, uint64_t len);
TypeId tarvok_read_bzip2_rdata(const uint8_t* data, uint64_t len);
}
namespace tarvok {
// tarvok_read_bzip2_rdata, also telling how many coded symbols its walks decoded: they stop at a
// budget proportional to the input's length.
TypeId read_bzip2_rdata_counted(const uint8_t* data, uint64_t len, uint64_t* symbols);

// Where the DEFLATE data of a gzip member starts, past its optional header fields; len when the
// header is not gzip's or runs past the input.
uint64_t gzip_data_offset(const uint8_t* data, uint64_t len);
}  // namespace tarvok
#endif
