// The platform's file operations as the file reader uses them. Paths arrive as UTF-8; on Windows
// they are converted to UTF-16 for the wide-character functions, elsewhere the UTF-8 text is the
// path.
#ifndef TARVOK_FILES_PLATFORM_H
#define TARVOK_FILES_PLATFORM_H
#include <cstddef>
#include <cstdint>
#include <cstdio>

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

// The status query; 0 on success. On Windows trailing separators are removed first, since the
// wide status query rejects a directory named with one.
int stat_path(const PathChar* path, PathStatus* status);

// Opens for binary reading; null with errno set on failure.
FILE* open_for_reading(const PathChar* path);
// 64-bit seek (whence SEEK_SET or SEEK_END) and tell; seek gives 0 on success, tell -1 on failure.
int seek_file(FILE* file, int64_t offset, int whence);
int64_t tell_file(FILE* file);

// Closes the file on every path out of the scope that opened it.
struct FileCloser {
  FILE* file = nullptr;
  explicit FileCloser(FILE* f) : file(f) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() {
    if (file) std::fclose(file);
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
