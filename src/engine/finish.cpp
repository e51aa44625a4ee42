// Finishing: registered signatures (context 0), then charset and newline style for text.
#include <cstring>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "engine/engine.h"
#include "tarvok.h"

namespace types = tarvok::types;
using tarvok::kSuppliedStands;

namespace {
void text_rule(const uint8_t* data, uint64_t len, const SniffOptions* options, bool is_xml,
               bool is_html, SniffResult* result) {
  bool utf16_bom = len >= 2 && ((data[0] == 0xFE && data[1] == 0xFF) ||
                                (data[0] == 0xFF && data[1] == 0xFE));
  // UTF-16 text is full of 00 bytes; only its byte order mark lets it past the binary test.
  if (!utf16_bom && tarvok::has_binary_bytes(data, len)) return;
  tarvok_charset(data, len, options->partial, is_xml, is_html, result);
  result->newline = tarvok_newline_style(data, len);
}
}  // namespace

extern "C" void tarvok_sniff_finish(const uint8_t* data, uint64_t len, const SniffOptions* options,
                                    SniffResult* result) {
  if (options->context == 0 && result->type != kSuppliedStands) {
    if (options->skip_refine) return;
    tarvok_apply_registered(data, len, result);
  }
  if (result->type == kSuppliedStands) {
    const char* supplied = options->supplied_type;
    if (supplied == nullptr) return;
    bool is_xml = tarvok::is_xml_mime_type(supplied);
    bool is_html = std::strcmp(supplied, "text/html") == 0;
    if (tarvok::supplied_is_text(*options)) text_rule(data, len, options, is_xml, is_html, result);
    return;
  }
  if (result->type < 0) return;
  if (!tarvok_type_is(result->type, types::text_plain)) return;
  text_rule(data, len, options, tarvok_type_is(result->type, types::application_xml) != 0,
            tarvok_type_is(result->type, types::text_html) != 0, result);
}
