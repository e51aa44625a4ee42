// What compressed data holds: the first bytes of gzip, xz, bzip2, zstd and lz4 data decoded into
// a bounded buffer and sniffed, and the first file of a tar archive found there.
#ifndef TARVOK_PROBES_COMPRESSED_H
#define TARVOK_PROBES_COMPRESSED_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// The most decoded bytes looked at, whatever the ratio of the data: the work and memory of an
// inner sniff stay bounded however far the data would expand.
constexpr uint64_t kInnerOutputMax = 65536;
// The most compressed bytes fed to a decoder. It covers a bzip2 block at its largest (900 kB of
// input, whose first output byte needs the whole block) and bounds data that decodes to nothing,
// such as a run of empty frames; a stream holds no more than this for the inner answer.
constexpr uint64_t kInnerInputMax = uint64_t{1} << 20;

enum class Compression : int32_t { kNone, kGzip, kXz, kBzip2, kZstd, kLz4, kLz4Legacy };

// The compressor whose framing starts `data` (gzip, xz, bzip2 with its first block magic, a zstd
// frame or a skippable frame, an lz4 frame or the legacy lz4 format); kNone for anything else.
Compression compression_of(const uint8_t* data, uint64_t len);

// Decodes the first at most `cap` (at most kInnerOutputMax) bytes of the compressed data into
// `out`: the count written, always a prefix of the true content. `ended` tells that the content
// ended there (the decoder met its end), so the bytes written are all of it. Decoders that need
// memory use this thread's scratch, allocated on its first compressed input and kept until the
// thread ends; 0 when that memory cannot be had.
uint64_t decompress_head(Compression kind, const uint8_t* data, uint64_t len, uint8_t* out,
                         uint64_t cap, bool* ended);

// The plan's inner step (src/engine/sniff.cpp): sniffs what the compressed data `data` (the
// bytes in hand, a prefix when options.partial) holds, with at most min(max_output,
// kInnerOutputMax) decoded bytes (0: kInnerOutputMax). Only in the extended context, for data
// sniffed (`outer`) as compressed data or R data, or left unnamed with a compressor's framing;
// otherwise inner->type is kNoType. The inner sniff uses the caller's extra rules and no
// supplied type. inner->settled tells the stream decision whether more compressed bytes could
// change the answer.
void sniff_inner(const uint8_t* data, uint64_t len, uint64_t max_output,
                 const SniffOptions& options, const SniffResult& outer, InnerResult* inner);

// The type of the first regular file with content in the tar archive `data` (a decoded head,
// `whole` when it is all of the archive), or kNoType when it lies beyond the bytes in hand.
TypeId tar_first_member(const uint8_t* data, uint64_t len, bool whole, const SniffOptions& options);
}  // namespace tarvok
#endif
