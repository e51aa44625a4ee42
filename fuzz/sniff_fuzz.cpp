// tarvok_sniff with its options, a tail window and registered types all taken from the input.
// Invariants: the result is in range; the same bytes and options give the same result twice;
// the same head with the whole input as its byte source gives a result in range, the same twice.
#include <cstring>

#include "fuzz_support.h"
#include "probes/memory_source.h"

namespace {
constexpr size_t kOptionBytes = 16;
constexpr int32_t kContexts[] = {0, 1, 2, 3, 4, 5, 1000, -1};
constexpr int kMaxRegistrations = 3;

// Flags of option byte 1.
constexpr uint8_t kApacheBug = 0x01;
constexpr uint8_t kNoSniff = 0x02;
constexpr uint8_t kPartial = 0x04;
constexpr uint8_t kUseWindow = 0x20;
constexpr uint8_t kExtra = 0x40;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  const fuzz::Input<kOptionBytes> in = fuzz::split_input<kOptionBytes>(raw, size);
  const uint8_t* o = in.option;

  SniffOptions options = tarvok::default_options();
  options.context = kContexts[o[0] % 8];
  options.check_apache_bug = (o[1] & kApacheBug) != 0;
  options.no_sniff = (o[1] & kNoSniff) != 0;
  options.partial = (o[1] & kPartial) != 0;
  options.extra = (o[1] & kExtra) != 0;
  options.supplied_type = fuzz::pick_supplied_type(o[2], fuzz::u16(o + 3));
  options.supplied_id = options.supplied_type ? tarvok_type_lookup(options.supplied_type) : -1;

  // The sniffed bytes are a head of the resource; with a window, a tail of it travels beside, as
  // the file reader passes it.
  uint64_t head_len = in.len;
  uint64_t window_len = 0;
  if (o[1] & kUseWindow) {
    head_len = fuzz::u16(o + 5);
    if (head_len > in.len) head_len = in.len;
    window_len = fuzz::u16(o + 7);
    if (window_len > in.len) window_len = in.len;
    if (head_len < in.len) options.partial = 1;
  }
  fuzz::Copy head(in.data, head_len);
  fuzz::Copy window(in.data + (in.len - window_len), window_len);
  if (window_len) {
    options.window = window.get();
    options.window_len = window_len;
    options.window_offset = in.len - window_len;
  }

  // Registered types below common answers, with patterns cut from the bytes themselves so that
  // they match often.
  TypeId registered[kMaxRegistrations];
  const int registrations = o[9] % (kMaxRegistrations + 1);
  for (int i = 0; i < registrations; ++i) {
    const uint8_t shape = o[10 + 2 * i];
    const uint32_t offset = o[11 + 2 * i];
    const uint32_t length = (shape >> 3) & 0x0F;
    uint8_t pattern[16];
    uint8_t mask[16];
    for (uint32_t k = 0; k < length; ++k) {
      const uint64_t at = offset + k;
      pattern[k] = at < head_len ? head.get()[at] : 0xAA;
      mask[k] = 0xF0;
    }
    char name[32];
    std::snprintf(name, sizeof name, "application/x-fuzz-%d", i);
    const TypeId parent = tarvok_type_lookup(fuzz::kRegisteredParents[shape & 7]);
    registered[i] = tarvok_reg_add(name, parent, 1, offset, pattern, (shape & 0x80) ? mask : nullptr,
                                   length);
    FUZZ_CHECK(registered[i] >= tarvok::kCatalogueSize, "registration failed with free slots");
  }

  SniffResult first;
  tarvok_sniff(head.get(), head_len, &options, &first);
  fuzz::check_result(first, options.supplied_type != nullptr);

  SniffResult again;
  tarvok_sniff(head.get(), head_len, &options, &again);
  FUZZ_CHECK(std::memcmp(&first, &again, sizeof first) == 0, "same bytes, different result");

  // The rest of the input behind the head, read through a byte source as a file's would be.
  tarvok::MemorySource memory = {in.data, in.len};
  const ByteSource source = {tarvok::memory_read_at, &memory, in.len};
  SniffResult deep;
  tarvok_sniff(head.get(), head_len, &options, &deep, &source);
  fuzz::check_result(deep, options.supplied_type != nullptr);
  SniffResult deep_again;
  tarvok_sniff(head.get(), head_len, &options, &deep_again, &source);
  FUZZ_CHECK(std::memcmp(&deep, &deep_again, sizeof deep) == 0, "same source, different result");

  // Free the slots again (in reverse, so ids come back in the same order next time).
  for (int i = registrations - 1; i >= 0; --i) tarvok_reg_remove(registered[i]);
  return 0;
}
