// Formats a text announces by how it begins: cards, calendars, subtitles, armoured blocks.
#include <cstring>

#include "catalogue/type_ids.h"
#include "text/ascii.h"
#include "text/text_rules.h"

namespace tarvok {
namespace {
namespace t = types;

// PEM encapsulation boundary: "-----BEGIN " label "-----" on a line of at most 85 bytes.
constexpr uint64_t kPemMinText = 12;
constexpr uint64_t kPemLineMin = 16;
constexpr uint64_t kPemLineMax = 85;
constexpr uint64_t kPemOpenLength = 11;  // "-----BEGIN "
constexpr uint64_t kPemCloseLength = 5;  // "-----"

// SubRip: cue number of 1 to 9 digits, then "hh:mm:ss,mmm --> hh:mm:ss,mmm".
constexpr uint64_t kSubRipCueDigitsMax = 9;
constexpr uint64_t kSubRipTimingLength = 29;

// SPSS portable files carry their signature a few hundred bytes in.
constexpr uint64_t kSpssMinText = 448;
constexpr uint64_t kSpssSearchFrom = 440;
constexpr uint64_t kSpssSearchEnd = 600;

bool has_prefix(const uint8_t* data, uint64_t len, const char* literal) {
  uint64_t n = std::strlen(literal);
  return len >= n && std::memcmp(data, literal, n) == 0;
}

bool match_ci_prefix(const uint8_t* data, uint64_t len, const char* literal) {
  uint64_t n = std::strlen(literal);
  if (len < n) return false;
  for (uint64_t k = 0; k < n; k++) {
    if (ascii_lower(data[k]) != ascii_lower(static_cast<uint8_t>(literal[k]))) return false;
  }
  return true;
}

bool is_webvtt(const uint8_t* data, uint64_t len) {
  constexpr uint64_t kLength = 6;
  if (!has_prefix(data, len, "WEBVTT")) return false;
  if (len == kLength) return true;
  uint8_t b = data[kLength];
  return b == '\t' || b == '\n' || b == '\r' || b == ' ';
}

bool is_pem_boundary(const uint8_t* data, uint64_t len) {
  if (len < kPemMinText || !has_prefix(data, len, "-----BEGIN ")) return false;
  uint64_t i = kPemOpenLength;
  uint64_t limit = len < kPemLineMax + 1 ? len : kPemLineMax + 1;
  while (i < limit && data[i] != '\r' && data[i] != '\n') i++;
  if (i < kPemLineMin || i > kPemLineMax) return false;
  if (std::memcmp(data + i - kPemCloseLength, "-----", kPemCloseLength) != 0) return false;
  uint64_t label_start = kPemOpenLength;
  uint64_t label_end = i - kPemCloseLength;
  if (label_end == label_start) return true;
  return data[label_start] != '-' && data[label_end - 1] != '-';
}

// "dd:dd:dd,ddd" at p (the caller has checked the length).
bool is_subrip_time(const uint8_t* p) {
  static const char kPattern[] = "dd:dd:dd,ddd";
  for (uint64_t k = 0; k < sizeof kPattern - 1; k++) {
    if (kPattern[k] == 'd' ? !is_ascii_digit(p[k]) : p[k] != kPattern[k]) return false;
  }
  return true;
}

bool is_subrip_cue(const uint8_t* data, uint64_t len) {
  uint64_t i = 0;
  while (i < len && i < kSubRipCueDigitsMax && is_ascii_digit(data[i])) i++;
  if (i == 0 || i >= len) return false;
  if (data[i] == '\r') i++;
  if (i >= len || data[i] != '\n') return false;
  i++;
  if (len - i < kSubRipTimingLength) return false;
  const uint8_t* timing = data + i;
  return is_subrip_time(timing) && std::memcmp(timing + 12, " --> ", 5) == 0 &&
         is_subrip_time(timing + 17);
}

bool is_spss_portable(const uint8_t* data, uint64_t len) {
  if (len < kSpssMinText) return false;
  uint64_t end = len < kSpssSearchEnd ? len : kSpssSearchEnd;
  for (uint64_t p = kSpssSearchFrom; p + 8 <= end; p++) {
    if (std::memcmp(data + p, "SPSSPORT", 8) == 0) return true;
  }
  return false;
}

struct Marker {
  const char* prefix;
  TypeId type;
};

// Exact prefixes, after the two case-blind ones and WebVTT.
constexpr Marker kExactMarkers[] = {
    {"WARC/1.", t::application_warc},
    {"{\\rtf", t::application_rtf},
    {"%!PS", t::application_postscript},
    {"-----BEGIN PGP MESSAGE-----", t::application_pgp_encrypted},
    {"-----BEGIN PGP SIGNATURE-----", t::application_pgp_signature},
    {"-----BEGIN PGP SIGNED MESSAGE-----", t::application_pgp_signature},
    {"-----BEGIN PGP PUBLIC KEY BLOCK-----", t::application_pgp_keys},
    {"-----BEGIN PGP PRIVATE KEY BLOCK-----", t::application_pgp_keys},
};
}  // namespace

TypeId match_text_marker(const uint8_t* data, uint64_t len) {
  if (match_ci_prefix(data, len, "BEGIN:VCARD")) return t::text_vcard;
  if (match_ci_prefix(data, len, "BEGIN:VCALENDAR")) return t::text_calendar;
  if (is_webvtt(data, len)) return t::text_vtt;
  for (const Marker& m : kExactMarkers) {
    if (has_prefix(data, len, m.prefix)) return m.type;
  }
  if (is_pem_boundary(data, len)) return t::application_x_pem_file;
  if (is_subrip_cue(data, len)) return t::application_x_subrip;
  if (is_spss_portable(data, len)) return t::application_x_spss_por;
  return kNoType;
}
}  // namespace tarvok
