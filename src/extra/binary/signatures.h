// The extra rules' table of binary signatures: rows written in tools/extra-signatures.tsv,
// compiled by tools/extra-signatures.py into a tree of tests per row, matched by one loop.
#ifndef TARVOK_EXTRA_BINARY_SIGNATURES_H
#define TARVOK_EXTRA_BINARY_SIGNATURES_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
enum class SigOp : uint8_t {
  kAll,    // every child holds
  kAny,    // one child holds
  kBytes,  // the pattern (masked) at the offset
  kInt,    // an integer of 1 to 8 bytes, masked, compared with a value
  kFind,   // the pattern starts from offset to last; the child, if any, holds from there
};
enum class SigCmp : uint8_t { kEq, kNe, kLt, kLe, kGt, kGe };

// One test, in prefix order: a node's children follow it, `span` nodes in all with itself.
struct SigNode {
  SigOp op;
  SigCmp cmp;
  uint8_t width;  // kInt: bytes
  bool big_endian;
  bool masked;     // kBytes: a mask of `length` bytes at `mask`
  uint16_t count;  // children
  uint16_t span;
  uint32_t offset;  // from the anchor: the start, or where kFind found its pattern
  uint32_t last;    // kFind: the last place its pattern may start
  uint32_t pattern;  // index into the byte pool
  uint16_t length;
  uint32_t mask;
  uint64_t value;
  uint64_t int_mask;
};

struct SigRow {
  TypeId type;
  TypeId refines;  // the published answer it may refine
  uint32_t reach;  // bytes from the start its tests may read
  uint32_t root;   // its first node
  int32_t confidence;
  bool has_lead;  // the condition needs `lead` at offset 0: most data is turned away by one byte
  uint8_t lead;
};

// The first row (by priority) that refines `published` and holds on data[0..n); kNoType if none.
TypeId match_signature_table(const uint8_t* data, uint64_t n, TypeId published,
                             int32_t* confidence);
// Whether some row refines `published`, or answers it.
bool signature_table_in_play(TypeId type);
}  // namespace tarvok
#endif
