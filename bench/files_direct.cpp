// Files by path without R: the per-file sniff (sniff_file, as the path entry runs it) against the
// I/O floor (open, read the same bytes, close), interleaved in one process over several rounds.
// Separates the cost of the reader and the sniff from the cost of the R layer above them.
// Usage: files_direct LIST [--rounds=N] [--max=BYTES]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "bench_support.h"
#include "files/files.h"
#include "files/host.h"
#include "tarvok.h"

// The host services the reader needs, on the C heap: transient memory lives until released.
namespace {
std::vector<void*> g_transient;
}

namespace tarvok {
bool check_interrupt_guarded() { return true; }
void* transient_alloc(uint64_t bytes) {
  void* p = std::malloc(bytes);
  if (p) g_transient.push_back(p);
  return p;
}
void* transient_mark() { return reinterpret_cast<void*>(g_transient.size()); }
void transient_release(void* mark) {
  size_t keep = reinterpret_cast<size_t>(mark);
  while (g_transient.size() > keep) {
    std::free(g_transient.back());
    g_transient.pop_back();
  }
}
}  // namespace tarvok

namespace {
// with_stat: a status query first, as a reader must make to keep from opening devices and FIFOs.
double run_floor(const std::vector<std::string>& paths, size_t from, size_t to,
                 uint64_t max_bytes, uint8_t* buffer, bool with_stat) {
  double t0 = bench::now_seconds();
  for (size_t i = from; i < to; i++) {
    const std::string& p = paths[i];
    struct stat st;
    if (with_stat && stat(p.c_str(), &st) != 0) continue;
    int fd = open(p.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ssize_t n = read(fd, buffer, max_bytes);
    bench::keep(n);
    close(fd);
  }
  return bench::now_seconds() - t0;
}

double run_sniff(const std::vector<std::string>& paths, size_t from, size_t to,
                 uint64_t max_bytes, long* failed) {
  SniffOptions options;
  std::memset(&options, 0, sizeof options);
  options.supplied_id = -1;
  FileSniffResult result;
  tarvok::ReadBuffer buffer = {nullptr, 0};
  void* mark = tarvok::transient_mark();
  double t0 = bench::now_seconds();
  for (size_t i = from; i < to; i++) {
    const std::string& p = paths[i];
    tarvok::PathQuery query;
    tarvok::ensure_read_buffer(&buffer, p.c_str(), max_bytes, &query);
    tarvok::FileRequest request;
    request.path = p.c_str();
    request.options = &options;
    request.limit = max_bytes;
    request.head = buffer.data;
    request.head_capacity = buffer.capacity;
    request.query = &query;
    tarvok::sniff_file(request, &result);
    if (result.failed) ++*failed;
    bench::keep(result.sniff.type);
  }
  double t = bench::now_seconds() - t0;
  tarvok::transient_release(mark);
  return t;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: files_direct LIST [--rounds=N] [--max=BYTES]\n");
    return 2;
  }
  long rounds = bench::option(argc, argv, "rounds", 5);
  uint64_t max_bytes = static_cast<uint64_t>(bench::option(argc, argv, "max", 4096));
  std::vector<std::string> paths;
  std::ifstream in(argv[1]);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) paths.push_back(line);
  }
  std::vector<uint8_t> buffer(max_bytes);
  long failed = 0;
  const size_t n_paths = paths.size();
  run_floor(paths, 0, n_paths, max_bytes, buffer.data(), false);  // warm-up
  run_sniff(paths, 0, n_paths, max_bytes, &failed);
  failed = 0;
  // Each round walks the list in chunks and runs the three loops on every chunk, in a rotating
  // order, so that all three meet the same load on a shared machine.
  constexpr size_t kChunk = 250;
  std::vector<double> t_floor, t_stat, t_sniff;
  for (long r = 0; r < rounds; r++) {
    double sum[3] = {0, 0, 0};
    for (size_t from = 0, c = 0; from < n_paths; from += kChunk, c++) {
      size_t to = from + kChunk < n_paths ? from + kChunk : n_paths;
      for (int k = 0; k < 3; k++) {
        int which = static_cast<int>((static_cast<size_t>(r) + c + static_cast<size_t>(k)) % 3);
        if (which == 0) sum[0] += run_floor(paths, from, to, max_bytes, buffer.data(), false);
        if (which == 1) sum[1] += run_floor(paths, from, to, max_bytes, buffer.data(), true);
        if (which == 2) sum[2] += run_sniff(paths, from, to, max_bytes, &failed);
      }
    }
    t_floor.push_back(sum[0]);
    t_stat.push_back(sum[1]);
    t_sniff.push_back(sum[2]);
  }
  double f = bench::median(t_floor), st = bench::median(t_stat), s = bench::median(t_sniff);
  double n = static_cast<double>(paths.size());
  std::printf("files by path without R: %zu files, %llu bytes each at most, %ld rounds\n",
              paths.size(), static_cast<unsigned long long>(max_bytes), rounds);
  std::printf("  I/O floor (open, read, close)   %8.3f s  %9.0f files/s\n", f, n / f);
  std::printf("  status query + I/O floor        %8.3f s  %9.0f files/s\n", st, n / st);
  std::printf("  sniff_file                      %8.3f s  %9.0f files/s  (%ld failed)\n", s, n / s,
              failed);
  std::printf("  sniff_file / I/O floor  %.2fx;  status query + floor / floor  %.2fx\n", s / f,
              st / f);
  return failed ? 1 : 0;
}
