// Shared helpers of the fuzz targets: the option header every input starts with, exact-size
// copies (so that AddressSanitizer sees a read one byte past a span), and invariant checks that
// abort, which libFuzzer reports as a crash with the input saved.
#ifndef TARVOK_FUZZ_SUPPORT_H
#define TARVOK_FUZZ_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tarvok.h"

namespace fuzz {

// Aborts with a message naming the broken invariant.
#define FUZZ_CHECK(cond, what)                                                            \
  do {                                                                                     \
    if (!(cond)) {                                                                         \
      std::fprintf(stderr, "fuzz invariant broken at %s:%d: %s\n", __FILE__, __LINE__, what); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

// Every input begins with a fixed-size header of option bytes (zero-padded when the input is
// shorter); the bytes after it are what the function under test reads. Seeds are corpus files
// with that many zero bytes put in front, so a seed runs with every option at its default.
template <size_t N>
struct Input {
  uint8_t option[N];
  const uint8_t* data;
  uint64_t len;
};

template <size_t N>
Input<N> split_input(const uint8_t* raw, size_t size) {
  Input<N> in;
  std::memset(in.option, 0, N);
  const size_t head = size < N ? size : N;
  if (head) std::memcpy(in.option, raw, head);
  in.data = raw + head;  // libFuzzer's buffer ends exactly at raw + size
  in.len = size - head;
  return in;
}

// A heap copy of exactly len bytes (a distinct block even for 0 bytes), so that a read past the
// end of the span lands in a redzone.
struct Copy {
  std::unique_ptr<uint8_t[]> bytes;
  Copy(const uint8_t* data, uint64_t len) : bytes(new uint8_t[len ? len : 1]) {
    if (len) std::memcpy(bytes.get(), data, len);
  }
  uint8_t* get() const { return bytes.get(); }
};

inline uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A TypeId is -1 or names a catalogue entry or a registry slot.
inline bool valid_type(TypeId id) { return id == -1 || (id >= 0 && id < tarvok::kTypeIdLimit); }

// A fixed text field holds a terminating NUL.
inline bool terminated(const char* field, size_t size) {
  return std::memchr(field, 0, size) != nullptr;
}

// The checks that hold for any SniffResult the engine returns.
inline void check_result(const SniffResult& r, bool supplied) {
  FUZZ_CHECK(r.type == -1 || (r.type == -2 && supplied) || (r.type >= 0 && r.type < tarvok::kTypeIdLimit),
             "result type out of range");
  FUZZ_CHECK(r.confidence >= kConfidenceNone && r.confidence <= kConfidenceDefinite,
             "confidence out of range");
  FUZZ_CHECK(r.charset >= kCharsetUnknown && r.charset <= kCharsetNamed, "charset out of range");
  FUZZ_CHECK(terminated(r.charset_name, kCharsetNameSize), "charset name not terminated");
  FUZZ_CHECK(r.newline >= kNewlineUnknown && r.newline <= kNewlineMixed, "newline out of range");
  FUZZ_CHECK(r.encrypted >= -1 && r.encrypted <= 1, "encrypted out of range");
  FUZZ_CHECK(terminated(r.interpreter, kInterpreterSize), "interpreter not terminated");
}

// Supplied types that take the engine down its different rules, picked by one option byte;
// 0 means none, values past the list pick a catalogue name by two more option bytes.
constexpr const char* kSuppliedTypes[] = {
    nullptr,
    "text/html",
    "text/plain",
    "text/xml",
    "application/xml",
    "image/svg+xml",
    "unknown/unknown",
    "application/unknown",
    "*/*",
    "image/png",
    "image/",
    "audio/mpeg",
    "video/mp4",
    "application/ogg",
    "application/json",
    "application/pdf",
    "application/octet-stream",
    "application/zip",
    "text/x-unknown-to-the-catalogue",
    "+xml",
    "",
};
constexpr size_t kSuppliedTypeCount = sizeof kSuppliedTypes / sizeof kSuppliedTypes[0];

inline const char* pick_supplied_type(uint8_t selector, uint16_t id) {
  if (selector < kSuppliedTypeCount) return kSuppliedTypes[selector];
  return tarvok_type_name(static_cast<TypeId>(id % tarvok::kCatalogueSize));
}

// Parents for registered types in the sniff targets: the answers a registration most often hangs
// below, plus one the catalogue lacks.
constexpr const char* kRegisteredParents[] = {
    "application/octet-stream", "text/plain", "application/zip", "image/png",
    "application/xml", "application/x-ole-storage", "application/pdf", "no/such-type",
};

}  // namespace fuzz

#endif
