// The call's growing read buffer, head and whole-file reads, and the readers' interrupt poll.
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "files/files.h"
#include "files/host.h"
#include "files/platform.h"

namespace tarvok {
namespace {
constexpr uint64_t kReadChunk = 1048576;
constexpr uint64_t kPollSpan = kInterruptThreshold + 1;
constexpr double kTwoTo64 = 18446744073709551616.0;

std::atomic<uint64_t> g_bytes_held{0};

// The poll of this thread, when the batch runner set one.
thread_local ReadPoll t_read_poll = {nullptr, nullptr};

// The next size of a buffer that holds `capacity` bytes and must grow towards `limit` (0: none):
// double, but never past the limit.
uint64_t doubled(uint64_t capacity, uint64_t limit) {
  uint64_t c = capacity ? capacity : kDefaultHeadBuffer;
  if (capacity != 0) c = c <= UINT64_MAX / 2 ? c * 2 : UINT64_MAX;
  return limit != 0 && c > limit ? limit : c;
}
}  // namespace

bool keep_reading() {
  if (t_read_poll.poll != nullptr) return t_read_poll.poll(t_read_poll.context);
  return check_interrupt_guarded();
}

ReadPoll set_read_poll(ReadPoll poll) {
  ReadPoll before = t_read_poll;
  t_read_poll = poll;
  return before;
}

uint64_t byte_limit(double value) {
  if (!(value > 0)) return 0;
  if (value >= kTwoTo64) return UINT64_MAX;
  return static_cast<uint64_t>(value);
}

bool grow_buffer(ReadBuffer* buffer, uint64_t bytes) {
  if (bytes <= buffer->capacity) return true;
  if (bytes > SIZE_MAX) return false;
  void* data = std::realloc(buffer->data, static_cast<size_t>(bytes));
  if (data == nullptr) return false;
  buffer->data = static_cast<uint8_t*>(data);
  g_bytes_held.fetch_add(bytes - buffer->capacity);
  buffer->capacity = bytes;
  return true;
}

ReadBuffer::~ReadBuffer() {
  std::free(data);
  g_bytes_held.fetch_sub(capacity);
}

uint64_t read_buffer_bytes_held() { return g_bytes_held.load(); }

bool size_head_buffer(ReadBuffer* buffer, int64_t size, uint64_t limit) {
  if (size <= 0) {
    if (buffer->capacity != 0) return true;
    return grow_buffer(buffer, limit < kDefaultHeadBuffer ? limit : kDefaultHeadBuffer);
  }
  const uint64_t need = static_cast<uint64_t>(size) < limit ? static_cast<uint64_t>(size) : limit;
  if (buffer->capacity >= need) return true;
  // Doubling from the current size lets a list of growing files allocate a few times only.
  uint64_t c = buffer->capacity ? buffer->capacity : kDefaultHeadBuffer;
  while (c < need) c = (limit / 2 >= c) ? c * 2 : limit;
  return grow_buffer(buffer, c < limit ? c : limit);
}

FileRead read_file(int fd, uint64_t size, uint64_t limit, ReadBuffer* buffer, FileBytes* out,
                   bool note_misses, uint64_t from) {
  out->count = from;
  out->wanted = 0;
  out->reached_end = 0;
  out->missed = 0;
  const bool measured = size > 0;
  uint64_t want = limit;  // 0: up to the end
  if (measured) {
    want = limit != 0 && limit < size ? limit : size;
    const bool sized = limit != 0 ? size_head_buffer(buffer, static_cast<int64_t>(size), limit)
                                   : grow_buffer(buffer, size);
    if (!sized) {
      out->wanted = want;
      return kFileReadNoMemory;
    }
  } else if (buffer->capacity == 0 &&
             !grow_buffer(buffer, limit != 0 && limit < kDefaultHeadBuffer ? limit
                                                                           : kDefaultHeadBuffer)) {
    out->wanted = kDefaultHeadBuffer;
    return kFileReadNoMemory;
  }

  uint64_t total = from;
  while (want == 0 || total < want) {
    if (total == buffer->capacity) {
      // Only a file that measured 0 bytes gets here: its buffer doubles, within the limit.
      const uint64_t next = doubled(buffer->capacity, limit);
      if (!grow_buffer(buffer, next)) {
        if (limit != 0) break;  // a limited read answers from what it has
        out->count = total;
        out->wanted = next;
        return kFileReadNoMemory;
      }
    }
    uint64_t room = buffer->capacity - total;
    if (want != 0 && want - total < room) room = want - total;
    const uint64_t chunk = room < kReadChunk ? room : kReadChunk;
    // Polled by position, so that a read grown in steps polls as one read would.
    if ((total + chunk) / kPollSpan > total / kPollSpan) {
      if (!keep_reading()) return kFileReadInterrupted;
    }
    const int64_t got = note_misses && total == 0
                            ? read_at_noting_misses(fd, 0, buffer->data, chunk, &out->missed)
                            : read_at(fd, total, buffer->data + total, chunk);
    if (got < 0) return kFileReadError;
    total += static_cast<uint64_t>(got);
    out->count = total;
    if (static_cast<uint64_t>(got) < chunk) {
      out->reached_end = 1;
      break;
    }
  }
  if (measured && total == size) out->reached_end = 1;
  out->count = total;
  return kFileReadDone;
}
}  // namespace tarvok
