// Is a file whole or cut short? Tests for ZIP, PDF (which also tells encryption), Parquet and
// gzip, chosen by the sniffed type.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue/type_ids.h"
#include "files/files.h"
#include "files/host.h"
#include "files/platform.h"
#include "probes/inflate.h"

namespace types = tarvok::types;

namespace tarvok {
namespace {
constexpr uint64_t kZipEndRecordSize = 22;
constexpr uint8_t kZipEndSignature[] = {0x50, 0x4B, 0x05, 0x06};
constexpr uint64_t kPdfTail = 4096;
constexpr uint64_t kPdfEofWindow = 1024;
constexpr uint64_t kPdfMinWithEof = 5;  // a tail of 4 bytes or fewer cannot hold "%%EOF"
constexpr uint64_t kParquetMinSize = 8;
constexpr uint64_t kParquetMagicSize = 4;

// Where `needle` lies wholly within data[from, to), searching from the end; -1 when nowhere.
int64_t find_last(const uint8_t* data, uint64_t from, uint64_t to, const char* needle) {
  const uint64_t n = std::strlen(needle);
  if (to < from || to - from < n) return -1;
  for (uint64_t p = to - n + 1; p-- > from;) {
    if (std::memcmp(data + p, needle, n) == 0) return static_cast<int64_t>(p);
  }
  return -1;
}

// Where `needle` first lies wholly within data[from, to); -1 when nowhere.
int64_t find_first(const uint8_t* data, uint64_t from, uint64_t to, const char* needle) {
  const uint64_t n = std::strlen(needle);
  if (to < from || to - from < n) return -1;
  for (uint64_t p = from; p + n <= to; p++) {
    if (std::memcmp(data + p, needle, n) == 0) return static_cast<int64_t>(p);
  }
  return -1;
}

bool occurs(const uint8_t* data, uint64_t from, uint64_t to, const char* needle) {
  return find_last(data, from, to, needle) >= 0;
}

// Reads `length` bytes at `offset`; the count read, 0 on a read error.
uint64_t read_span(int fd, uint64_t offset, uint64_t length, uint8_t* out) {
  const int64_t got = read_at(fd, offset, out, length);
  return got < 0 ? 0 : static_cast<uint64_t>(got);
}

int32_t zip_complete(int fd, uint64_t size) {
  uint64_t offset = 0;
  uint64_t length = 0;
  tarvok_zip_tail_window(size, &offset, &length);
  if (length > SIZE_MAX) return -1;
  HeapBuffer tail;
  tail.data = static_cast<uint8_t*>(std::malloc(length ? static_cast<size_t>(length) : 1));
  if (tail.data == nullptr) return -1;
  uint64_t c = read_span(fd, offset, length, tail.data);
  if (c == 0) return -1;
  return zip_tail_complete(tail.data, c);
}

// Encryption as the PDF's last trailer, cross-reference stream or tail shows it.
int32_t pdf_encrypted(const uint8_t* tail, uint64_t c) {
  int64_t trailer = find_last(tail, 0, c, "trailer");
  if (trailer >= 0) return occurs(tail, static_cast<uint64_t>(trailer), c, "/Encrypt");
  int64_t xref = find_last(tail, 0, c, "/XRef");
  if (xref >= 0) {
    const uint64_t x = static_cast<uint64_t>(xref);
    // The dictionary of the object that holds the cross-reference stream: from its "obj" to its
    // own "stream" keyword. The stream data and its "endstream" come after that keyword, and an
    // "/Encrypt" among the data bytes says nothing.
    int64_t obj = find_last(tail, 0, x, "obj");
    int64_t stream = find_first(tail, x, c, "stream");
    uint64_t o = obj >= 0 ? static_cast<uint64_t>(obj) : 0;
    uint64_t s = stream >= 0 ? static_cast<uint64_t>(stream) : c;
    return occurs(tail, o, s, "/Encrypt");
  }
  return occurs(tail, 0, c, "/Encrypt");
}

int32_t pdf_complete(int fd, uint64_t size, SniffResult* result) {
  uint8_t tail[kPdfTail];
  uint64_t t = size < kPdfTail ? size : kPdfTail;
  uint64_t c = read_span(fd, size - t, t, tail);
  if (c == 0) return -1;
  return pdf_tail_complete(tail, c, result);
}

int32_t parquet_complete(int fd, uint64_t size) {
  if (size < kParquetMinSize) return 0;
  uint8_t magic[kParquetMagicSize];
  if (read_span(fd, size - kParquetMagicSize, sizeof magic, magic) != sizeof magic) return -1;
  return parquet_tail_complete(magic, sizeof magic, size);
}

struct GzipWork {
  GzipFileSource* source;
  uint64_t budget;
  int32_t over_budget;
};

// The work poll of the gzip test: the budget, then the user's interrupt.
bool gzip_work(void* user, uint64_t decoded) {
  GzipWork* work = static_cast<GzipWork*>(user);
  if (decoded > work->budget) {
    work->over_budget = 1;
    return false;
  }
  if (!keep_reading()) {
    work->source->interrupted = 1;
    return false;
  }
  return true;
}

bool is_gzip_family(TypeId type) {
  return type == types::application_gzip || type == types::application_x_rdata ||
         type == types::application_x_rds;
}
}  // namespace

uint64_t gzip_work_budget(uint64_t size) {
  const uint64_t ratio_part =
      size > (UINT64_MAX - kGzipBudgetBase) / kGzipBudgetRatio ? UINT64_MAX - kGzipBudgetBase
                                                                : size * kGzipBudgetRatio;
  return kGzipBudgetBase + ratio_part;
}

int32_t gzip_complete_within(int fd, uint64_t budget, int32_t* interrupted, char* note,
                             uint64_t note_size) {
  GzipFileSource source = {fd, 0, 0, 0};
  GzipWork work = {&source, budget, 0};
  int32_t answer = gzip_complete_polled(gzip_file_refill, &source, gzip_work, &work);
  *interrupted = source.interrupted ? 1 : 0;
  if (work.over_budget) {
    std::snprintf(note, note_size, "completeness not checked: decodes to more than %.0f bytes",
                  static_cast<double>(budget));
  }
  return source.interrupted || work.over_budget ? -1 : answer;
}

int32_t zip_tail_complete(const uint8_t* tail, uint64_t c) {
  if (c < kZipEndRecordSize) return 0;
  for (uint64_t p = c - kZipEndRecordSize + 1; p-- > 0;) {
    if (std::memcmp(tail + p, kZipEndSignature, sizeof kZipEndSignature) == 0) return 1;
  }
  return 0;
}

int32_t pdf_tail_complete(const uint8_t* tail, uint64_t c, SniffResult* result) {
  if (c > kPdfTail) {
    tail += c - kPdfTail;
    c = kPdfTail;
  }
  result->encrypted = pdf_encrypted(tail, c);
  if (c < kPdfMinWithEof) return 0;
  uint64_t window = c < kPdfEofWindow ? c : kPdfEofWindow;
  return occurs(tail, c - window, c, "%%EOF") ? 1 : 0;
}

int32_t parquet_tail_complete(const uint8_t* tail, uint64_t c, uint64_t size) {
  if (size < kParquetMinSize) return 0;
  if (c < kParquetMagicSize) return -1;
  return std::memcmp(tail + c - kParquetMagicSize, "PAR1", kParquetMagicSize) == 0 ? 1 : 0;
}

uint64_t completeness_tail_length(TypeId type, uint64_t size) {
  if (tarvok_type_is(type, types::application_zip)) {
    uint64_t offset = 0;
    uint64_t length = 0;
    tarvok_zip_tail_window(size, &offset, &length);
    return length;
  }
  if (type == types::application_pdf) return size < kPdfTail ? size : kPdfTail;
  if (type == types::application_vnd_apache_parquet) {
    return size < kParquetMinSize ? 0 : kParquetMagicSize;
  }
  return 0;
}

int32_t complete_from_tail(const uint8_t* tail, uint64_t c, uint64_t size,
                           SniffResult* result) {
  const TypeId type = result->type;
  if (tarvok_type_is(type, types::application_zip)) {
    return c == 0 ? -1 : zip_tail_complete(tail, c);
  }
  if (type == types::application_pdf) return c == 0 ? -1 : pdf_tail_complete(tail, c, result);
  if (type == types::application_vnd_apache_parquet) return parquet_tail_complete(tail, c, size);
  return -1;
}

namespace {
struct MemoryRefill {
  const uint8_t* data;
  uint64_t len;
  uint64_t pos;
};

uint64_t memory_refill(void* user, uint8_t* buffer, uint64_t capacity) {
  MemoryRefill* source = static_cast<MemoryRefill*>(user);
  const uint64_t left = source->len - source->pos;
  const uint64_t n = left < capacity ? left : capacity;
  if (n != 0) std::memcpy(buffer, source->data + source->pos, static_cast<size_t>(n));
  source->pos += n;
  return n;
}
}  // namespace

int32_t complete_in_memory(const uint8_t* data, uint64_t len, SniffResult* result) {
  if (len >= 2 && data[0] == 0x1F && data[1] == 0x8B && is_gzip_family(result->type)) {
    MemoryRefill source = {data, len, 0};
    return tarvok_gzip_complete(memory_refill, &source);
  }
  return complete_from_tail(data, len, len, result);
}

int32_t check_completeness(int fd, uint64_t size, const uint8_t* head, uint64_t head_len,
                           SniffResult* result, int32_t* interrupted, char* note,
                           uint64_t note_size) {
  const TypeId type = result->type;
  if (tarvok_type_is(type, types::application_zip)) return zip_complete(fd, size);
  if (type == types::application_pdf) return pdf_complete(fd, size, result);
  if (type == types::application_vnd_apache_parquet) return parquet_complete(fd, size);
  if (head_len >= 2 && head[0] == 0x1F && head[1] == 0x8B && is_gzip_family(type)) {
    return gzip_complete_within(fd, gzip_work_budget(size), interrupted, note, note_size);
  }
  return -1;
}
}  // namespace tarvok
