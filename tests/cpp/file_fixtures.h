// Making files for the file reader's tests: a temporary directory, files from bytes, sparse
// large files, and small stored ZIP archives and gzip members.
#ifndef TARVOK_TESTS_FILE_FIXTURES_H
#define TARVOK_TESTS_FILE_FIXTURES_H
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/files.h"
#include "host_stub.h"
#include "test_support.h"

namespace filetest {
using test::Bytes;

// A fresh directory under the system's temporary directory, removed with everything in it.
struct TempDir {
  std::string path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvok-files-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

inline bool write_file(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A file of `size` bytes, zero except for the pieces written at their offsets; the zeros take no
// disk space where the file system supports holes.
inline bool write_sparse(const std::string& path, uint64_t size,
                         const std::vector<std::pair<uint64_t, Bytes>>& pieces) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = true;
  for (const auto& piece : pieces) {
    ok = ok && fseeko(f, static_cast<off_t>(piece.first), SEEK_SET) == 0 &&
         std::fwrite(piece.second.data(), 1, piece.second.size(), f) == piece.second.size();
  }
  ok = ok && std::fflush(f) == 0 && ftruncate(fileno(f), static_cast<off_t>(size)) == 0;
  return std::fclose(f) == 0 && ok;
}

inline void put_le(Bytes& out, uint64_t value, int width) {
  for (int i = 0; i < width; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct ZipEntry {
  std::string name;
  Bytes data;
};

// The records of a stored (uncompressed) ZIP archive, kept apart so that tests can place the
// local headers and the central directory wherever they want.
struct ZipParts {
  std::vector<Bytes> locals;    // each entry's local header with its data
  std::vector<uint64_t> offsets;  // where each local header goes
  Bytes central;                // the central directory
  Bytes end_record;             // end of central directory (22 bytes, no comment)
};

// Local headers go one after another from offset 0 unless `offsets` places them; the central
// directory follows the last one unless `central_offset` places it.
inline ZipParts zip_stored(const std::vector<ZipEntry>& entries, uint64_t central_offset = 0,
                           std::vector<uint64_t> offsets = {}) {
  ZipParts parts;
  uint64_t next = 0;
  for (size_t i = 0; i < entries.size(); i++) {
    const ZipEntry& e = entries[i];
    Bytes l;
    put_le(l, 0x04034B50, 4);
    put_le(l, 20, 2);  // version needed
    put_le(l, 0, 2);   // flags
    put_le(l, 0, 2);   // stored
    put_le(l, 0, 4);   // time, date
    put_le(l, 0, 4);   // CRC-32 (not checked by the reader)
    put_le(l, e.data.size(), 4);
    put_le(l, e.data.size(), 4);
    put_le(l, e.name.size(), 2);
    put_le(l, 0, 2);
    l.insert(l.end(), e.name.begin(), e.name.end());
    l.insert(l.end(), e.data.begin(), e.data.end());
    if (offsets.size() <= i) offsets.push_back(next);
    next = offsets[i] + l.size();
    parts.locals.push_back(l);
  }
  parts.offsets = offsets;
  for (size_t i = 0; i < entries.size(); i++) {
    const ZipEntry& e = entries[i];
    Bytes& c = parts.central;
    put_le(c, 0x02014B50, 4);
    put_le(c, 20, 2);  // version made by
    put_le(c, 20, 2);  // version needed
    put_le(c, 0, 2);
    put_le(c, 0, 2);
    put_le(c, 0, 4);
    put_le(c, 0, 4);
    put_le(c, e.data.size(), 4);
    put_le(c, e.data.size(), 4);
    put_le(c, e.name.size(), 2);
    put_le(c, 0, 2);  // extra
    put_le(c, 0, 2);  // comment
    put_le(c, 0, 2);  // disk
    put_le(c, 0, 2);  // internal attributes
    put_le(c, 0, 4);  // external attributes
    put_le(c, offsets[i], 4);
    c.insert(c.end(), e.name.begin(), e.name.end());
  }
  if (central_offset == 0) central_offset = next;
  Bytes& r = parts.end_record;
  put_le(r, 0x06054B50, 4);
  put_le(r, 0, 2);
  put_le(r, 0, 2);
  put_le(r, entries.size(), 2);
  put_le(r, entries.size(), 2);
  put_le(r, parts.central.size(), 4);
  put_le(r, central_offset, 4);
  put_le(r, 0, 2);
  return parts;
}

// The pieces of a stored archive laid out as write_sparse takes them, ending at `size`.
inline std::vector<std::pair<uint64_t, Bytes>> zip_layout(const ZipParts& parts,
                                                          uint64_t central_offset, uint64_t size) {
  std::vector<std::pair<uint64_t, Bytes>> pieces;
  for (size_t i = 0; i < parts.locals.size(); i++) pieces.push_back({parts.offsets[i], parts.locals[i]});
  pieces.push_back({central_offset, parts.central});
  pieces.push_back({size - parts.end_record.size(), parts.end_record});
  return pieces;
}

inline Bytes zip_bytes(const std::vector<ZipEntry>& entries) {
  ZipParts p = zip_stored(entries);
  Bytes out;
  for (const Bytes& l : p.locals) out.insert(out.end(), l.begin(), l.end());
  return test::concat({out, p.central, p.end_record});
}

// One gzip member holding `data` in stored DEFLATE blocks. The CRC-32 is left 0: the
// completeness test checks only the length.
inline Bytes gzip_member(const Bytes& data) {
  Bytes out = {0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0x03};
  size_t pos = 0;
  do {
    size_t len = data.size() - pos < 65535 ? data.size() - pos : 65535;
    bool last = pos + len == data.size();
    out.push_back(last ? 0x01 : 0x00);
    put_le(out, len, 2);
    put_le(out, ~len & 0xFFFF, 2);
    out.insert(out.end(), data.begin() + static_cast<long>(pos),
               data.begin() + static_cast<long>(pos + len));
    pos += len;
  } while (pos < data.size());
  put_le(out, 0, 4);
  put_le(out, data.size(), 4);
  return out;
}
// What sniff_file gives for a path as the path entry runs it (a head buffer sized for the path,
// then released), and whether the pre-filter rejected it.
struct Sniffed {
  FileSniffResult r;
  int32_t rejected;
};

inline Sniffed sniff_path(const std::string& path, uint64_t limit, int context = 0,
                          int32_t want_complete = 0, TypePredicate predicate = nullptr,
                          void* predicate_context = nullptr) {
  SniffOptions options = test::options_for(context);
  tarvok::ReadBuffer buffer = {nullptr, 0};
  if (limit) tarvok::ensure_read_buffer(&buffer, path.c_str(), limit);
  tarvok::FileRequest request;
  request.path = path.c_str();
  request.options = &options;
  request.limit = limit;
  request.want_complete = want_complete;
  request.head = buffer.data;
  request.head_capacity = buffer.capacity;
  request.predicate = predicate;
  request.predicate_context = predicate_context;
  Sniffed s;
  s.rejected = tarvok::sniff_file(request, &s.r);
  host_stub::release_all();
  return s;
}
}  // namespace filetest
#endif
