// A validating JSON scanner that builds nothing: it tells invalid, complete and cut-off values
// apart and notes a few keys of the outermost object.
#ifndef TARVOK_TEXT_JSON_SCAN_H
#define TARVOK_TEXT_JSON_SCAN_H
#include <cstdint>

namespace tarvok {
constexpr int JSON_INVALID = 0;
constexpr int JSON_COMPLETE = 1;
constexpr int JSON_TRUNCATED = 2;  // the bytes ended first; nothing read so far was wrong

// Keys of the outermost object that name JSON-based formats.
constexpr uint32_t KEY_TYPE = 0x01;
constexpr uint32_t KEY_FEATURES = 0x02;
constexpr uint32_t KEY_GEOMETRY = 0x04;
constexpr uint32_t KEY_ASSET = 0x08;
constexpr uint32_t KEY_LOG = 0x10;
constexpr uint32_t KEY_BOMFORMAT = 0x20;

// Containers deeper than this below the outermost value are skimmed, not validated.
constexpr int kJsonMaxDepth = 64;

struct JsonCursor {
  const uint8_t* data;
  uint64_t length;
  uint64_t position;
  uint32_t key_flags;  // cleared by the caller before the first value
};

int json_value(JsonCursor* cursor, int depth);
int json_container(JsonCursor* cursor, int depth, bool is_object);
int json_string(JsonCursor* cursor, uint64_t* start, uint64_t* length);
int json_literal(JsonCursor* cursor, const char* word);
void json_skip_space(JsonCursor* cursor);
}  // namespace tarvok
#endif
