// Finishing: charset and newline style for text (a supplied text type that stands included).
#include <cstring>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "engine/engine.h"
#include "tarvok.h"
#include "text/text_scan.h"

namespace types = tarvok::types;
using tarvok::kSuppliedStands;

// Two paths reach finish_text: a supplied type is judged by its name, a detected one by its type
// id. Other answers return with result untouched.
extern "C" void tarvok_sniff_finish(const uint8_t* data, uint64_t len, const SniffOptions* options,
                                    SniffResult* result) {
  if (result->type == kSuppliedStands) {
    const char* supplied = options->supplied_type;
    if (supplied == nullptr) return;
    // The name tests are exact: "image/svg+xml" sets is_xml through its suffix, while
    // "text/html;charset=utf-8" would leave is_html false.
    bool is_xml = tarvok::is_xml_mime_type(supplied);
    bool is_html = std::strcmp(supplied, "text/html") == 0;
    if (tarvok::supplied_is_text(*options)) {
      tarvok::finish_text(data, len, options->partial != 0, is_xml, is_html, result);
    }
    return;
  }
  // A negative type names no detected type, so it leaves before the tarvok_type_is tests.
  if (result->type < 0) return;
  if (!tarvok_type_is(result->type, types::text_plain)) return;
  tarvok::finish_text(data, len, options->partial != 0,
                      tarvok_type_is(result->type, types::application_xml) != 0,
                      tarvok_type_is(result->type, types::text_html) != 0, result);
}
