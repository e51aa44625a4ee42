// tarvok_charset with its three flags from the input.
// Invariants: only charset, charset_name (for a named charset) and confidence change; a named
// charset is 1 to 63 bytes without surrounding whitespace; confidence only goes from definite to
// probable; the same answer twice; a prefix flag never turns UTF-8 into something else.
#include <cstring>

#include "fuzz_support.h"

namespace {
constexpr size_t kOptionBytes = 1;

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

SniffResult run(const uint8_t* data, uint64_t len, int partial, int is_xml, int is_html,
                int32_t confidence) {
  SniffResult r;
  std::memset(&r, 0x5A, sizeof r);  // every byte the function must not touch is recognisable
  r.charset_name[kCharsetNameSize - 1] = 0;
  r.interpreter[kInterpreterSize - 1] = 0;
  r.confidence = confidence;
  SniffResult before = r;
  tarvok_charset(data, len, partial, is_xml, is_html, &r);

  FUZZ_CHECK(r.charset >= kCharsetUnknown && r.charset <= kCharsetNamed, "charset out of range");
  FUZZ_CHECK(r.type == before.type && r.newline == before.newline &&
                 r.encrypted == before.encrypted &&
                 std::memcmp(r.interpreter, before.interpreter, kInterpreterSize) == 0,
             "charset detection wrote a field that is not its own");
  FUZZ_CHECK(r.confidence == confidence ||
                 (confidence == kConfidenceDefinite && r.confidence == kConfidenceProbable),
             "charset detection changed the confidence other than definite to probable");
  if (r.charset == kCharsetNamed) {
    const size_t n = strnlen(r.charset_name, kCharsetNameSize);
    FUZZ_CHECK(n >= 1 && n <= 63, "charset name length");
    FUZZ_CHECK(!ascii_space(r.charset_name[0]) && !ascii_space(r.charset_name[n - 1]),
               "charset name keeps surrounding whitespace");
  } else {
    FUZZ_CHECK(std::memcmp(r.charset_name, before.charset_name, kCharsetNameSize) == 0,
               "charset name written for an unnamed charset");
  }
  return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  const fuzz::Input<kOptionBytes> in = fuzz::split_input<kOptionBytes>(raw, size);
  const int partial = in.option[0] & 1;
  const int is_xml = (in.option[0] >> 1) & 1;
  const int is_html = (in.option[0] >> 2) & 1;
  const int32_t confidence = (in.option[0] >> 3) & 3;

  const SniffResult first = run(in.data, in.len, partial, is_xml, is_html, confidence);
  const SniffResult again = run(in.data, in.len, partial, is_xml, is_html, confidence);
  FUZZ_CHECK(std::memcmp(&first, &again, sizeof first) == 0, "same bytes, different charset");
  if (!partial && first.charset == kCharsetUtf8)
    FUZZ_CHECK(run(in.data, in.len, 1, is_xml, is_html, confidence).charset == kCharsetUtf8,
               "UTF-8 text is not UTF-8 when marked as a prefix");
  return 0;
}
