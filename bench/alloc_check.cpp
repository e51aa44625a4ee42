// Checks that tarvok_sniff over bytes in memory allocates nothing (after a first pass that
// lets the inner step take its per-thread scratch). The heap functions of this
// executable are replaced by counting versions (glibc lets a program interpose malloc; operator
// new is routed through it here), and every corpus file, whole and as a 4 KiB prefix, is sniffed
// in every context while the counter is armed. Exits 1 when any sniff allocated, or when the
// counter fails to see deliberate allocations (then the check itself is broken).
#include <bzlib.h>
#include <lzma.h>

#include <cstring>
#include <new>

#include "bench_support.h"
#include "tarvok.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
bool g_armed = false;
unsigned long g_count = 0;

void note() {
  if (g_armed) g_count++;
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
  note();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  note();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  note();
  return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) {
  note();
  return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
  note();
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
  note();
  *out = __libc_memalign(align, n);
  return *out ? 0 : 12;  // ENOMEM
}
void free(void* p) { __libc_free(p); }
}

void* operator new(size_t n) {
  void* p = malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

namespace {
constexpr uint64_t kPrefix = 4096;

// Allocations made by one sniff.
unsigned long count_sniff(const uint8_t* data, uint64_t len, const SniffOptions& options) {
  SniffResult result;
  g_count = 0;
  g_armed = true;
  tarvok_sniff(data, len, &options, &result);
  g_armed = false;
  bench::keep(result.type);
  return g_count;
}

// The counter must see allocations made through both malloc and operator new.
bool counter_works() {
  g_count = 0;
  g_armed = true;
  void* volatile p = malloc(24);
  int* volatile q = new int(3);
  g_armed = false;
  bench::keep(p);
  bench::keep(q);
  free(p);
  delete q;
  return g_count == 2;
}

// A workspace saved with bzip2 or xz: their probes decode the start, through their own walk or
// liblzma over a fixed arena, and neither may reach the heap. Built with the libraries here,
// before the counter is armed.
bench::Bytes saved_workspace(bool xz) {
  bench::Bytes raw;
  const char head[] = "RDX3\nX\n\0\0\0\3";
  raw.insert(raw.end(), head, head + sizeof head - 1);
  for (uint32_t i = 0; raw.size() < 100000; i++) raw.push_back(static_cast<uint8_t>(i * 7 % 13));
  bench::Bytes out(raw.size() + raw.size() / 50 + 1024);
  if (xz) {
    size_t n = 0;
    if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, raw.data(), raw.size(), out.data(),
                                &n, out.size()) != LZMA_OK) {
      return bench::Bytes();
    }
    out.resize(n);
  } else {
    unsigned int n = static_cast<unsigned int>(out.size());
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &n,
                                 reinterpret_cast<char*>(raw.data()),
                                 static_cast<unsigned int>(raw.size()), 9, 0, 0) != BZ_OK) {
      return bench::Bytes();
    }
    out.resize(n);
  }
  return out;
}

struct Variant {
  const char* label;
  int32_t context;
  const char* supplied;
  int32_t check_apache_bug;
  int32_t extra = 0;
};

const Variant kVariants[] = {
    {"context 0, extra rules", 0, nullptr, 0, 1},
    {"context 0", 0, nullptr, 0},          {"context 1", 1, nullptr, 0},
    {"context 2", 2, nullptr, 0},          {"context 3", 3, nullptr, 0},
    {"context 4", 4, nullptr, 0},          {"text/plain, apache bug", 1, "text/plain", 1},
    {"supplied text/plain", 0, "text/plain", 0}, {"supplied image/png", 0, "image/png", 0},
    {"supplied text/html", 0, "text/html", 0},
};
}  // namespace

int main() {
  if (!counter_works()) {
    std::printf("alloc check: the counting shim does not see allocations; the check is broken\n");
    return 1;
  }
  std::vector<bench::CorpusFile> files = bench::corpus_files();
  if (files.empty()) {
    std::printf("alloc check: corpus not found under %s\n", bench::corpus_dir().c_str());
    return 1;
  }
  // A long text and an empty buffer beside the corpus.
  bench::CorpusFile text{"(200 KiB of text)", "", bench::Bytes()};
  for (int i = 0; text.bytes.size() < 200 * 1024; i++) {
    std::string line = "line " + std::to_string(i) + " caf\xC3\xA9 text\r\n";
    text.bytes.insert(text.bytes.end(), line.begin(), line.end());
  }
  files.push_back(text);
  files.push_back({"(empty)", "", bench::Bytes()});
  files.push_back({"(workspace in bzip2)", "", saved_workspace(false)});
  files.push_back({"(workspace in xz)", "", saved_workspace(true)});
  for (size_t k = files.size() - 2; k < files.size(); k++) {
    // The probes must decode them, or the check would pass without reaching them.
    SniffOptions options = tarvok::default_options();
    SniffResult result;
    const bench::Bytes& b = files[k].bytes;
    if (!b.empty()) tarvok_sniff(b.data(), b.size(), &options, &result);
    if (b.empty() || result.type != tarvok_type_lookup("application/x-rdata")) {
      std::printf("alloc check: %s is not read as R data; the check is broken\n",
                  files[k].name.c_str());
      return 1;
    }
  }

  // The inner step's decoders take their scratch once per thread, on its first compressed input
  // (ARCHITECTURE.md, Decisions): one pass over every input first, unarmed, so that what is
  // counted is every sniff after that.
  for (const bench::CorpusFile& f : files) {
    SniffOptions options = tarvok::default_options();
    SniffResult result;
    if (!f.bytes.empty()) tarvok_sniff(f.bytes.data(), f.bytes.size(), &options, &result);
    if (f.bytes.size() > kPrefix) {
      options.partial = 1;
      tarvok_sniff(f.bytes.data(), kPrefix, &options, &result);
    }
  }

  unsigned long sniffs = 0, allocating = 0;
  for (const bench::CorpusFile& f : files) {
    for (int prefix = 0; prefix < 2; prefix++) {
      uint64_t len = f.bytes.size();
      bool cut = prefix && len > kPrefix;
      if (prefix && !cut) continue;
      if (cut) len = kPrefix;
      for (const Variant& v : kVariants) {
        SniffOptions options;
        std::memset(&options, 0, sizeof options);
        options.context = v.context;
        options.supplied_type = v.supplied;
        options.supplied_id = v.supplied ? tarvok_type_lookup(v.supplied) : -1;
        options.check_apache_bug = v.check_apache_bug;
        options.extra = v.extra;
        options.partial = cut ? 1 : 0;
        unsigned long n = count_sniff(f.bytes.data(), len, options);
        sniffs++;
        if (n) {
          allocating++;
          std::printf("  %s (%s, %s): %lu allocations\n", f.name.c_str(),
                      cut ? "first 4 KiB" : "whole", v.label, n);
        }
      }
    }
  }
  std::printf("alloc check: %lu sniffs of bytes in memory, %lu allocated  %s\n", sniffs,
              allocating, allocating ? "FAILED" : "passed");
  return allocating ? 1 : 0;
}
