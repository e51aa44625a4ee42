// Reading files by path: the head buffer, whole-file reads, positioned reads (the byte source of
// the sniff's deep reads), the completeness check, the per-file sniff and the type sets of the declared-type check.
#ifndef TARVOK_FILES_FILES_H
#define TARVOK_FILES_FILES_H
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "files/platform.h"
#include "tarvok.h"

namespace tarvok {
// One growing heap buffer of a call: the head buffer reused from path to path, or the buffer of
// whole-file reads. It grows but never shrinks; a failed allocation leaves it as it was.
struct ReadBuffer {
  uint8_t* data = nullptr;
  uint64_t capacity = 0;
  ReadBuffer() = default;
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;
  ~ReadBuffer();
};

// Grows `buffer` to hold `bytes`, keeping its contents; false when the memory cannot be had.
bool grow_buffer(ReadBuffer* buffer, uint64_t bytes);
// Bytes held by read buffers not yet freed, over all threads (the leak tests read it).
uint64_t read_buffer_bytes_held();

// User data of file_read_at.
struct FileSource {
  int fd;
  int64_t size;
};

// User data of gzip_file_refill: reads go on from `offset`.
struct GzipFileSource {
  int fd;
  uint64_t offset;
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

// Sizes the head buffer for a file of `size` bytes (0 or less: not known) about to be read with
// `limit` (never 0) bytes at most: doubled from its current size until it holds min(size, limit)
// bytes, or 4096 bytes when the size is not known, never past the limit. False when the memory
// cannot be had; the buffer is then as it was.
bool size_head_buffer(ReadBuffer* buffer, int64_t size, uint64_t limit);

enum FileRead : int32_t {
  kFileReadDone,
  kFileReadNoMemory,
  kFileReadInterrupted,
  kFileReadError,
};

// What read_file read.
struct FileBytes {
  uint64_t count;       // bytes in the buffer
  uint64_t wanted;      // the size of a failed allocation
  int32_t reached_end;  // the end of the file was seen
  int32_t missed;       // with note_misses: a read waited for the disk
};

// Reads a file from its start into `buffer`, at most `limit` bytes (0: no limit), in 1 MiB steps
// that poll for an interrupt every 4 MiB. A file of known size (`size` > 0) is read up to
// min(size, limit) bytes, into a buffer sized once (by size_head_buffer when limited, exactly
// otherwise). A file that measures 0 bytes, as those of /proc do, is read to its end: the buffer
// doubles as it fills, never past the limit. With `note_misses` the first read also tells
// whether its bytes were in the system's file cache. With `from` (at most what the buffer holds
// from an earlier call) the first `from` bytes are kept and the read goes on from there.
FileRead read_file(int fd, uint64_t size, uint64_t limit, ReadBuffer* buffer, FileBytes* out,
                   bool note_misses = false, uint64_t from = 0);

// The file-backed ReadAtCallback over a FileSource.
const uint8_t* file_read_at(void* source, uint64_t offset, uint64_t length, uint8_t* destination);

// The file-backed RefillCallback over a GzipFileSource.
uint64_t gzip_file_refill(void* source, uint8_t* buffer, uint64_t capacity);

// The work budget of the gzip test: decoding stops, with the answer undetermined, once more than
// kGzipBudgetBase + kGzipBudgetRatio * (the file's size) bytes were decoded. Real data rarely
// expands tenfold; a decompression bomb expands a thousandfold.
constexpr uint64_t kGzipBudgetBase = uint64_t{256} << 20;
constexpr uint64_t kGzipBudgetRatio = 64;
uint64_t gzip_work_budget(uint64_t size);

// The gzip test of an open file within `budget` decoded bytes: 1, 0, or -1 when interrupted
// (`interrupted` set) or over budget (`note` then says so).
int32_t gzip_complete_within(int fd, uint64_t budget, int32_t* interrupted, char* note,
                             uint64_t note_size);

// The completeness tests over the last `c` bytes of a resource of `size` bytes, held in memory
// (the tail of a file, or a range of a URL): 1 complete, 0 cut short, -1 not determined. The PDF
// test looks at most at the last 4096 bytes and writes `encrypted`.
int32_t zip_tail_complete(const uint8_t* tail, uint64_t c);
int32_t pdf_tail_complete(const uint8_t* tail, uint64_t c, SniffResult* result);
int32_t parquet_tail_complete(const uint8_t* tail, uint64_t c, uint64_t size);
// How many bytes at the end of a resource of `size` bytes the completeness test of `type` reads:
// 0 for a type it cannot tell from a tail (gzip needs every byte; most formats have no test).
uint64_t completeness_tail_length(TypeId type, uint64_t size);
// The test `result->type` selects, over a tail of `c` bytes; -1 for a type with no tail test.
int32_t complete_from_tail(const uint8_t* tail, uint64_t c, uint64_t size, SniffResult* result);

// The completeness of a resource held whole in memory, gzip included.
int32_t complete_in_memory(const uint8_t* data, uint64_t len, SniffResult* result);

// 1 complete, 0 cut short, -1 not determined, for ZIP, PDF, Parquet and gzip files. The PDF test
// also writes `encrypted`; the gzip test reports an interrupt through `interrupted`, and in
// `note` why it could not tell (its work budget spent).
int32_t check_completeness(int fd, uint64_t size, const uint8_t* head, uint64_t head_len,
                           SniffResult* result, int32_t* interrupted, char* note,
                           uint64_t note_size);

// What to examine of one file, and how.
struct FileRequest {
  const char* path = nullptr;
  const SniffOptions* options = nullptr;  // only the caller's supplied type, flags and context
  uint64_t limit = 0;  // 0: no limit, read as far as more bytes could change the answer
  int32_t want_complete = 0;              // run the completeness check
  // The call's reusable buffer: the head (at most `limit` bytes) or the whole file goes into it.
  ReadBuffer* buffer = nullptr;
  // A pre-filter on the quick answer (signatures only), or null.
  TypePredicate predicate = nullptr;
  void* predicate_context = nullptr;
  // When set, 1 is written there if reading the head had to wait for the disk (where the
  // platform can tell): the batch runner then asks for the next files ahead.
  int32_t* cache_missed = nullptr;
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

// The work counters of the declared-type check; they live as long as the library. Atomic: the
// pre-filter runs on the batch runner's worker threads.
struct WorkCounters {
  std::atomic<uint64_t> prefilter_lookups;  // type sets looked at by the pre-filter
  std::atomic<uint64_t> full_checks;        // items judged by the full sniff
};
extern WorkCounters work_counters;

int32_t set_contains(const TypeSet* set, TypeId id);
// A TypePredicate over a TypeSetList; counts every set it looks at.
int32_t any_set_contains(void* set_list, TypeId id);
// The same test without counting, for the accepted sets.
int32_t set_list_holds(const TypeSetList* list, TypeId id);
}  // namespace tarvok
#endif
