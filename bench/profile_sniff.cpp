// A driver for profilers: sniffs the first 4 KiB (or --prefix=N bytes, 0 for whole) of each named
// file --reps=N times, nothing else, with the extra rules on as sniff_raw()'s defaults have them
// (--extra=0 for off). For example:
//   valgrind --tool=callgrind build/bench/profile_sniff --reps=100 FILE...
//   callgrind_annotate callgrind.out.PID
#include <cstring>

#include "bench_support.h"
#include "tarvok.h"

int main(int argc, char** argv) {
  long reps = bench::option(argc, argv, "reps", 100);
  long prefix = bench::option(argc, argv, "prefix", 4096);
  const int32_t extra = bench::option(argc, argv, "extra", 1) != 0 ? 1 : 0;
  std::vector<bench::Bytes> files;
  for (int i = 1; i < argc; i++) {
    if (std::strncmp(argv[i], "--", 2) != 0) files.push_back(bench::read_file(argv[i]));
  }
  SniffOptions options = tarvok::default_options();
  options.extra = extra;
  SniffResult result;
  for (long r = 0; r < reps; r++) {
    for (const bench::Bytes& b : files) {
      uint64_t n = b.size();
      options.partial = prefix > 0 && n > static_cast<uint64_t>(prefix) ? 1 : 0;
      if (options.partial) n = static_cast<uint64_t>(prefix);
      tarvok_sniff(b.data(), n, &options, &result);
      bench::keep(result.type);
    }
  }
  return 0;
}
