// Character classes of HTTP header values, over code points (bytes are the code points below 0x100).
#ifndef TARVOK_STRINGS_HTTP_CHARS_H
#define TARVOK_STRINGS_HTTP_CHARS_H

#include <cstdint>

namespace tarvok {

inline bool is_http_whitespace(uint32_t cp) {
  return cp == 0x09 || cp == 0x0A || cp == 0x0D || cp == 0x20;
}

// Letters, digits and !#$%&'*+-.^_`|~
inline bool is_http_token(uint32_t cp) {
  if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9')) return true;
  switch (cp) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

// TAB, the printable ASCII range and U+0080 to U+00FF.
inline bool is_http_quoted_string_token(uint32_t cp) {
  return cp == 0x09 || (cp >= 0x20 && cp <= 0x7E) || (cp >= 0x80 && cp <= 0xFF);
}

// Only A to Z change.
inline uint32_t ascii_lower(uint32_t cp) { return (cp >= 'A' && cp <= 'Z') ? cp + 0x20 : cp; }

}  // namespace tarvok

#endif
