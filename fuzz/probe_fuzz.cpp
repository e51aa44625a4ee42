// One container probe over the bytes, chosen at build time: -DPROBE=tarvok_read_bmff and so on.
// Invariants: the answer is -1 or a type, the same answer twice, and a strict prefix of the bytes
// (cut where the first input byte says) is read without stepping past its own end.
#include "fuzz_support.h"

#ifndef PROBE
#error "build with -DPROBE=<probe function>"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TypeId first = PROBE(data, size);
  FUZZ_CHECK(fuzz::valid_type(first), "probe answer out of range");
  FUZZ_CHECK(PROBE(data, size) == first, "probe answer changed between two calls");
  if (size > 1) {
    const uint64_t cut = data[0] % size;
    fuzz::Copy prefix(data, cut);
    FUZZ_CHECK(fuzz::valid_type(PROBE(prefix.get(), cut)), "probe answer out of range on a prefix");
  }
  return 0;
}
