// The HTML prescan's attribute reader and its charset extraction from a content value.
#include "text/ascii.h"
#include "text/meta_prescan.h"

namespace tarvok {
namespace {
constexpr uint64_t kCharsetLabelMax = 63;

void append_name(AttributeCursor* c, uint8_t b) {
  if (c->name_length < kAttributeNameMax) c->name[c->name_length++] = ascii_lower(b);
}

void append_value(AttributeCursor* c, uint8_t b) {
  if (c->value_length < kAttributeValueMax) c->value[c->value_length++] = ascii_lower(b);
}

void skip_whitespace(AttributeCursor* c) {
  while (c->position < c->bound && is_ascii_whitespace(c->data[c->position])) c->position++;
}

bool read_value(AttributeCursor* c) {
  c->position++;  // the "="
  skip_whitespace(c);
  if (c->position >= c->bound) return false;
  uint8_t first = c->data[c->position];
  c->value_start = c->position;
  if (first == '"' || first == '\'') {
    c->value_start = c->position + 1;
    for (c->position++; c->position < c->bound; c->position++) {
      uint8_t b = c->data[c->position];
      if (b == first) {
        c->position++;
        return true;
      }
      append_value(c, b);
    }
    return false;
  }
  if (first == '>') return true;
  for (; c->position < c->bound; c->position++) {
    uint8_t b = c->data[c->position];
    if (is_ascii_whitespace(b) || b == '>') return true;
    append_value(c, b);
  }
  return false;
}

bool matches_charset_word(const uint8_t* value, uint64_t len, uint64_t at) {
  static const char kWord[] = "charset";
  constexpr uint64_t kWordLength = sizeof kWord - 1;
  if (len - at < kWordLength) return false;
  for (uint64_t k = 0; k < kWordLength; k++) {
    if (ascii_lower(value[at + k]) != static_cast<uint8_t>(kWord[k])) return false;
  }
  return true;
}
}  // namespace

bool get_attribute(AttributeCursor* c) {
  c->name_length = 0;
  c->value_length = 0;
  while (c->position < c->bound &&
         (is_ascii_whitespace(c->data[c->position]) || c->data[c->position] == '/')) {
    c->position++;
  }
  if (c->position >= c->bound || c->data[c->position] == '>') return false;
  for (; c->position < c->bound; c->position++) {
    uint8_t b = c->data[c->position];
    if (b == '=' && c->name_length > 0) return read_value(c);
    if (is_ascii_whitespace(b)) {
      skip_whitespace(c);
      if (c->position >= c->bound) return false;
      if (c->data[c->position] != '=') return true;
      return read_value(c);
    }
    if (b == '/' || b == '>') return true;
    append_name(c, b);
  }
  return false;
}

uint64_t extract_content_charset(const uint8_t* value, uint64_t len, uint64_t* start_out) {
  uint64_t search = 0;
  for (;;) {
    uint64_t at = search;
    while (at < len && !matches_charset_word(value, len, at)) at++;
    if (at >= len) return 0;
    uint64_t p = at + 7;
    while (p < len && is_ascii_whitespace(value[p])) p++;
    if (p >= len) return 0;
    if (value[p] != '=') {
      search = p;
      continue;
    }
    p++;
    while (p < len && is_ascii_whitespace(value[p])) p++;
    if (p >= len) return 0;
    uint64_t start, end;
    if (value[p] == '"' || value[p] == '\'') {
      start = p + 1;
      end = start;
      while (end < len && value[end] != value[p]) end++;
      if (end >= len) return 0;
    } else {
      start = p;
      end = p;
      while (end < len && !is_ascii_whitespace(value[end]) && value[end] != ';') end++;
    }
    uint64_t n = end - start;
    if (n == 0 || n > kCharsetLabelMax) return 0;
    *start_out = start;
    return n;
  }
}
}  // namespace tarvok
