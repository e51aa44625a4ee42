// The text classifier, tarvok_read_text, as the refinement dispatch calls it (text/plain or
// application/xml), whole or as a prefix.
// Invariants: the answer is -1 or a type, the same twice; the interpreter field is left alone or
// holds a NUL-terminated name of 1 to 31 bytes.
#include <cstring>

#include "fuzz_support.h"
#include "catalogue/type_ids.h"

namespace {
constexpr size_t kOptionBytes = 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  const fuzz::Input<kOptionBytes> in = fuzz::split_input<kOptionBytes>(raw, size);
  const TypeId type = (in.option[0] & 1) ? tarvok::types::application_xml : tarvok::types::text_plain;
  const int partial = (in.option[0] >> 1) & 1;

  char untouched[kInterpreterSize];
  std::memset(untouched, 0x5A, sizeof untouched);
  char interpreter[kInterpreterSize];
  std::memcpy(interpreter, untouched, sizeof interpreter);
  const TypeId first = tarvok_read_text(in.data, in.len, type, partial, interpreter);
  FUZZ_CHECK(fuzz::valid_type(first), "text answer out of range");
  if (std::memcmp(interpreter, untouched, kInterpreterSize) != 0) {
    const size_t n = strnlen(interpreter, kInterpreterSize);
    FUZZ_CHECK(n >= 1 && n <= kInterpreterSize - 1, "interpreter not a terminated name");
  }

  char again[kInterpreterSize];
  std::memcpy(again, untouched, sizeof again);
  FUZZ_CHECK(tarvok_read_text(in.data, in.len, type, partial, again) == first &&
                 std::memcmp(again, interpreter, kInterpreterSize) == 0,
             "same text, different answer");
  return 0;
}
