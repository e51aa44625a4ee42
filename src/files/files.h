// Reading files by path: the head buffer, whole-file reads, positioned reads, the ZIP windows,
// the completeness check, the per-file sniff and the type sets of the declared-type check.
#ifndef TARVOK_FILES_FILES_H
#define TARVOK_FILES_FILES_H
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "files/platform.h"
#include "tarvok.h"

namespace tarvok {
// The head buffer a path entry reuses from one path to the next. Host transient memory: it
// grows but never shrinks, and is never freed here.
struct ReadBuffer {
  uint8_t* data;
  uint64_t capacity;
};

// User data of file_read_at.
struct FileSource {
  FILE* file;
  int64_t size;
};

// User data of gzip_file_refill.
struct GzipFileSource {
  FILE* file;
  uint64_t bytes_since_check;
  int32_t interrupted;  // once set, every later request gets 0 bytes
};

// Frees a heap buffer on every path out of the scope that took it.
struct HeapBuffer {
  uint8_t* data = nullptr;
  HeapBuffer() = default;
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;
  ~HeapBuffer() { std::free(data); }
};

constexpr uint64_t kDefaultHeadBuffer = 4096;
// The readers poll for an interrupt once more than this many bytes were asked for since the
// last poll, that is every 4 MiB.
constexpr uint64_t kInterruptThreshold = 4194303;

// A caller's byte limit given as a double: 0 (no limit) for NaN, zero and negative values,
// the largest count for values beyond 64 bits, otherwise the value truncated.
uint64_t byte_limit(double value);

// The status of a path, queried once by a path entry and shared by the sizing of the head buffer
// and the sniff of that path.
struct PathQuery {
  int32_t ok;  // the status query succeeded
  PathStatus status;
};

// Sizes the head buffer for a path about to be read with `limit` (never 0) bytes at most.
// `query`, when given, receives the status query made here.
void ensure_read_buffer(ReadBuffer* buffer, const char* path, uint64_t limit,
                        PathQuery* query = nullptr);

enum WholeRead : int32_t {
  kWholeReadDone,
  kWholeReadNoMemory,
  kWholeReadInterrupted,
};
// Reads from the current position into a fresh heap buffer of `size` bytes (1 for an empty
// file) in 1 MiB chunks. On kWholeReadDone the buffer is the caller's; `count` may be below
// `size` when the file shrank or a read failed.
WholeRead read_whole_file(FILE* file, uint64_t size, uint8_t** data, uint64_t* count);

// The file-backed ReadAtCallback over a FileSource.
const uint8_t* file_read_at(void* source, uint64_t offset, uint64_t length, uint8_t* destination);

// The file-backed RefillCallback over a GzipFileSource.
uint64_t gzip_file_refill(void* source, uint8_t* buffer, uint64_t capacity);

// Points the window of `options` at the ZIP tail, or at the central directory when it lies
// beyond the head. Returns the heap buffer now behind the window (null when none); the caller
// frees it after the sniff.
uint8_t* read_zip_window(FILE* file, uint64_t size, uint64_t head_len, SniffOptions* options);

// An Office package named `current` by its part names alone, with "[Content_Types].xml" beyond
// the head: the type that entry declares, read where it lies (from the window of `options` or
// the file). -1 when nothing changes the answer.
TypeId read_zip_content_types(FILE* file, int64_t size, const uint8_t* head, uint64_t head_len,
                              const SniffOptions& options, TypeId current);

// 1 complete, 0 cut short, -1 not determined, for ZIP, PDF, Parquet and gzip files. The PDF test
// also writes `encrypted`; the gzip test reports an interrupt through `interrupted`.
int32_t check_completeness(FILE* file, uint64_t size, const uint8_t* head, uint64_t head_len,
                           SniffResult* result, int32_t* interrupted);

// What to examine of one file, and how.
struct FileRequest {
  const char* path = nullptr;
  const SniffOptions* options = nullptr;  // only the caller's supplied type, flags and context
  uint64_t limit = 0;                     // 0 reads the file whole
  int32_t want_complete = 0;              // run the completeness check
  // The head buffer: with a limit, at most min(limit, head_capacity) bytes are read into it.
  uint8_t* head = nullptr;
  uint64_t head_capacity = 0;
  // A pre-filter on the quick answer (signatures only), or null.
  TypePredicate predicate = nullptr;
  void* predicate_context = nullptr;
  const PathQuery* query = nullptr;  // the status of the path when already queried, or null
};

// Examines one file: measures it, reads its head (or all of it), sniffs it with the deep reads a
// head cannot replace, and checks completeness. Returns 1 when the pre-filter rejected the quick
// answer (result then holds that answer), else 0.
int32_t sniff_file(const FileRequest& request, FileSniffResult* result);

// Type sets of the declared-type check: ids sorted ascending, membership by binary search.
struct TypeSet {
  const int32_t* ids;
  uint64_t count;
};
struct TypeSetList {
  const TypeSet* sets;
  uint64_t count;
};

// The work counters of the declared-type check; they live as long as the library.
struct WorkCounters {
  double prefilter_lookups;  // type sets looked at by the pre-filter
  double full_checks;        // items judged by the full sniff
};
extern WorkCounters work_counters;

int32_t set_contains(const TypeSet* set, TypeId id);
// A TypePredicate over a TypeSetList; counts every set it looks at.
int32_t any_set_contains(void* set_list, TypeId id);
// The same test without counting, for the accepted sets.
int32_t set_list_holds(const TypeSetList* list, TypeId id);
}  // namespace tarvok
#endif
