// What compressed data holds. The first byte picks the decoder, the rest is its input.
// Invariants: the decoded head stays within its buffer and is the same twice; the inner sniff of
// the same bytes (as unnamed data) gives no type or a valid one, and a tar walk over the bytes
// themselves gives no type or a valid one.
#include "catalogue/type_ids.h"
#include "fuzz_support.h"
#include "probes/compressed.h"

namespace {
constexpr int kCompressions = 7;  // kNone to kLz4Legacy
uint8_t first_out[tarvok::kInnerOutputMax];
uint8_t second_out[tarvok::kInnerOutputMax];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto kind = static_cast<tarvok::Compression>(data[0] % kCompressions);
  fuzz::Copy input(data + 1, size - 1);
  bool ended = false;
  const uint64_t n = tarvok::decompress_head(kind, input.get(), size - 1, first_out,
                                             sizeof first_out, &ended);
  FUZZ_CHECK(n <= sizeof first_out, "decoded past the buffer");
  bool again = false;
  const uint64_t m = tarvok::decompress_head(kind, input.get(), size - 1, second_out,
                                             sizeof second_out, &again);
  FUZZ_CHECK(m == n && again == ended && std::memcmp(first_out, second_out, n) == 0,
             "decoded head changed between two calls");

  SniffOptions options = tarvok::default_options();
  options.partial = 1;
  SniffResult outer = {};
  outer.type = tarvok::types::application_octet_stream;
  InnerResult inner;
  tarvok::sniff_inner(input.get(), size - 1, 0, options, outer, &inner);
  FUZZ_CHECK(fuzz::valid_type(inner.type), "inner type out of range");
  FUZZ_CHECK(fuzz::valid_type(inner.member), "member type out of range");
  const TypeId member = tarvok::tar_first_member(input.get(), size - 1, false, options);
  FUZZ_CHECK(fuzz::valid_type(member), "tar member type out of range");
  return 0;
}
