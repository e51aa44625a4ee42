// Gzip-compressed R data: the first decoded bytes of the member tell a saved workspace from a
// single serialized object. Only the head of the file is needed.
#include <cstring>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "tarvok.h"

namespace types = tarvok::types;
using tarvok::kNoType;

namespace {

constexpr uint64_t kMinLength = 18;  // the 10-byte header and the shortest useful DEFLATE start
constexpr uint64_t kExtraLengthSize = 2;  // XLEN, before the extra field
constexpr uint64_t kDecodedPrefix = 16;

// Moves past a zero-terminated field; with no terminator, past the end of the input.
uint64_t skip_zero_terminated(const uint8_t* data, uint64_t len, uint64_t pos) {
  if (pos >= len) return pos;
  const void* zero = std::memchr(data + pos, 0, len - pos);
  if (zero == nullptr) return len + 1;
  return static_cast<uint64_t>(static_cast<const uint8_t*>(zero) - data) + 1;
}

bool is_version(uint8_t c) { return c == '2' || c == '3'; }

TypeId classify(const uint8_t* d, uint64_t n) {
  if (n < 4) return kNoType;
  if (n >= 5 && d[0] == 'R') {
    // Workspace image: "RD", the form (ASCII, native binary, XDR), the version, a line feed.
    bool workspace = d[1] == 'D' && (d[2] == 'A' || d[2] == 'B' || d[2] == 'X') &&
                     is_version(d[3]) && d[4] == '\n';
    return workspace ? types::application_x_rdata : kNoType;
  }
  if (n >= 6 && (d[0] == 'X' || d[0] == 'B')) {
    if (d[1] != '\n') return kNoType;
    uint32_t version = d[0] == 'X' ? tarvok::load_be32(d + 2) : tarvok::load_le32(d + 2);
    return (version == 2 || version == 3) ? types::application_x_rds : kNoType;
  }
  bool ascii = d[0] == 'A' && d[1] == '\n' && is_version(d[2]) && d[3] == '\n';
  return ascii ? types::application_x_rds : kNoType;
}

}  // namespace

extern "C" TypeId tarvok_read_gzip_rdata(const uint8_t* data, uint64_t len) {
  if (data == nullptr || len < kMinLength) return kNoType;
  if (data[0] != tarvok::kGzipId1 || data[1] != tarvok::kGzipId2 ||
      data[2] != tarvok::kGzipMethodDeflate) {
    return kNoType;
  }
  const uint8_t flags = data[3];
  uint64_t pos = tarvok::kGzipFixedHeaderSize;
  if (flags & tarvok::kGzipFlagExtra) {
    pos = tarvok::kGzipFixedHeaderSize + kExtraLengthSize +
          tarvok::load_le16(data + tarvok::kGzipFixedHeaderSize);
  }
  if (flags & tarvok::kGzipFlagName) pos = skip_zero_terminated(data, len, pos);
  if (flags & tarvok::kGzipFlagComment) pos = skip_zero_terminated(data, len, pos);
  if (flags & tarvok::kGzipFlagHeaderCrc) pos += 2;
  if (pos >= len) return kNoType;
  uint8_t decoded[kDecodedPrefix];
  uint64_t n = tarvok_inflate(data + pos, len - pos, decoded, kDecodedPrefix);
  return classify(decoded, n);
}
