// The JSON scanner, json_value, over the bytes and over prefixes of them.
// Invariants: the position never passes the end; a prefix of a text that is complete or cut off
// is never invalid, it ends cut off before the value's end and complete, at the same place and
// with the same keys, after it; a prefix that is invalid means the whole is invalid.
#include <cstring>
#include <initializer_list>

#include "fuzz_support.h"
#include "text/json_scan.h"

namespace {
constexpr size_t kOptionBytes = 4;

struct Scan {
  int result;
  uint64_t position;
  uint32_t keys;
};

Scan scan(const uint8_t* data, uint64_t len) {
  fuzz::Copy copy(data, len);
  tarvok::JsonCursor cursor{copy.get(), len, 0, 0};
  const int result = tarvok::json_value(&cursor, 0);
  FUZZ_CHECK(result == tarvok::JSON_INVALID || result == tarvok::JSON_COMPLETE ||
                 result == tarvok::JSON_TRUNCATED,
             "JSON result out of range");
  FUZZ_CHECK(cursor.position <= len, "JSON position past the end");
  return {result, cursor.position, cursor.key_flags};
}

void check_prefix(const uint8_t* data, uint64_t len, const Scan& whole, uint64_t cut) {
  if (cut > len) return;
  const Scan part = scan(data, cut);
  if (whole.result == tarvok::JSON_INVALID) return;
  FUZZ_CHECK(part.result != tarvok::JSON_INVALID, "a prefix of valid JSON is invalid");
  if (whole.result == tarvok::JSON_TRUNCATED || cut < whole.position) {
    FUZZ_CHECK(part.result == tarvok::JSON_TRUNCATED, "a prefix ending inside a value completed");
  } else if (cut > whole.position) {
    FUZZ_CHECK(part.result == tarvok::JSON_COMPLETE && part.position == whole.position &&
                   part.keys == whole.keys,
               "a prefix holding the whole value reads differently");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  const fuzz::Input<kOptionBytes> in = fuzz::split_input<kOptionBytes>(raw, size);
  const Scan whole = scan(in.data, in.len);
  // Prefixes at the value's end and beside it, and two chosen by the input.
  const uint64_t p = whole.position;
  for (uint64_t cut : {p ? p - 1 : uint64_t{0}, p, p + 1, uint64_t{fuzz::u16(in.option)},
                       uint64_t{fuzz::u16(in.option + 2)}})
    check_prefix(in.data, in.len, whole, cut);
  return 0;
}
