// Newline style: which of LF, CR LF and CR a text uses.
#include <cstring>

#include "bytes.h"
#include "tarvok.h"

namespace {
constexpr uint64_t kUtf16BomLength = 2;

struct Breaks {
  bool lf, crlf, cr;
};

// Reads unit i of the text: a byte, or a 16-bit code unit in the given byte order.
struct Units {
  const uint8_t* data;
  uint64_t count;
  int width;  // 1 or 2
  bool big_endian;
};

uint32_t unit_at(const Units& u, uint64_t i) {
  if (u.width == 1) return u.data[i];
  const uint8_t* p = u.data + 2 * i;
  return u.big_endian ? tarvok::load_be16(p) : tarvok::load_le16(p);
}

// Byte text, found with memchr: most text has no CR at all, and then one search for CR and one
// for LF decide. An LF is bare unless a CR comes just before it; a CR is bare unless an LF follows
// it; a final CR is not counted. Stops once two kinds are seen: the answer is mixed either way.
Breaks scan_bytes(const uint8_t* data, uint64_t len) {
  Breaks seen = {false, false, false};
  const uint8_t* end = data + len;
  const void* first_cr = std::memchr(data, '\r', len);
  if (first_cr == nullptr) {
    seen.lf = std::memchr(data, '\n', len) != nullptr;
    return seen;
  }
  for (const uint8_t* p = data; p < end;) {
    const uint8_t* lf = static_cast<const uint8_t*>(std::memchr(p, '\n', end - p));
    if (lf == nullptr) break;
    if (lf > data && lf[-1] == '\r') {
      seen.crlf = true;
    } else {
      seen.lf = true;
    }
    if (seen.lf && seen.crlf) return seen;
    p = lf + 1;
  }
  for (const uint8_t* p = static_cast<const uint8_t*>(first_cr); p < end;) {
    const uint8_t* cr = static_cast<const uint8_t*>(std::memchr(p, '\r', end - p));
    if (cr == nullptr || cr + 1 == end) break;
    if (cr[1] != '\n') {
      seen.cr = true;
      break;
    }
    p = cr + 1;
  }
  return seen;
}

Breaks scan(const Units& u) {
  if (u.width == 1) return scan_bytes(u.data, u.count);
  Breaks seen = {false, false, false};
  for (uint64_t i = 0; i < u.count; i++) {
    uint32_t c = unit_at(u, i);
    if (c == 0x0A) {
      seen.lf = true;
    } else if (c == 0x0D) {
      if (i + 1 == u.count) break;  // a final CR may be the first half of a CR LF yet to come
      if (unit_at(u, i + 1) == 0x0A) {
        seen.crlf = true;
        i++;
      } else {
        seen.cr = true;
      }
    }
  }
  return seen;
}
}  // namespace

extern "C" int32_t tarvok_newline_style(const uint8_t* data, uint64_t len) {
  if (len == 0) return kNewlineUnknown;
  Units units = {data, len, 1, false};
  // UTF-16 with a byte order mark is read by code units: byte by byte its CR LF would look like
  // a CR and an LF, each followed or preceded by a zero byte.
  if (len >= kUtf16BomLength && data[0] == 0xFE && data[1] == 0xFF) {
    units = {data + kUtf16BomLength, (len - kUtf16BomLength) / 2, 2, true};
  } else if (len >= kUtf16BomLength && data[0] == 0xFF && data[1] == 0xFE) {
    units = {data + kUtf16BomLength, (len - kUtf16BomLength) / 2, 2, false};
  }
  Breaks seen = scan(units);
  int kinds = int{seen.lf} + int{seen.crlf} + int{seen.cr};
  if (kinds == 0) return kNewlineUnknown;
  if (kinds > 1) return kNewlineMixed;
  return seen.lf ? kNewlineLf : (seen.crlf ? kNewlineCrlf : kNewlineCr);
}
