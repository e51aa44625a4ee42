// tarvok_newline_style against a plain reading of the rule it implements: which of bare LF,
// CR LF and bare CR occur (a CR at the very end does not count); none gives 0, one gives its
// style, more than one gives mixed. Text behind a UTF-16 byte order mark is read by 16-bit code
// units, other text byte by byte.
#include "fuzz_support.h"

namespace {
int32_t expected_style(const uint8_t* data, uint64_t len) {
  uint64_t width = 1, start = 0;
  bool big_endian = false;
  if (len >= 2 && ((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0xFF && data[1] == 0xFE))) {
    width = 2;
    start = 2;
    big_endian = data[0] == 0xFE;
  }
  const uint64_t count = (len - start) / width;
  auto unit = [&](uint64_t i) -> uint32_t {
    const uint8_t* p = data + start + i * width;
    if (width == 1) return p[0];
    return big_endian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
  };
  bool lf = false, crlf = false, cr = false;
  for (uint64_t i = 0; i < count; ++i) {
    if (unit(i) == '\n') lf = true;
    if (unit(i) != '\r' || i + 1 == count) continue;
    if (unit(i + 1) == '\n') {
      crlf = true;
      ++i;
    } else {
      cr = true;
    }
  }
  const int kinds = lf + crlf + cr;
  if (kinds == 0) return kNewlineUnknown;
  if (kinds > 1) return kNewlineMixed;
  return lf ? kNewlineLf : crlf ? kNewlineCrlf : kNewlineCr;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_CHECK(tarvok_newline_style(data, size) == expected_style(data, size),
             "newline style differs from the rule");
  return 0;
}
