// The JSON scanner. Recursion stops at a fixed depth; deeper containers are skimmed by counting
// brackets, so hostile nesting costs neither stack nor more than one pass.
#include "text/json_scan.h"

#include <cstring>

#include "text/ascii.h"

namespace tarvok {
namespace {
constexpr uint64_t kUnicodeEscapeDigits = 4;

bool at_end(const JsonCursor* c) { return c->position >= c->length; }
// Does no bounds check, so at_end must have been ruled out first.
uint8_t peek(const JsonCursor* c) { return c->data[c->position]; }

bool is_hex_digit(uint8_t b) {
  return is_ascii_digit(b) || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

// Expects the position on the opening bracket, which makes the count 1 before any closing one can
// lower it. For [{"a":"]"}] the count runs 1, 2, 1, 0, since the bracket inside the string is
// skipped. Bracket kinds are not matched and nothing else is validated, so [1 2} also passes as
// complete.
int skim_container(JsonCursor* c) {
  uint64_t open = 0;
  while (!at_end(c)) {
    uint8_t b = c->data[c->position++];
    if (b == '[' || b == '{') {
      open++;
    } else if (b == ']' || b == '}') {
      if (--open == 0) return JSON_COMPLETE;
    } else if (b == '"') {
      while (!at_end(c)) {
        uint8_t s = c->data[c->position++];
        if (s == '"') break;
        if (s == '\\') {
          if (at_end(c)) return JSON_TRUNCATED;
          // Stepping over the escaped byte keeps \" from ending the string.
          c->position++;
        }
      }
    }
  }
  return JSON_TRUNCATED;
}

// Advances over digits; true when at least one was there.
bool skip_digits(JsonCursor* c) {
  uint64_t from = c->position;
  while (!at_end(c) && is_ascii_digit(peek(c))) c->position++;
  return c->position > from;
}

// A number that touches the end of the input is reported as truncated, because more digits could
// follow: "12" is truncated, while "12," is complete with the position left on the comma.
int json_number(JsonCursor* c) {
  if (peek(c) == '-') {
    c->position++;
    if (at_end(c)) return JSON_TRUNCATED;
  }
  if (!is_ascii_digit(peek(c))) return JSON_INVALID;
  if (peek(c) == '0') {
    // A leading zero stands alone. In [012] the number ends after the 0, and the container then
    // rejects the 1 because it is neither a comma nor a bracket.
    c->position++;
  } else {
    skip_digits(c);
  }
  if (at_end(c)) return JSON_TRUNCATED;
  if (peek(c) == '.') {
    c->position++;
    if (at_end(c)) return JSON_TRUNCATED;
    if (!skip_digits(c)) return JSON_INVALID;
    if (at_end(c)) return JSON_TRUNCATED;
  }
  if (peek(c) == 'e' || peek(c) == 'E') {
    c->position++;
    if (at_end(c)) return JSON_TRUNCATED;
    if (peek(c) == '+' || peek(c) == '-') {
      c->position++;
      if (at_end(c)) return JSON_TRUNCATED;
    }
    if (!skip_digits(c)) return JSON_INVALID;
    if (at_end(c)) return JSON_TRUNCATED;
  }
  return JSON_COMPLETE;
}

struct KeyFlag {
  const char* key;
  uint32_t flag;
};
constexpr KeyFlag kKeyFlags[] = {
    {"type", KEY_TYPE},   {"features", KEY_FEATURES}, {"geometry", KEY_GEOMETRY},
    {"asset", KEY_ASSET}, {"log", KEY_LOG},           {"bomFormat", KEY_BOMFORMAT},
};

// Comparing lengths first keeps memcmp inside the key and stops "types" from matching "type". The
// raw bytes are compared, so a key spelled with escapes matches nothing.
uint32_t key_flag(const uint8_t* key, uint64_t length) {
  for (const KeyFlag& k : kKeyFlags) {
    if (std::strlen(k.key) == length && std::memcmp(k.key, key, length) == 0) return k.flag;
  }
  return 0;
}
}  // namespace

void json_skip_space(JsonCursor* c) {
  while (!at_end(c) && is_json_whitespace(peek(c))) c->position++;
}

// Input that ends inside the word is truncated, not invalid. What follows the word is left to the
// caller: "truex" completes here with the position on the x.
int json_literal(JsonCursor* c, const char* word) {
  for (const char* w = word; *w != '\0'; w++) {
    if (at_end(c)) return JSON_TRUNCATED;
    if (peek(c) != static_cast<uint8_t>(*w)) return JSON_INVALID;
    c->position++;
  }
  return JSON_COMPLETE;
}

// Expects the position on the opening quote. The start and length are written only on completion
// and span the raw bytes between the quotes, with escapes left undecoded.
int json_string(JsonCursor* c, uint64_t* start, uint64_t* length) {
  c->position++;  // the opening quote
  const uint64_t content = c->position;
  while (!at_end(c)) {
    uint8_t b = c->data[c->position];
    if (b == '"') {
      *start = content;
      *length = c->position - content;
      c->position++;
      return JSON_COMPLETE;
    }
    // Control bytes must be escaped in JSON, so a raw line feed inside a string is an error.
    if (b < 0x20) return JSON_INVALID;
    c->position++;
    if (b != '\\') continue;
    if (at_end(c)) return JSON_TRUNCATED;
    // The byte after the backslash is consumed here, so an escaped quote never reaches the closing
    // test above. Zero needs its own test below because strchr would find the terminator of its
    // list and accept it.
    uint8_t e = c->data[c->position++];
    if (e == 'u') {
      for (uint64_t k = 0; k < kUnicodeEscapeDigits; k++) {
        if (at_end(c)) return JSON_TRUNCATED;
        if (!is_hex_digit(c->data[c->position++])) return JSON_INVALID;
      }
    } else if (e == 0 || std::strchr("\"\\/bfnrt", e) == nullptr) {
      return JSON_INVALID;
    }
  }
  return JSON_TRUNCATED;
}

// Calls json_value for each member one level deeper, and json_value calls back here for nested
// containers. Any result other than complete is passed straight up, leaving the position where
// scanning stopped.
int json_container(JsonCursor* c, int depth, bool is_object) {
  const uint8_t close = is_object ? '}' : ']';
  c->position++;  // the opening bracket
  json_skip_space(c);
  if (at_end(c)) return JSON_TRUNCATED;
  // An empty container is accepted only here, before the first member. After a comma the loop
  // demands another member, so [1,] and {"a":1,} are invalid.
  if (peek(c) == close) {
    c->position++;
    return JSON_COMPLETE;
  }
  for (;;) {
    if (is_object) {
      if (peek(c) != '"') return JSON_INVALID;
      uint64_t start = 0, length = 0;
      int key = json_string(c, &start, &length);
      if (key != JSON_COMPLETE) return key;
      // Flags are set before the member's value is scanned, so they survive when the input is cut
      // off inside that value.
      if (depth == 0) c->key_flags |= key_flag(c->data + start, length);
      json_skip_space(c);
      if (at_end(c)) return JSON_TRUNCATED;
      if (peek(c) != ':') return JSON_INVALID;
      c->position++;
    }
    int member = json_value(c, depth + 1);
    if (member != JSON_COMPLETE) return member;
    json_skip_space(c);
    if (at_end(c)) return JSON_TRUNCATED;
    if (peek(c) == close) {
      c->position++;
      return JSON_COMPLETE;
    }
    if (peek(c) != ',') return JSON_INVALID;
    c->position++;
    json_skip_space(c);
    // The next round peeks at once for an object's key, so the end must be ruled out here.
    if (at_end(c)) return JSON_TRUNCATED;
  }
}

int json_value(JsonCursor* c, int depth) {
  json_skip_space(c);
  if (at_end(c)) return JSON_TRUNCATED;
  uint8_t b = peek(c);
  // Containers down to kJsonMaxDepth itself are still parsed in full; only deeper ones are
  // skimmed, which bounds the recursion. Scalars never recurse and are checked at any depth.
  if (depth > kJsonMaxDepth && (b == '[' || b == '{')) return skim_container(c);
  switch (b) {
    case '"': {
      uint64_t start = 0, length = 0;
      return json_string(c, &start, &length);
    }
    case '[':
      return json_container(c, depth, false);
    case '{':
      return json_container(c, depth, true);
    case 't':
      return json_literal(c, "true");
    case 'f':
      return json_literal(c, "false");
    case 'n':
      return json_literal(c, "null");
    default:
      if (b == '-' || is_ascii_digit(b)) return json_number(c);
      return JSON_INVALID;
  }
}
}  // namespace tarvok
