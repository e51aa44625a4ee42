// A small JSON reader for test data: values, arrays, objects, strings with every escape (written
// out as UTF-8, NUL included), numbers kept as text. Enough for the web-platform-tests files.
#ifndef TARVOK_TESTS_JSON_READER_H
#define TARVOK_TESTS_JSON_READER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test {

// Builds a tree of Json values from one string by recursive descent. parse_json starts a Reader at
// position 0, and read_value consumes one value, calling itself for elements and members and
// read_string for text and keys. All steps share the Reader: pos only moves forward, and ok, once
// false, is never set back, so a failure deep down ends every enclosing loop. A failed parse still
// returns the part built so far, so callers must look at ok first.
struct Json {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  std::string text;  // string contents, or a number as written
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  // Searches in document order, so the first of duplicate keys wins. Other kinds have no members
  // and give nullptr. The pointer refers into this object and lasts only while members is
  // unchanged.
  const Json* member(const std::string& key) const {
    for (const auto& m : members) {
      if (m.first == key) return &m.second;
    }
    return nullptr;
  }
};

namespace json_detail {

// Borrows the text, which must outlive the Reader. After an unterminated string pos can be one
// past the size, so bounds tests use < or >= rather than equality.
struct Reader {
  const std::string& s;
  size_t pos;
  bool ok;
};

inline void skip_space(Reader& r) {
  while (r.pos < r.s.size() &&
         (r.s[r.pos] == ' ' || r.s[r.pos] == '\t' || r.s[r.pos] == '\n' || r.s[r.pos] == '\r')) {
    r.pos++;
  }
}

inline void put_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // For example 0xE9 gives 0xC0|3 and 0x80|0x29, the bytes C3 A9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Writes *out only on success. Exactly four remaining characters are enough; "00e9" builds up 0,
// 0, 0xE, 0xE9.
inline bool hex4(Reader& r, uint32_t* out) {
  if (r.pos + 4 > r.s.size()) return false;
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) {
    const char c = r.s[r.pos++];
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
    else return false;
  }
  *out = v;
  return true;
}

// The caller must have seen the opening quote at pos, since it is skipped without a test.
// Unescaped bytes are copied unchanged, so UTF-8 in the input passes through.
inline std::string read_string(Reader& r) {
  std::string out;
  r.pos++;  // opening quote
  while (r.pos < r.s.size() && r.s[r.pos] != '"') {
    char c = r.s[r.pos++];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last byte leaves pos at the end, which the test after the loop turns into
    // a failure.
    if (r.pos >= r.s.size()) break;
    c = r.s[r.pos++];
    switch (c) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        uint32_t cp;
        if (!hex4(r, &cp)) { r.ok = false; return out; }
        uint32_t low;
        if (cp >= 0xD800 && cp <= 0xDBFF && r.s.compare(r.pos, 2, "\\u") == 0) {
          r.pos += 2;
          if (!hex4(r, &low)) { r.ok = false; return out; }
          // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        put_utf8(out, cp);
        break;
      }
      default: out += c;  // \" \\ \/
    }
  }
  if (r.pos >= r.s.size()) r.ok = false;
  r.pos++;  // closing quote
  return out;
}

inline Json read_value(Reader& r, int depth) {
  Json v;
  skip_space(r);
  // The outermost value has depth 0, so depth 64 is still read and 65 fails, which bounds the
  // recursion.
  if (r.pos >= r.s.size() || depth > 64) {
    r.ok = false;
    return v;
  }
  const char c = r.s[r.pos];
  if (c == '"') {
    v.kind = Json::kString;
    v.text = read_string(r);
  } else if (c == '[' || c == '{') {
    const bool object = c == '{';
    v.kind = object ? Json::kObject : Json::kArray;
    r.pos++;
    skip_space(r);
    // Empty containers are settled here because the loop below demands an element first; that is
    // also why "[1,]" fails.
    if (r.pos < r.s.size() && r.s[r.pos] == (object ? '}' : ']')) {
      r.pos++;
      return v;
    }
    while (r.ok) {
      skip_space(r);
      if (object) {
        if (r.pos >= r.s.size() || r.s[r.pos] != '"') { r.ok = false; break; }
        std::string key = read_string(r);
        skip_space(r);
        if (r.pos >= r.s.size() || r.s[r.pos] != ':') { r.ok = false; break; }
        r.pos++;
        v.members.emplace_back(key, read_value(r, depth + 1));
      } else {
        v.items.push_back(read_value(r, depth + 1));
      }
      skip_space(r);
      if (r.pos < r.s.size() && r.s[r.pos] == ',') { r.pos++; continue; }
      if (r.pos < r.s.size() && r.s[r.pos] == (object ? '}' : ']')) { r.pos++; break; }
      r.ok = false;
    }
  } else if (r.s.compare(r.pos, 4, "null") == 0) {
    // kind already defaults to kNull, so only the position changes.
    r.pos += 4;
  } else if (r.s.compare(r.pos, 4, "true") == 0) {
    v.kind = Json::kBool;
    v.boolean = true;
    r.pos += 4;
  } else if (r.s.compare(r.pos, 5, "false") == 0) {
    v.kind = Json::kBool;
    r.pos += 5;
  } else {
    v.kind = Json::kNumber;
    const size_t start = r.pos;
    while (r.pos < r.s.size() && std::string("+-.0123456789eE").find(r.s[r.pos]) != std::string::npos) {
      r.pos++;
    }
    // An empty run means the character starts no known value, so "x" or a stray "]" is rejected
    // here.
    if (r.pos == start) r.ok = false;
    v.text = r.s.substr(start, r.pos - start);
  }
  return v;
}

}  // namespace json_detail

// Reads one JSON document; *ok is false when the text is not JSON as far as this reader knows.
inline Json parse_json(const std::string& text, bool* ok) {
  json_detail::Reader r{text, 0, true};
  Json v = json_detail::read_value(r, 0);
  // Trailing space must be skipped before the end test; "1 2" stops at the 2 and is refused.
  json_detail::skip_space(r);
  *ok = r.ok && r.pos == text.size();
  return v;
}

}  // namespace test
#endif
