// Writing a media type record back as a string: no checks, no case changes; a value is quoted
// unless it is a non-empty run of token bytes.
#include <cstring>

#include "strings/http_chars.h"
#include "strings/media_type.h"

namespace tarvok {

namespace {

// Any byte of 0x80 or more is no token byte, so non-ASCII values are always quoted.
bool needs_quotes(const MimeText& value) {
  if (value.length == 0) return true;
  for (uint64_t i = 0; i < value.length; i++) {
    if (!is_http_token(value.data[i])) return true;
  }
  return false;
}

bool is_escaped(uint8_t b) { return b == '"' || b == '\\'; }

uint64_t value_length(const MimeText& value) {
  if (!needs_quotes(value)) return value.length;
  uint64_t n = value.length + 2;
  for (uint64_t i = 0; i < value.length; i++) n += is_escaped(value.data[i]);
  return n;
}

uint8_t* write_text(uint8_t* out, const MimeText& text) {
  if (text.length) std::memcpy(out, text.data, text.length);
  return out + text.length;
}

}  // namespace

uint64_t mime_serialized_length(const MimeRecord& record) {
  uint64_t n = record.type.length + 1 + record.subtype.length;
  for (uint64_t i = 0; i < record.parameter_count; i++) {
    const MimeParameter& p = record.parameters[i];
    n += 1 + p.name.length + 1 + value_length(p.value);
  }
  return n;
}

uint64_t serialize_mime_type(const MimeRecord& record, uint8_t* out) {
  uint8_t* at = write_text(out, record.type);
  *at++ = '/';
  at = write_text(at, record.subtype);
  for (uint64_t i = 0; i < record.parameter_count; i++) {
    const MimeParameter& p = record.parameters[i];
    *at++ = ';';
    at = write_text(at, p.name);
    *at++ = '=';
    if (!needs_quotes(p.value)) {
      at = write_text(at, p.value);
      continue;
    }
    *at++ = '"';
    for (uint64_t j = 0; j < p.value.length; j++) {
      if (is_escaped(p.value.data[j])) *at++ = '\\';
      *at++ = p.value.data[j];
    }
    *at++ = '"';
  }
  return static_cast<uint64_t>(at - out);
}

}  // namespace tarvok
