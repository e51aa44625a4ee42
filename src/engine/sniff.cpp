// The sniff: the web rules for the context, then (context 0) the extension group and refinement,
// then finishing.
#include <cstring>

#include "catalogue/type_ids.h"
#include "engine/engine.h"
#include "extra/extra.h"
#include "tarvok.h"

namespace types = tarvok::types;
using tarvok::kHeaderSize;
using tarvok::kNoType;
using tarvok::kSuppliedStands;

namespace {
constexpr uint8_t kGroupScriptable = 0;
constexpr uint8_t kGroupNonScriptable = 1;
constexpr uint8_t kGroupImage = 2;
constexpr uint8_t kGroupFont = 4;
constexpr uint8_t kGroupArchive = 5;
constexpr uint8_t kGroupExtension = 6;

bool starts_with(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

void set_answer(SniffResult* result, TypeId type, int32_t confidence) {
  result->type = type;
  result->confidence = confidence;
}

void unknown_type_rules(const uint8_t* data, uint64_t n, bool no_sniff, SniffResult* result) {
  TypeId hit = kNoType;
  if (!no_sniff) hit = tarvok::scan_group(kGroupScriptable, data, n);
  if (hit < 0) hit = tarvok::scan_group(kGroupNonScriptable, data, n);
  if (hit < 0) hit = tarvok::scan_group(kGroupImage, data, n);
  if (hit < 0) hit = tarvok::match_audio_video(data, n);
  if (hit < 0) hit = tarvok::scan_group(kGroupArchive, data, n);
  if (hit >= 0) {
    set_answer(result, hit, kConfidenceDefinite);
  } else if (tarvok::has_binary_bytes(data, n)) {
    set_answer(result, types::application_octet_stream, kConfidenceNone);
  } else {
    set_answer(result, types::text_plain, kConfidenceProbable);
  }
}

void text_or_binary_rules(const uint8_t* data, uint64_t len, uint64_t n, SniffResult* result) {
  bool utf16_bom = len >= 2 && ((data[0] == 0xFE && data[1] == 0xFF) ||
                                (data[0] == 0xFF && data[1] == 0xFE));
  bool utf8_bom = len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
  if (utf16_bom || utf8_bom) {
    set_answer(result, types::text_plain, kConfidenceDefinite);
  } else if (tarvok::has_binary_bytes(data, n)) {
    set_answer(result, types::application_octet_stream, kConfidenceNone);
  } else {
    set_answer(result, types::text_plain, kConfidenceProbable);
  }
}

void browsing_rules(const uint8_t* data, uint64_t len, uint64_t n, const SniffOptions* options,
                    SniffResult* result) {
  const char* supplied = options->supplied_type;
  if (supplied == nullptr) {
    unknown_type_rules(data, n, options->no_sniff != 0, result);
    return;
  }
  if (tarvok::is_xml_mime_type(supplied) || std::strcmp(supplied, "text/html") == 0) {
    result->type = kSuppliedStands;
    return;
  }
  if (std::strcmp(supplied, "unknown/unknown") == 0 ||
      std::strcmp(supplied, "application/unknown") == 0 || std::strcmp(supplied, "*/*") == 0) {
    unknown_type_rules(data, n, options->no_sniff != 0, result);
    return;
  }
  if (options->no_sniff) {
    result->type = kSuppliedStands;
    return;
  }
  if (options->check_apache_bug) {
    text_or_binary_rules(data, len, n, result);
    return;
  }
  TypeId hit = kNoType;
  if (starts_with(supplied, "image/")) hit = tarvok::scan_group(kGroupImage, data, n);
  if (hit < 0 && (starts_with(supplied, "audio/") || starts_with(supplied, "video/") ||
                  std::strcmp(supplied, "application/ogg") == 0)) {
    hit = tarvok::match_audio_video(data, n);
  }
  if (hit >= 0) {
    set_answer(result, hit, kConfidenceDefinite);
  } else {
    result->type = kSuppliedStands;
  }
}

void context_rules(const uint8_t* data, uint64_t n, const SniffOptions* options,
                   SniffResult* result) {
  const char* supplied = options->supplied_type;
  if (supplied != nullptr && tarvok::is_xml_mime_type(supplied)) {
    result->type = kSuppliedStands;
    return;
  }
  TypeId hit;
  if (options->context == 2) {
    hit = tarvok::scan_group(kGroupImage, data, n);
  } else if (options->context == 3) {
    hit = tarvok::match_audio_video(data, n);
  } else {
    hit = tarvok::scan_group(kGroupFont, data, n);  // font, and any context above 4
  }
  if (hit >= 0) {
    set_answer(result, hit, kConfidenceDefinite);
  } else if (supplied != nullptr) {
    result->type = kSuppliedStands;
  } else {
    set_answer(result, types::application_octet_stream, kConfidenceNone);
  }
}
}  // namespace

namespace tarvok {
namespace {
bool is_binary_byte(uint8_t b) {
  return b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F);
}
}  // namespace

bool has_binary_bytes(const uint8_t* data, uint64_t n) {
  // Every binary byte is below 0x20: eight bytes with none below 0x20 need no closer look.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  constexpr uint64_t kBelow = 0x20;
  uint64_t i = 0;
  while (n - i >= 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (((word - kOnes * kBelow) & ~word & kHighBits) != 0) {
      for (uint64_t k = 0; k < 8; k++) {
        if (is_binary_byte(data[i + k])) return true;
      }
    }
    i += 8;
  }
  for (; i < n; i++) {
    if (is_binary_byte(data[i])) return true;
  }
  return false;
}

bool is_xml_mime_type(const char* name) {
  size_t n = std::strlen(name);
  if (n >= 4 && std::strcmp(name + n - 4, "+xml") == 0) return true;
  return std::strcmp(name, "text/xml") == 0 || std::strcmp(name, "application/xml") == 0;
}
}  // namespace tarvok

extern "C" void tarvok_sniff(const uint8_t* data, uint64_t len, const SniffOptions* options,
                             SniffResult* result) {
  std::memset(result, 0, sizeof *result);
  uint64_t n = len < kHeaderSize ? len : kHeaderSize;
  if (options->context == 0 || options->context == 1) {
    browsing_rules(data, len, n, options, result);
  } else {
    context_rules(data, n, options, result);
  }
  result->encrypted = -1;
  if (options->context == 0 && result->type != kSuppliedStands) {
    if (result->type == types::application_octet_stream) {
      TypeId hit = tarvok::scan_group(kGroupExtension, data, len);
      if (hit >= 0) set_answer(result, hit, kConfidenceDefinite);
    }
    if (options->skip_refine) return;
    tarvok_refine(data, len, options, result);
  }
  if (!options->skip_finish) tarvok_sniff_finish(data, len, options, result);
  if (!options->skip_finish) tarvok::extra_refine(data, len, options, result);
}
