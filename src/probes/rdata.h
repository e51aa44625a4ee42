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
// The bzip2 walks together decode at most this many symbols per byte of input (plus a small
// floor for short inputs); past it the walk gives up and the stream stays a bzip2 stream. One
// walk over a block decodes at most 8 a byte (a symbol takes at least one bit) and the later
// walks a slice each: the R data of an R installation needs at most 4.6 a byte.
constexpr uint64_t kBzipSymbolsPerByte = 8;

// tarvok_read_bzip2_rdata with the budget given, also telling how many coded symbols its walks
// decoded.
TypeId read_bzip2_rdata_counted(const uint8_t* data, uint64_t len, uint64_t symbols_per_byte,
                                uint64_t* symbols);

// Where the DEFLATE data of a gzip member starts, past its optional header fields; len when the
// header is not gzip's or runs past the input.
uint64_t gzip_data_offset(const uint8_t* data, uint64_t len);
}  // namespace tarvok
#endif
