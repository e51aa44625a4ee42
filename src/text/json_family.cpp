// JSON text: one document named by its top-level keys, or newline-delimited objects.
#include "catalogue/type_ids.h"
#include "text/ascii.h"
#include "text/json_scan.h"
#include "text/text_rules.h"

namespace tarvok {
namespace {
namespace t = types;

// Newline-delimited JSON is settled after this many objects beyond the first.
constexpr int kNdjsonFurtherValues = 8;

TypeId single_document(uint8_t first, uint32_t keys) {
  if (first == '[') return t::application_json;
  // "type" alone is too common to decide anything, so it counts only beside "features" or
  // "geometry": {"type":"x"} falls through to plain JSON.
  if ((keys & KEY_TYPE) && (keys & (KEY_FEATURES | KEY_GEOMETRY)))
    return t::application_geo_plus_json;
  // The order of these tests settles objects with several marker keys: one with both "asset" and
  // "log" is named glTF.
  if (keys & KEY_ASSET) return t::model_gltf_plus_json;
  if (keys & KEY_LOG) return t::application_har_plus_json;
  if (keys & KEY_BOMFORMAT) return t::application_vnd_cyclonedx_plus_json;
  return t::application_json;
}

// Skips JSON whitespace; true when an LF was among it.
bool skip_space_seeing_lf(JsonCursor* c) {
  bool lf = false;
  while (c->position < c->length && is_json_whitespace(c->data[c->position])) {
    if (c->data[c->position] == '\n') lf = true;
    c->position++;
  }
  return lf;
}
}  // namespace

TypeId classify_json_text(const uint8_t* data, uint64_t len, bool partial) {
  JsonCursor cursor = {data, len, 0, 0};
  // Depth 0 lets the scanner record this value's own keys; the later objects are scanned at depth
  // 1, so theirs add no flags.
  int first = json_value(&cursor, 0);
  if (first == JSON_INVALID) return kNoType;
  if (first == JSON_TRUNCATED)
    return partial ? single_document(data[0], cursor.key_flags) : kNoType;
  bool lf = skip_space_seeing_lf(&cursor);
  if (cursor.position >= len) return single_document(data[0], cursor.key_flags);
  // A second value is accepted only after an object and a line feed, so {"a":1} {"b":2} on one
  // line gets no type.
  if (data[0] != '{' || !lf) return kNoType;
  for (int i = 0; i < kNdjsonFurtherValues; i++) {
    if (cursor.position >= len) return t::application_x_ndjson;
    if (data[cursor.position] != '{') return kNoType;
    int next = json_value(&cursor, 1);
    if (next == JSON_INVALID) return kNoType;
    if (next == JSON_TRUNCATED) return partial ? t::application_x_ndjson : kNoType;
    bool lf_after = skip_space_seeing_lf(&cursor);
    // The last object may end the input without a line feed.
    if (cursor.position < len && !lf_after) return kNoType;
  }
  return t::application_x_ndjson;
}
}  // namespace tarvok
