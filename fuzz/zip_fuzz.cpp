// The ZIP probe and the ZIP window helpers, fed as the file reader feeds them (a head, and the
// tail or central directory window of the same bytes) or with a window at an arbitrary offset.
// Invariants: the window helpers keep their stated bounds, the probe's answers are in range and
// the same twice.
#include <cstring>

#include "fuzz_support.h"

namespace {
constexpr size_t kOptionBytes = 12;
constexpr uint64_t kTailWindowMax = 65557;
constexpr uint64_t kCdWindowMax = 8388608;

// Modes of option byte 0.
constexpr uint8_t kModeWhole = 0;        // the head is the whole input
constexpr uint8_t kModeFileReader = 1;   // head plus tail or central directory window
constexpr uint8_t kModeHostile = 2;      // head plus a slice at an offset from the options
constexpr uint8_t kModeHeadOnly = 3;     // a partial head without a window

void check_windows(const uint8_t* data, uint64_t len, uint64_t head_len) {
  uint64_t tail_offset = 1, tail_len = 1;
  tarvok_zip_tail_window(len, &tail_offset, &tail_len);
  FUZZ_CHECK(tail_len == (len < kTailWindowMax ? len : kTailWindowMax), "tail window length");
  FUZZ_CHECK(tail_offset == len - tail_len, "tail window offset");

  fuzz::Copy tail(data + tail_offset, tail_len);
  uint64_t cd = 0;
  const int32_t found = tarvok_zip_cd_offset(tail.get(), tail_len, 0, &cd);
  FUZZ_CHECK(found == 0 || found == 1, "cd offset result");
  FUZZ_CHECK(!(found && tail_len <= 21), "cd offset found in a tail of 21 bytes or less");

  uint64_t window_offset = 0, window_len = 0;
  if (tarvok_zip_cd_window(tail.get(), tail_len, tail_offset, len, head_len, &window_offset,
                           &window_len)) {
    FUZZ_CHECK(found == 1 && window_offset == cd, "cd window disagrees with cd offset");
    FUZZ_CHECK(window_offset >= head_len && window_offset < tail_offset,
               "cd window not between head and tail");
    FUZZ_CHECK(window_offset <= len && window_len == len - window_offset, "cd window length");
    FUZZ_CHECK(window_len <= kCdWindowMax, "cd window over 8 MiB");
  }
}

void probe(const uint8_t* head, uint64_t head_len, int32_t whole, const uint8_t* extra,
           uint64_t extra_len, uint64_t extra_offset) {
  int32_t encrypted = 99;
  const TypeId type = tarvok_read_zip(head, head_len, whole, extra, extra_len, extra_offset,
                                      &encrypted);
  FUZZ_CHECK(fuzz::valid_type(type), "ZIP answer out of range");
  FUZZ_CHECK(encrypted >= -1 && encrypted <= 1, "ZIP encryption out of range");
  int32_t encrypted_again = 99;
  FUZZ_CHECK(tarvok_read_zip(head, head_len, whole, extra, extra_len, extra_offset,
                             &encrypted_again) == type &&
                 encrypted_again == encrypted,
             "ZIP answer changed between two calls");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  const fuzz::Input<kOptionBytes> in = fuzz::split_input<kOptionBytes>(raw, size);
  const uint8_t* o = in.option;
  const uint8_t mode = o[0] % 4;
  uint64_t head_len = fuzz::u16(o + 1);
  if (head_len > in.len || mode == kModeWhole) head_len = in.len;
  fuzz::Copy head(in.data, head_len);

  check_windows(in.data, in.len, head_len);

  if (mode == kModeWhole) {
    probe(head.get(), head_len, 1, nullptr, 0, 0);
  } else if (mode == kModeFileReader) {
    uint64_t offset = 0, len = 0;
    tarvok_zip_tail_window(in.len, &offset, &len);
    uint64_t cd_offset = 0, cd_len = 0;
    fuzz::Copy tail(in.data + offset, len);
    if (tarvok_zip_cd_window(tail.get(), len, offset, in.len, head_len, &cd_offset, &cd_len)) {
      offset = cd_offset;
      len = cd_len;
    }
    fuzz::Copy window(in.data + offset, len);
    probe(head.get(), head_len, head_len == in.len, window.get(), len, offset);
  } else if (mode == kModeHostile) {
    uint64_t start = fuzz::u16(o + 3);
    if (start > in.len) start = in.len;
    uint64_t len = fuzz::u16(o + 5);
    if (len > in.len - start) len = in.len - start;
    uint64_t claimed = 0;
    for (int k = 0; k < 4; ++k) claimed = claimed << 16 | fuzz::u16(o + 7 + (k % 2) * 2);
    if (o[11] & 1) claimed = start;  // honest offset half the time
    fuzz::Copy window(in.data + start, len);
    probe(head.get(), head_len, o[11] >> 7, window.get(), len, claimed);
  } else if (mode == kModeHeadOnly) {
    probe(head.get(), head_len, 0, nullptr, 0, 0);
  }
  return 0;
}
