// Helpers of the media type tests: parse a UTF-8 string into plain strings and serialise it back.
#ifndef TARVOK_TESTS_MEDIA_TYPE_SUPPORT_H
#define TARVOK_TESTS_MEDIA_TYPE_SUPPORT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "strings/media_type.h"

namespace test {

// Lets tests work with plain strings while the library works on pointer and length views.
// parse_type decodes, parses and copies the record out into a ParsedType; serialize_type builds a
// record of views over a ParsedType and writes it back as text.
struct ParsedType {
  bool ok = false;
  std::string type, subtype;
  std::vector<std::pair<std::string, std::string>> parameters;
};

inline std::string text_string(const tarvok::MimeText& t) {
  return std::string(reinterpret_cast<const char*>(t.data), t.length);
}

inline ParsedType parse_type(const std::string& utf8) {
  // The extra element keeps the buffer non-empty for empty input.
  std::vector<uint32_t> code_points(utf8.size() + 1);
  const uint64_t n = tarvok::decode_utf8(reinterpret_cast<const uint8_t*>(utf8.data()),
                                         utf8.size(), code_points.data());
  std::vector<uint64_t> scratch(tarvok::mime_parse_scratch_words(n));
  tarvok::MimeRecord record;
  ParsedType out;
  out.ok = tarvok::parse_mime_type(code_points.data(), n, scratch.data(), &record);
  // On failure the record is not read and the strings stay empty.
  if (!out.ok) return out;
  out.type = text_string(record.type);
  out.subtype = text_string(record.subtype);
  // Copying here lets the result outlive the local buffers.
  for (uint64_t i = 0; i < record.parameter_count; i++) {
    out.parameters.emplace_back(text_string(record.parameters[i].name),
                                text_string(record.parameters[i].value));
  }
  return out;
}

// The view borrows s, so s must stay alive and unchanged while it is used.
inline tarvok::MimeText mime_text(const std::string& s) {
  return tarvok::MimeText{reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

inline std::string serialize_type(const ParsedType& p) {
  std::vector<tarvok::MimeParameter> parameters;
  for (const auto& kv : p.parameters) {
    parameters.push_back({mime_text(kv.first), mime_text(kv.second)});
  }
  tarvok::MimeRecord record{mime_text(p.type), mime_text(p.subtype), parameters.data(),
                            parameters.size()};
  std::string out(tarvok::mime_serialized_length(record), '\0');
  const uint64_t written =
      tarvok::serialize_mime_type(record, reinterpret_cast<uint8_t*>(&out[0]));
  // The message is returned as the result, so a comparison with the expected text fails and shows
  // it.
  if (written != out.size()) return "<serialised length differs from the computed one>";
  return out;
}

}  // namespace test
#endif
