// The platform's file operations: path conversion, status, open, positioned reads, close.
#ifndef _WIN32
#define _FILE_OFFSET_BITS 64  // 64-bit offsets on 32-bit POSIX builds
#endif
#include "files/platform.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>  // SEEK_SET
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>

#include <climits>
#include <cwchar>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX  // the C++ library may have set it already
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/uio.h>  // preadv2
#include <unistd.h>

#include <atomic>
#include <climits>  // SSIZE_MAX
#endif

namespace tarvok {
NativePath::~NativePath() { std::free(owned); }

#ifdef _WIN32
namespace {
// UTF-8 to UTF-16 into a heap buffer. Malformed UTF-8 becomes U+FFFD rather than failing.
PathChar* utf8_to_wide(const char* utf8) {
  int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (units <= 0) {
    errno = EINVAL;
    return nullptr;
  }
  PathChar* wide = static_cast<PathChar*>(std::malloc(static_cast<size_t>(units) * sizeof(PathChar)));
  if (wide == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, units) <= 0) {
    std::free(wide);
    errno = EINVAL;
    return nullptr;
  }
  return wide;
}
}  // namespace

bool native_path(const char* utf8, NativePath* out) {
  out->owned = utf8_to_wide(utf8);
  out->path = out->owned;
  return out->owned != nullptr;
}

namespace {
FileKind kind_of(unsigned mode) {
  switch (mode & _S_IFMT) {
    case _S_IFREG: return kFileRegular;
    case _S_IFDIR: return kFileDirectory;
    case _S_IFCHR: return kFileCharDevice;
    case _S_IFIFO: return kFileFifo;
    default: return kFileOther;
  }
}

int wide_stat(const PathChar* path, PathStatus* status) {
  struct _stat64 st;
  if (_wstat64(path, &st) != 0) return -1;
  status->kind = kind_of(static_cast<unsigned>(st.st_mode));
  status->size = static_cast<int64_t>(st.st_size);
  return 0;
}
}  // namespace

int stat_path(const PathChar* path, PathStatus* status) {
  size_t len = wcslen(path);
  size_t keep = kept_path_length(path, len);
  if (keep == len) return wide_stat(path, status);
  PathChar* copy = static_cast<PathChar*>(std::malloc((keep + 1) * sizeof(PathChar)));
  if (copy != nullptr) {
    std::memcpy(copy, path, keep * sizeof(PathChar));
    copy[keep] = L'\0';
    int rc = wide_stat(copy, status);
    std::free(copy);
    if (rc == 0) return 0;
  }
  // The error reported is the one for the name the user gave.
  return wide_stat(path, status);
}

int open_for_reading(const PathChar* path) {
  return _wopen(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int stat_open(int fd, PathStatus* status) {
  struct _stat64 st;
  if (_fstat64(fd, &st) != 0) return -1;
  status->kind = kind_of(static_cast<unsigned>(st.st_mode));
  status->size = static_cast<int64_t>(st.st_size);
  return 0;
}

// The CRT has no positioned read: seek, then read. A descriptor is used by one thread at a time.
int64_t read_at(int fd, uint64_t offset, uint8_t* buffer, uint64_t length) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return -1;
  if (_lseeki64(fd, static_cast<int64_t>(offset), SEEK_SET) < 0) return -1;
  uint64_t total = 0;
  while (total < length) {
    uint64_t left = length - total;
    unsigned ask = left > INT_MAX ? INT_MAX : static_cast<unsigned>(left);
    int got = _read(fd, buffer + total, ask);
    if (got < 0) return -1;
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
  }
  return static_cast<int64_t>(total);
}

void close_file(int fd) { _close(fd); }

int64_t read_at_noting_misses(int fd, uint64_t offset, uint8_t* buffer, uint64_t length,
                              int32_t*) {
  return read_at(fd, offset, buffer, length);
}

void hint_read(const char*, uint64_t) {}

#else

bool native_path(const char* utf8, NativePath* out) {
  out->path = utf8;
  return true;
}

namespace {
FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return kFileRegular;
  if (S_ISDIR(mode)) return kFileDirectory;
  if (S_ISCHR(mode)) return kFileCharDevice;
  if (S_ISFIFO(mode)) return kFileFifo;
  if (S_ISBLK(mode)) return kFileBlockDevice;
  if (S_ISSOCK(mode)) return kFileSocket;
  return kFileOther;
}
}  // namespace

// POSIX stat accepts trailing separators on directories, so nothing is cut here.
int stat_path(const PathChar* path, PathStatus* status) {
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  status->kind = kind_of(st.st_mode);
  status->size = static_cast<int64_t>(st.st_size);
  return 0;
}

int open_for_reading(const PathChar* path) {
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#ifdef O_CLOEXEC
  flags |= O_CLOEXEC;
#endif
  int fd;
  do {
    fd = open(path, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int stat_open(int fd, PathStatus* status) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  status->kind = kind_of(st.st_mode);
  status->size = static_cast<int64_t>(st.st_size);
  return 0;
}

int64_t read_at(int fd, uint64_t offset, uint8_t* buffer, uint64_t length) {
  // Offsets past what off_t holds cannot be asked for.
  if (offset > static_cast<uint64_t>(INT64_MAX) || length > static_cast<uint64_t>(INT64_MAX) - offset) {
    return -1;
  }
  constexpr uint64_t kLargestRead = 1u << 30;  // Linux moves at most about 2 GiB per call
  uint64_t total = 0;
  while (total < length) {
    uint64_t left = length - total;
    size_t ask = static_cast<size_t>(left < kLargestRead ? left : kLargestRead);
    ssize_t got = pread(fd, buffer + total, ask, static_cast<off_t>(offset + total));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
  }
  return static_cast<int64_t>(total);
}

void close_file(int fd) { close(fd); }

#if defined(__linux__) && defined(RWF_NOWAIT)
namespace {
// Cleared once the kernel refuses the flag as unknown, so older kernels pay the probe once.
std::atomic<bool> g_nowait_known{true};
}  // namespace

int64_t read_at_noting_misses(int fd, uint64_t offset, uint8_t* buffer, uint64_t length,
                              int32_t* missed) {
  if (length == 0 || length > SSIZE_MAX || offset > static_cast<uint64_t>(INT64_MAX) - length ||
      !g_nowait_known.load(std::memory_order_relaxed)) {
    return read_at(fd, offset, buffer, length);
  }
  // A read that may not wait answers from the cache alone: what it cannot give was not cached.
  iovec piece = {buffer, static_cast<size_t>(length)};
  ssize_t got;
  do {
    got = preadv2(fd, &piece, 1, static_cast<off_t>(offset), RWF_NOWAIT);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    if (errno == EAGAIN) {
      *missed = 1;
    } else if (errno == ENOSYS || errno == EINVAL) {
      g_nowait_known.store(false, std::memory_order_relaxed);
    }
    return read_at(fd, offset, buffer, length);
  }
  const uint64_t have = static_cast<uint64_t>(got);
  // Zero is the end of the file; a short count is the end or the first page not cached.
  if (have == length || have == 0) return got;
  const int64_t rest = read_at(fd, offset + have, buffer + have, length - have);
  if (rest < 0) return -1;
  if (rest > 0) *missed = 1;
  return static_cast<int64_t>(have) + rest;
}
#else
int64_t read_at_noting_misses(int fd, uint64_t offset, uint8_t* buffer, uint64_t length,
                              int32_t*) {
  return read_at(fd, offset, buffer, length);
}
#endif

void hint_read(const char* path, uint64_t length) {
#if defined(POSIX_FADV_WILLNEED)
  PathStatus status;
  if (stat_path(path, &status) != 0 || status.kind != kFileRegular) return;
  const int fd = open_for_reading(path);
  if (fd < 0) return;
  const uint64_t most = static_cast<uint64_t>(INT64_MAX);
  posix_fadvise(fd, 0, static_cast<off_t>(length < most ? length : most), POSIX_FADV_WILLNEED);
  close(fd);
#else
  (void)path;
  (void)length;
#endif
}
#endif
}  // namespace tarvok
