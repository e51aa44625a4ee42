// tarvok_newline_style against a plain reading of the rule it implements: which of bare LF,
// CR LF and bare CR occur (a CR at the very end does not count); none gives 0, one gives its
// style, more than one gives mixed.
#include "fuzz_support.h"

namespace {
int32_t expected_style(const uint8_t* data, uint64_t len) {
  bool lf = false, crlf = false, cr = false;
  for (uint64_t i = 0; i < len; ++i) {
    if (data[i] == '\n') lf = true;
    if (data[i] != '\r' || i + 1 == len) continue;
    if (data[i + 1] == '\n') {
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
