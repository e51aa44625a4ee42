// Is a file whole or cut short? Tests for ZIP, PDF (which also tells encryption), Parquet and
// gzip, chosen by the sniffed type.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "catalogue/type_ids.h"
#include "files/files.h"
#include "files/platform.h"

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

int32_t zip_complete(FILE* file, uint64_t size) {
  uint64_t offset = 0;
  uint64_t length = 0;
  tarvok_zip_tail_window(size, &offset, &length);
  if (length > SIZE_MAX) return -1;
  HeapBuffer tail;
  tail.data = static_cast<uint8_t*>(std::malloc(length ? static_cast<size_t>(length) : 1));
  if (tail.data == nullptr) return -1;
  if (seek_file(file, static_cast<int64_t>(offset), SEEK_SET) != 0) return -1;
  uint64_t c = std::fread(tail.data, 1, static_cast<size_t>(length), file);
  if (c == 0) return -1;
  if (c < kZipEndRecordSize) return 0;
  for (uint64_t p = c - kZipEndRecordSize + 1; p-- > 0;) {
    if (std::memcmp(tail.data + p, kZipEndSignature, sizeof kZipEndSignature) == 0) return 1;
  }
  return 0;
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

int32_t pdf_complete(FILE* file, uint64_t size, SniffResult* result) {
  uint8_t tail[kPdfTail];
  uint64_t t = size < kPdfTail ? size : kPdfTail;
  if (seek_file(file, static_cast<int64_t>(size - t), SEEK_SET) != 0) return -1;
  uint64_t c = std::fread(tail, 1, static_cast<size_t>(t), file);
  if (c == 0) return -1;
  result->encrypted = pdf_encrypted(tail, c);
  if (c < kPdfMinWithEof) return 0;
  uint64_t window = c < kPdfEofWindow ? c : kPdfEofWindow;
  return occurs(tail, c - window, c, "%%EOF") ? 1 : 0;
}

int32_t parquet_complete(FILE* file, uint64_t size) {
  if (size < kParquetMinSize) return 0;
  if (seek_file(file, static_cast<int64_t>(size - kParquetMagicSize), SEEK_SET) != 0) return -1;
  uint8_t magic[kParquetMagicSize];
  if (std::fread(magic, 1, sizeof magic, file) != sizeof magic) return -1;
  return std::memcmp(magic, "PAR1", kParquetMagicSize) == 0 ? 1 : 0;
}

int32_t gzip_complete(FILE* file, int32_t* interrupted) {
  if (seek_file(file, 0, SEEK_SET) != 0) return -1;
  GzipFileSource source = {file, 0, 0};
  int32_t answer = tarvok_gzip_complete(gzip_file_refill, &source);
  *interrupted = source.interrupted ? 1 : 0;
  return source.interrupted ? -1 : answer;
}

bool is_gzip_family(TypeId type) {
  return type == types::application_gzip || type == types::application_x_rdata ||
         type == types::application_x_rds;
}
}  // namespace

int32_t check_completeness(FILE* file, uint64_t size, const uint8_t* head, uint64_t head_len,
                           SniffResult* result, int32_t* interrupted) {
  const TypeId type = result->type;
  if (tarvok_type_is(type, types::application_zip)) return zip_complete(file, size);
  if (type == types::application_pdf) return pdf_complete(file, size, result);
  if (type == types::application_vnd_apache_parquet) return parquet_complete(file, size);
  if (head_len >= 2 && head[0] == 0x1F && head[1] == 0x8B && is_gzip_family(type)) {
    return gzip_complete(file, interrupted);
  }
  return -1;
}
}  // namespace tarvok
