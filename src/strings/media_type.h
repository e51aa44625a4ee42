// Media type strings: decoding to code points, parsing into a record, serialising a record.
// R-free; the R routines in src/r/strings.cpp convert between these records and R lists.
#ifndef TARVOK_STRINGS_MEDIA_TYPE_H
#define TARVOK_STRINGS_MEDIA_TYPE_H

#include <cstdint>

namespace tarvok {

// A run of UTF-8 bytes; not NUL-terminated.
struct MimeText {
  const uint8_t* data;
  uint64_t length;
};

struct MimeParameter {
  MimeText name;
  MimeText value;
};

// A parsed media type, or the input of the serialiser. After parsing, every text points into the
// caller's scratch and holds lower-case type, subtype and names (values as written).
struct MimeRecord {
  MimeText type;
  MimeText subtype;
  const MimeParameter* parameters;  // in order of first appearance
  uint64_t parameter_count;
};

// The longest input the parser takes, in code points: its name index counts nodes in 32 bits.
constexpr uint64_t kMimeMaxCodePoints = 0xFFFFFFFFull / 2;

// UTF-8 to code points as the web's UTF-8 decoder does, except that a leading byte order mark is
// kept: every invalid sequence becomes one U+FFFD. `out` needs `length` + 1 slots. Returns the
// number of code points written.
uint64_t decode_utf8(const uint8_t* bytes, uint64_t length, uint32_t* out);

// Every byte is the code point of the same value (the web's reading of header bytes).
// `out` needs `length` + 1 slots.
uint64_t decode_isomorphic(const uint8_t* bytes, uint64_t length, uint32_t* out);

// Size of the scratch, in 64-bit words, that parse_mime_type needs for `count` code points.
uint64_t mime_parse_scratch_words(uint64_t count);

// Parses code points as a media type string. On success fills `record` (its texts point into
// `scratch`, which must hold mime_parse_scratch_words(count) words) and returns true; returns
// false when the string is not a media type. Linear in `count`: `steps`, when given, receives the
// work done (code points read plus name index nodes passed), which tests compare across sizes.
bool parse_mime_type(const uint32_t* code_points, uint64_t count, uint64_t* scratch,
                     MimeRecord* record, uint64_t* steps = nullptr);

// Bytes that serialize_mime_type writes for `record`.
uint64_t mime_serialized_length(const MimeRecord& record);

// Writes type "/" subtype and ";name=value" for each parameter, the value quoted and escaped unless
// it is a non-empty run of token bytes. `out` needs mime_serialized_length(record) bytes.
// Nothing is checked or lower-cased. Returns the bytes written.
uint64_t serialize_mime_type(const MimeRecord& record, uint8_t* out);

// Where the header value starting at `from` ends: at the first comma outside a quoted string (in
// which a backslash escapes the next byte), or at `length`. Each byte is passed once, so a list
// is split in time linear in its length.
uint64_t header_value_end(const uint8_t* bytes, uint64_t length, uint64_t from);
}  // namespace tarvok

#endif
