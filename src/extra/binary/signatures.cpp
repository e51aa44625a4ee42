// One loop over the table of binary signatures (tools/extra-signatures.tsv). Every read is
// checked against the bytes in hand, cut to the row's reach; nothing is allocated.
#include "extra/binary/signatures.h"

#include <cstring>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "extra/binary/binary.h"

namespace tarvok {
namespace {
#include "extra/binary/signature_table.inc"

// The generator refuses deeper conditions; the matcher's recursion is bounded by it.
constexpr int kSigMaxDepth = 8;
static_assert(kSigMaxReach <= kExtraBinaryReach, "a row reads beyond the binary readers' reach");

// Folds bytes in from the most significant down, so little-endian input is walked from its last
// byte: 34 12 gives 0x12, then 0x1234.
uint64_t load_int(const uint8_t* p, uint8_t width, bool big_endian) {
  uint64_t v = 0;
  for (uint8_t i = 0; i < width; i++) {
    const uint8_t b = big_endian ? p[i] : p[width - 1 - i];
    v = (v << 8) | b;
  }
  return v;
}

bool compares(SigCmp cmp, uint64_t a, uint64_t b) {
  switch (cmp) {
    case SigCmp::kEq: return a == b;
    case SigCmp::kNe: return a != b;
    case SigCmp::kLt: return a < b;
    case SigCmp::kLe: return a <= b;
    case SigCmp::kGt: return a > b;
    case SigCmp::kGe: return a >= b;
  }
  return false;
}

// Needs a length of at least 1: the unmasked path reads data[at] and hands length - 1 to memcmp.
bool bytes_at(const SigNode& node, const uint8_t* data, uint64_t n, uint64_t at) {
  // Testing at > n first keeps n - at from wrapping.
  if (at > n || node.length > n - at) return false;
  const uint8_t* pattern = kSigBytes + node.pattern;
  if (!node.masked) {
    return data[at] == pattern[0] &&
           std::memcmp(data + at + 1, pattern + 1, node.length - 1u) == 0;
  }
  const uint8_t* mask = kSigBytes + node.mask;
  for (uint16_t i = 0; i < node.length; i++) {
    // Only the data is masked, so a pattern bit set outside its mask can never match.
    if ((data[at + i] & mask[i]) != pattern[i]) return false;
  }
  return true;
}

// Children of kAll and kAny keep their parent's anchor; a kFind child is tested from the place
// found.
bool holds(uint32_t index, const uint8_t* data, uint64_t n, uint64_t anchor, int depth) {
  if (depth > kSigMaxDepth) return false;
  const SigNode& node = kSigNodes[index];
  const uint64_t at = anchor + node.offset;
  switch (node.op) {
    case SigOp::kAll:
    case SigOp::kAny: {
      const bool all = node.op == SigOp::kAll;
      uint32_t child = index + 1;
      for (uint16_t i = 0; i < node.count; i++) {
        // The first child that fails settles kAll, the first that holds settles kAny.
        if (holds(child, data, n, anchor, depth + 1) != all) return !all;
        // Skips the child's whole subtree: from index 5 with span 3, the next sibling is 8.
        child += kSigNodes[child].span;
      }
      return all;
    }
    case SigOp::kBytes:
      return bytes_at(node, data, n, at);
    case SigOp::kInt:
      if (at > n || node.width > n - at) return false;
      // The mask works on the assembled number, whatever its byte order, and the comparison is
      // unsigned.
      return compares(node.cmp, load_int(data + at, node.width, node.big_endian) & node.int_mask,
                      node.value);
    case SigOp::kFind: {
      // The places where the pattern's first byte is, found by memchr, then the rest of it.
      const uint64_t end = anchor + node.last + 1 < n ? anchor + node.last + 1 : n;
      const uint8_t first = kSigBytes[node.pattern];
      // `last` bounds only where the pattern starts: offset 4, last 10 and n 8 try places 4 to 7.
      for (uint64_t p = at; p < end;) {
        const void* hit = std::memchr(data + p, first, end - p);
        if (hit == nullptr) return false;
        p = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - data);
        if (bytes_at(node, data, n, p) &&
            (node.count == 0 || holds(index + 1, data, n, p, depth + 1))) {
          return true;
        }
        // A failed candidate moves the search on by one byte, so overlapping places are tried too.
        p++;
      }
      return false;
    }
  }
  return false;
}
}  // namespace

TypeId match_signature_table(const uint8_t* data, uint64_t n, TypeId published,
                             int32_t* confidence) {
  for (const SigRow& row : kSigRows) {
    // The n == 0 test must come before data[0] is read.
    if (row.refines != published || (row.has_lead && (n == 0 || data[0] != row.lead))) continue;
    // Beyond the row's reach a test fails as if the data ended there.
    if (holds(row.root, data, n < row.reach ? n : row.reach, 0, 0)) {
      *confidence = row.confidence;
      return row.type;
    }
  }
  return kNoType;
}

bool signature_table_in_play(TypeId type) {
  // The matcher compares row.refines instead, so this list must name the same types.
  for (const TypeId refined : kSigRefined) {
    if (refined == type) return true;
  }
  for (const SigRow& row : kSigRows) {
    if (row.type == type) return true;
  }
  return false;
}
}  // namespace tarvok
