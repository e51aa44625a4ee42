// tarvok_can_decide on every prefix of the input, as a stream asks it after each byte, with the
// options taken from the input and the total length known or not.
// Invariants: with the whole resource in hand (have == total) the answer is final; once a prefix
// is declared final, its sniff equals the sniff of the whole resource, so a stream that stops
// there reports what it would have reported at the end.
#include <cstring>

#include "fuzz_support.h"

namespace {
constexpr size_t kOptionBytes = 4;
constexpr int32_t kContexts[] = {0, 1, 2, 3, 4, 0, 0, 1};

SniffResult sniff(const uint8_t* data, uint64_t len, SniffOptions options, bool partial) {
  options.partial = partial;
  SniffResult result;
  tarvok_sniff(data, len, &options, &result);
  return result;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  const fuzz::Input<kOptionBytes> in = fuzz::split_input<kOptionBytes>(raw, size);
  const uint8_t* o = in.option;
  SniffOptions options = tarvok::default_options();
  options.context = kContexts[o[0] % 8];
  options.check_apache_bug = (o[0] >> 3) & 1;
  options.no_sniff = (o[0] >> 4) & 1;
  const bool total_known = (o[0] >> 5) & 1;
  options.extra = (o[0] >> 6) & 1;
  options.supplied_type = fuzz::pick_supplied_type(o[1], fuzz::u16(o + 2));
  options.supplied_id = options.supplied_type ? tarvok_type_lookup(options.supplied_type) : -1;
  const uint64_t total = total_known ? in.len : 0;

  fuzz::Copy whole(in.data, in.len);
  const SniffResult final_answer = sniff(whole.get(), in.len, options, false);

  for (uint64_t have = 0; have <= in.len; ++have) {
    fuzz::Copy prefix(in.data, have);  // exact size: a read past `have` is caught
    const SniffResult result = sniff(prefix.get(), have, options, have < in.len || !total_known);
    const int decided = tarvok_can_decide(prefix.get(), have, total, &options, &result);
    FUZZ_CHECK(decided == 0 || decided == 1, "can_decide not 0 or 1");
    if (total && have == total) FUZZ_CHECK(decided == 1, "the whole resource is undecided");
    if (!decided) continue;
    if (have < in.len) {
      FUZZ_CHECK(result.type == final_answer.type, "decided early on another type");
      FUZZ_CHECK(result.confidence == final_answer.confidence, "decided early on another confidence");
      FUZZ_CHECK(std::memcmp(&result, &final_answer, sizeof result) == 0,
                 "decided early on another charset, newline, interpreter or encryption");
    }
    break;  // a stream stops asking once decided
  }
  return 0;
}
