// The media type parser and serialiser over bytes read as UTF-8 or as header bytes.
// Invariants: a parsed record is well formed (lower-case token type and subtype, unique lower-case
// token names, values of quoted-string code points), points into the scratch; the serialiser
// writes exactly the length it announced; parse, serialise, parse gives the same record, and
// serialising that gives the same bytes.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "strings/media_type.h"

namespace {
constexpr size_t kOptionBytes = 1;
constexpr size_t kGuardBytes = 16;
constexpr uint8_t kGuard = 0xA5;

// Owns the buffers behind one parse. The texts in record point into scratch, so a Parsed has to
// stay alive as long as its record is read.
struct Parsed {
  std::unique_ptr<uint32_t[]> code_points;
  std::unique_ptr<uint64_t[]> scratch;
  uint64_t scratch_words = 0;
  tarvok::MimeRecord record{};
  bool ok = false;
};

void parse(const uint8_t* bytes, uint64_t len, bool isomorphic, Parsed* p) {
  // One slot per byte is enough because neither decoding may yield more code points than bytes;
  // the extra slot keeps the block non-empty when len is 0.
  p->code_points.reset(new uint32_t[len + 1]);
  const uint64_t count = isomorphic ? tarvok::decode_isomorphic(bytes, len, p->code_points.get())
                                    : tarvok::decode_utf8(bytes, len, p->code_points.get());
  FUZZ_CHECK(count <= len, "more code points than bytes");
  // Sized from the decoded count, not the byte length, and kept because inside() derives the end
  // of the scratch from it.
  p->scratch_words = tarvok::mime_parse_scratch_words(count);
  p->scratch.reset(new uint64_t[p->scratch_words ? p->scratch_words : 1]);
  p->ok = tarvok::parse_mime_type(p->code_points.get(), count, p->scratch.get(), &p->record);
}

bool is_token(uint8_t c) {
  // strchr also matches the terminating NUL of its string, so without the c != 0 test a zero byte
  // would pass as a token character.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool lower_token(const tarvok::MimeText& t) {
  for (uint64_t i = 0; i < t.length; ++i)
    if (!is_token(t.data[i]) || (t.data[i] >= 'A' && t.data[i] <= 'Z')) return false;
  return true;
}

// Quoted-string token code points (09, 20-7E, 80-FF) written as UTF-8.
bool quoted_string_text(const tarvok::MimeText& t) {
  for (uint64_t i = 0; i < t.length; ++i) {
    const uint8_t c = t.data[i];
    if (c == 0x09 || (c >= 0x20 && c <= 0x7E)) continue;
    // U+0080 to U+00FF take two bytes in UTF-8, led by C2 or C3. For C3 A9 (U+00E9) the lead
    // matches, A9 & C0 is 80, and the extra ++i steps over the second byte; a lead byte at the
    // very end fails.
    if ((c == 0xC2 || c == 0xC3) && i + 1 < t.length && (t.data[i + 1] & 0xC0) == 0x80) {
      ++i;
      continue;
    }
    return false;
  }
  return true;
}

bool same_text(const tarvok::MimeText& a, const tarvok::MimeText& b) {
  return a.length == b.length && (a.length == 0 || std::memcmp(a.data, b.data, a.length) == 0);
}

bool inside(const Parsed& p, const tarvok::MimeText& t) {
  const uint8_t* begin = reinterpret_cast<const uint8_t*>(p.scratch.get());
  const uint8_t* end = begin + p.scratch_words * sizeof(uint64_t);
  // An empty text passes whatever its pointer is; any other may end exactly at the scratch's end.
  return t.length == 0 || (t.data >= begin && t.data + t.length <= end);
}

void check_record(const Parsed& p) {
  const tarvok::MimeRecord& r = p.record;
  FUZZ_CHECK(r.type.length > 0 && r.subtype.length > 0, "empty type or subtype");
  // Bounds come before content, since lower_token reads through the pointers checked here.
  FUZZ_CHECK(inside(p, r.type) && inside(p, r.subtype), "type text outside the scratch");
  FUZZ_CHECK(lower_token(r.type) && lower_token(r.subtype), "type or subtype not a lower token");
  for (uint64_t i = 0; i < r.parameter_count; ++i) {
    const tarvok::MimeParameter& m = r.parameters[i];
    FUZZ_CHECK(inside(p, m.name) && inside(p, m.value), "parameter text outside the scratch");
    FUZZ_CHECK(m.name.length > 0 && lower_token(m.name), "parameter name not a lower token");
    FUZZ_CHECK(quoted_string_text(m.value), "parameter value holds a forbidden code point");
    // Each name is compared with the earlier ones only, which covers every pair once. Names are
    // already known to be lower-case, so comparing bytes also finds repeats that differed only in
    // case.
    for (uint64_t j = 0; j < i; ++j)
      FUZZ_CHECK(!same_text(r.parameters[j].name, m.name), "parameter name kept twice");
  }
}

std::vector<uint8_t> serialise(const tarvok::MimeRecord& r) {
  const uint64_t n = tarvok::mime_serialized_length(r);
  // With n = 9, bytes 9 to 24 hold the guard value and must still hold it after the call.
  std::vector<uint8_t> out(n + kGuardBytes, kGuard);
  FUZZ_CHECK(tarvok::serialize_mime_type(r, out.data()) == n, "serialiser wrote another length");
  for (size_t k = 0; k < kGuardBytes; ++k)
    FUZZ_CHECK(out[n + k] == kGuard, "serialiser wrote past its length");
  // Drops the guard so that callers compare and reparse the text alone.
  out.resize(n);
  return out;
}

bool same_record(const tarvok::MimeRecord& a, const tarvok::MimeRecord& b) {
  if (!same_text(a.type, b.type) || !same_text(a.subtype, b.subtype) ||
      a.parameter_count != b.parameter_count)
    return false;
  // Parameters are matched by index, so a change in their order counts as a difference.
  for (uint64_t i = 0; i < a.parameter_count; ++i)
    if (!same_text(a.parameters[i].name, b.parameters[i].name) ||
        !same_text(a.parameters[i].value, b.parameters[i].value))
      return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  const fuzz::Input<kOptionBytes> in = fuzz::split_input<kOptionBytes>(raw, size);
  Parsed first;
  parse(in.data, in.len, in.option[0] & 1, &first);
  // Rejecting the input is a valid outcome, and the record is then left unread.
  if (!first.ok) return 0;
  check_record(first);

  const std::vector<uint8_t> text = serialise(first.record);
  fuzz::Copy exact(text.data(), text.size());
  Parsed second;
  // Read as UTF-8 whichever way the first parse decoded. A header byte E9 is held in the record as
  // C3 A9; decoding that byte by byte would give two code points and a different record.
  parse(exact.get(), text.size(), false, &second);
  FUZZ_CHECK(second.ok, "a serialised media type does not parse");
  FUZZ_CHECK(same_record(first.record, second.record), "parse, serialise, parse changed the record");
  FUZZ_CHECK(serialise(second.record) == text, "serialising again changed the text");
  return 0;
}
