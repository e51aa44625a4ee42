// The platform's file operations as the file reader uses them. Paths arrive as UTF-8; on Windows
// they are converted to UTF-16 for the wide-character functions, elsewhere the UTF-8 text is the
// path.
#ifndef TARVOK_FILES_PLATFORM_H
#define TARVOK_FILES_PLATFORM_H
#include <cstddef>
#include <cstdint>

namespace tarvok {
#ifdef _WIN32
typedef wchar_t PathChar;
#else
typedef char PathChar;
#endif

// A path in the platform's form; owns the converted copy where there is one.
struct NativePath {
  const PathChar* path = nullptr;
  PathChar* owned = nullptr;
  NativePath() = default;
  NativePath(const NativePath&) = delete;
  NativePath& operator=(const NativePath&) = delete;
  ~NativePath();
};

// False, with errno EINVAL or ENOMEM, when the path cannot be converted.
bool native_path(const char* utf8, NativePath* out);

enum FileKind : int32_t {
  kFileRegular,
  kFileDirectory,
  kFileCharDevice,
  kFileFifo,
  kFileBlockDevice,
  kFileSocket,
  kFileOther,
};

// The two things the reader takes from the status query. The platform's own record stays in
// platform.cpp, whose 64-bit offset settings it depends on.
struct PathStatus {
  FileKind kind;
  int64_t size;
};

// The status query; 0 on success, else -1 with errno set. On Windows trailing separators are
// removed first, since the wide status query rejects a directory named with one.
int stat_path(const PathChar* path, PathStatus* status);

// Opens for reading without blocking (a path that turned into a FIFO since its status query
// would otherwise wait for a writer forever), without becoming the controlling terminal and
// without passing the descriptor to child processes. -1 with errno set on failure.
int open_for_reading(const PathChar* path);
// The status of an open descriptor; 0 on success.
int stat_open(int fd, PathStatus* status);
// Reads up to `length` bytes at `offset` without moving a shared position, retrying short reads
// until the end of the file; the count read, or -1 on a read error.
int64_t read_at(int fd, uint64_t offset, uint8_t* buffer, uint64_t length);
void close_file(int fd);
// read_at that also tells whether the bytes were all in the system's file cache: where the
// platform can say so, *missed is set to 1 when the read had to wait for the disk (and is left
// alone otherwise). The bytes and the count are those of read_at.
int64_t read_at_noting_misses(int fd, uint64_t offset, uint8_t* buffer, uint64_t length,
                              int32_t* missed);
// Asks the system to start reading the first `length` bytes (0: the whole file) of the regular
// file at `path` in the background, so that a read of it soon after finds them cached. Nothing
// is opened unless the status query says regular file; nothing happens where the platform has
// no such hint.
void hint_read(const char* path, uint64_t length);

// Closes the descriptor on every path out of the scope that opened it.
struct FileCloser {
  int fd = -1;
  explicit FileCloser(int f) : fd(f) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() {
    if (fd >= 0) close_file(fd);
  }
};

// How many leading characters the status query keeps: trailing slashes and backslashes are cut,
// but never below one character and never the separator of a drive root such as "C:\".
template <typename C>
size_t kept_path_length(const C* path, size_t len) {
  if (len <= 1) return len;
  size_t k = len;
  while (path[k - 1] == C('/') || path[k - 1] == C('\\')) {
    if (k == 3 && path[1] == C(':')) break;
    k--;
    if (k == 1) break;
  }
  return k;
}
}  // namespace tarvok
#endif
