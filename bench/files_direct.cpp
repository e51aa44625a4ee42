// Files by path without R: the per-file sniff (sniff_file over one reusable buffer) with the
// options of sniff_files()'s defaults (the extended context, no supplied type, the extra rules on)
// and with the extra rules off, and the batch runner on one and on two threads with the defaults,
// against the I/O floor (open, read the same bytes, close) with and without a status query,
// interleaved in one process over several rounds. Separates the cost of the reader and the sniff
// from the cost of the R layer above them.
// With --cold=N, a cold part follows: N other paths of the list (from its end), whose cached
// pages are dropped before every variant (posix_fadvise DONTNEED; directory entries and inodes
// stay cached), race the floor against the batch runner on one, two and four threads. With
// --drop-caches=1 (root only) the whole system's caches are dropped instead (echo 3 >
// /proc/sys/vm/drop_caches), so that directory entries and inodes are read from the disk too.
// Usage: files_direct LIST [--rounds=N] [--max=BYTES] [--cold=N] [--drop-caches=1]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>  // getloadavg
#include <cstring>
#include <ctime>

#include "bench_support.h"
#include "files/batch.h"
#include "files/files.h"
#include "files/host.h"
#include "tarvok.h"

namespace tarvok {
bool check_interrupt_guarded() { return true; }
}  // namespace tarvok

namespace {
double cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Times {
  double wall = 0, cpu = 0;
};

struct Run {
  const std::vector<std::string>* paths;
  const std::vector<const char*>* c_paths;
  uint64_t max_bytes;
  uint8_t* floor_buffer;
  long failed = 0;
};

// with_stat: a status query first, as a reader must make to keep from opening devices and FIFOs;
// with_fstat: the same query again on the open descriptor, which tells what was opened.
void floor_loop(Run* run, size_t from, size_t to, bool with_stat, bool with_fstat = false) {
  for (size_t i = from; i < to; i++) {
    const std::string& p = (*run->paths)[i];
    struct stat st;
    if (with_stat && stat(p.c_str(), &st) != 0) continue;
    int fd = open(p.c_str(), O_RDONLY);
    if (fd < 0) continue;
    if (with_fstat && fstat(fd, &st) != 0) {
      close(fd);
      continue;
    }
    ssize_t n = read(fd, run->floor_buffer, run->max_bytes);
    bench::keep(n);
    close(fd);
  }
}

// The options sniff_files() sends with its defaults, the extra rules as `extra` says.
SniffOptions user_options(int32_t extra) {
  SniffOptions options = tarvok::default_options();
  options.extra = extra;
  return options;
}

void sniff_loop(Run* run, size_t from, size_t to, int32_t extra) {
  const SniffOptions options = user_options(extra);
  FileSniffResult result;
  tarvok::ReadBuffer buffer;
  for (size_t i = from; i < to; i++) {
    tarvok::FileRequest request;
    request.path = (*run->paths)[i].c_str();
    request.options = &options;
    request.limit = run->max_bytes;
    request.buffer = &buffer;
    tarvok::sniff_file(request, &result);
    if (result.failed) run->failed++;
    bench::keep(result.sniff.type);
  }
}

bool count_rows(void* context, uint64_t, const tarvok::BatchRow* rows, uint64_t count) {
  Run* run = static_cast<Run*>(context);
  for (uint64_t k = 0; k < count; k++) run->failed += rows[k].result.failed;
  return true;
}

void batch_loop(Run* run, size_t from, size_t to, int32_t threads) {
  const SniffOptions options = user_options(1);
  tarvok::BatchJob job = {};
  job.paths = run->c_paths->data() + from;
  job.count = to - from;
  job.limit = run->max_bytes;
  job.options = &options;
  job.threads = threads;
  job.deliver = count_rows;
  job.context = run;
  tarvok::run_batch(job);
}

// Drops the cached pages of the files [from, to) of the list, or with `everything` all the
// system's caches; false when they cannot be dropped.
bool drop_pages(const Run& run, size_t from, size_t to, bool everything) {
  if (everything) {
    sync();
    FILE* f = std::fopen("/proc/sys/vm/drop_caches", "w");
    if (f == nullptr) return false;
    const bool ok = std::fputs("3\n", f) >= 0;
    return std::fclose(f) == 0 && ok;
  }
  for (size_t i = from; i < to; i++) {
    int fd = open((*run.paths)[i].c_str(), O_RDONLY);
    if (fd < 0) continue;
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
  return true;
}

template <typename F>
void timed(Times* t, F f) {
  double c0 = cpu_seconds(), w0 = bench::now_seconds();
  f();
  t->wall += bench::now_seconds() - w0;
  t->cpu += cpu_seconds() - c0;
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
  std::vector<const char*> c_paths;
  for (const std::string& p : paths) c_paths.push_back(p.c_str());
  std::vector<uint8_t> buffer(max_bytes);
  Run run;
  run.paths = &paths;
  run.c_paths = &c_paths;
  run.max_bytes = max_bytes;
  run.floor_buffer = buffer.data();
  const long cold = bench::option(argc, argv, "cold", 0);
  const bool drop_everything = bench::option(argc, argv, "drop-caches", 0) != 0;
  // The cold part's paths are not among the warm part's, whose warm-up reads them all.
  const size_t n_cold = cold > 0 && static_cast<size_t>(cold) < paths.size() / 2
                            ? static_cast<size_t>(cold) : 0;
  const size_t n_paths = paths.size() - n_cold;
  constexpr int kLoops = 7;
  const char* names[kLoops] = {"I/O floor (open, read, close)", "status query + I/O floor",
                               "sniff_file loop, extra on", "sniff_file loop, extra off",
                               "batch runner, 1 thread", "batch runner, 2 threads",
                               "status + floor + fstat"};
  auto one = [&](int which, size_t from, size_t to) {
    switch (which) {
      case 0: floor_loop(&run, from, to, false); break;
      case 1: floor_loop(&run, from, to, true); break;
      case 2: sniff_loop(&run, from, to, 1); break;
      case 3: sniff_loop(&run, from, to, 0); break;
      case 4: batch_loop(&run, from, to, 1); break;
      case 5: batch_loop(&run, from, to, 2); break;
      default: floor_loop(&run, from, to, true, true); break;
    }
  };
  for (int k = 0; k < kLoops; k++) one(k, 0, n_paths);  // warm-up
  run.failed = 0;
  // Each round walks the list in chunks and runs every loop on every chunk, in a rotating order,
  // so that all meet the same load on a shared machine.
  constexpr size_t kChunk = 1000;
  std::vector<std::vector<double>> wall(kLoops), cpu(kLoops);
  for (long r = 0; r < rounds; r++) {
    Times sum[kLoops];
    for (size_t from = 0, c = 0; from < n_paths; from += kChunk, c++) {
      size_t to = from + kChunk < n_paths ? from + kChunk : n_paths;
      for (int k = 0; k < kLoops; k++) {
        int which = static_cast<int>((static_cast<size_t>(r) + c + static_cast<size_t>(k)) % kLoops);
        timed(&sum[which], [&] { one(which, from, to); });
      }
    }
    for (int k = 0; k < kLoops; k++) {
      wall[k].push_back(sum[k].wall);
      cpu[k].push_back(sum[k].cpu);
    }
  }
  const double per_file = 1e6 / static_cast<double>(n_paths);
  std::printf("files by path without R: %zu files, %llu bytes each at most, %ld rounds (%ld failed)\n",
              n_paths, static_cast<unsigned long long>(max_bytes), rounds, run.failed);
  std::printf("  options: the extended context, no supplied type; the extra rules on unless a row says off\n");
  std::printf("  %-32s %10s %10s\n", "per file, median of rounds", "wall us", "CPU us");
  double w[kLoops], c[kLoops];
  for (int k = 0; k < kLoops; k++) {
    w[k] = bench::median(wall[k]);
    c[k] = bench::median(cpu[k]);
    std::printf("  %-32s %10.2f %10.2f\n", names[k], w[k] * per_file, c[k] * per_file);
  }
  std::printf("  CPU: sniff_file / floor with status: extra on %.2fx, extra off %.2fx; floor with status / floor %.2fx\n",
              c[2] / c[1], c[3] / c[1], c[1] / c[0]);
  std::printf("  CPU: batch, 1 thread / floor with status %.2fx; status + floor + fstat / floor with status %.2fx\n",
              c[4] / c[1], c[6] / c[1]);
  std::printf("  wall: batch, 2 threads / floor with status %.2fx, / batch, 1 thread %.2fx\n",
              w[5] / w[1], w[5] / w[4]);
  if (n_cold > 0) {
    constexpr int kCold = 4;
    const char* cold_names[kCold] = {"floor: status, open, read, close", "batch runner, 1 thread",
                                     "batch runner, 2 threads", "batch runner, 4 threads"};
    std::vector<std::vector<double>> cold_wall(kCold), cold_cpu(kCold);
    const size_t from = n_paths, to = paths.size();
    for (long r = 0; r < rounds; r++) {
      for (int k = 0; k < kCold; k++) {
        const int which = static_cast<int>((static_cast<size_t>(r) + static_cast<size_t>(k)) % kCold);
        if (!drop_pages(run, from, to, drop_everything)) {
          std::fprintf(stderr, "files_direct: the caches cannot be dropped here\n");
          return 1;
        }
        Times t;
        timed(&t, [&] {
          if (which == 0) {
            floor_loop(&run, from, to, true);
          } else {
            batch_loop(&run, from, to, which == 1 ? 1 : which == 2 ? 2 : 4);
          }
        });
        cold_wall[which].push_back(t.wall);
        cold_cpu[which].push_back(t.cpu);
      }
    }
    const double per_cold = 1e6 / static_cast<double>(n_cold);
    std::printf("files by path without R, cold: %zu other files, %llu bytes each at most, %s before each variant, %ld rounds\n",
                n_cold, static_cast<unsigned long long>(max_bytes),
                drop_everything ? "all caches dropped (drop_caches 3)" : "their pages dropped",
                rounds);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("  load average after: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("  %-32s %10s %10s\n", "per file, median of rounds", "wall us", "CPU us");
    double cw[kCold];
    for (int k = 0; k < kCold; k++) {
      cw[k] = bench::median(cold_wall[k]);
      std::printf("  %-32s %10.2f %10.2f\n", cold_names[k], cw[k] * per_cold,
                  bench::median(cold_cpu[k]) * per_cold);
    }
    std::printf("  wall: batch 1 thread / floor %.2fx; 2 threads / 1 thread %.2fx; 4 threads / 1 thread %.2fx\n",
                cw[1] / cw[0], cw[2] / cw[1], cw[3] / cw[1]);
  }
  return run.failed ? 1 : 0;
}
