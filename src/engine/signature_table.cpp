// The signature table and its row matcher.
#include "bytes.h"
#include "catalogue/type_ids.h"
#include "engine/engine.h"
#include "tarvok.h"

using tarvok::kSignatureCount;
namespace types = tarvok::types;

#include "engine/signature_data.inc"

const int32_t tarvok_n_sigs = kSignatureCount;

namespace {
constexpr uint64_t kTarBlockSize = 512;
constexpr uint64_t kTarChecksumStart = 148;
constexpr uint64_t kTarChecksumEnd = 156;  // one past the last byte of the field

// The first 512 bytes carry a tar header checksum equal to the unsigned or the signed sum.
bool tar_checksum_ok(const uint8_t* data, uint64_t len) {
  if (len < kTarBlockSize) return false;
  uint32_t unsigned_sum = 0;
  uint32_t signed_sum = 0;
  for (uint64_t i = 0; i < kTarBlockSize; i++) {
    bool in_field = i >= kTarChecksumStart && i < kTarChecksumEnd;
    uint8_t b = in_field ? 0x20 : data[i];
    unsigned_sum += b;
    signed_sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b)));
  }
  uint64_t pos = kTarChecksumStart;
  while (pos < kTarChecksumEnd && (data[pos] == 0x00 || data[pos] == 0x20)) pos++;
  if (pos == kTarChecksumEnd) return false;
  if (data[pos] < '0' || data[pos] > '7') return false;
  uint32_t value = 0;
  while (pos < kTarChecksumEnd && data[pos] >= '0' && data[pos] <= '7') {
    value = value * 8 + static_cast<uint32_t>(data[pos] - '0');
    pos++;
  }
  return value == unsigned_sum || value == signed_sum;
}
}  // namespace

namespace tarvok {
namespace {
// Inlined into the matcher, which runs for every row of every sniff.
[[gnu::always_inline]] inline RowState state_of(const SignatureRow& row, const uint8_t* data, uint64_t len) {
  uint64_t pos = row.offset;
  if (row.flags & kSkipWhitespace) {
    while (pos < len && is_sniff_whitespace(data[pos])) pos++;
    if (pos >= len && row.length != 0) return RowState::kShortOfPattern;
  }
  for (uint64_t j = 0; j < row.length; j++) {
    if (pos + j >= len) return RowState::kShortOfPattern;
    uint8_t b = data[pos + j];
    if ((row.flags & kTagTerminated) && j + 1 == row.length) {
      if (b != 0x20 && b != 0x3E) return RowState::kMismatch;
      continue;
    }
    uint8_t m = row.mask ? row.mask[j] : 0xFF;
    if ((b & m) != row.pattern[j]) return RowState::kMismatch;
  }
  if (!(row.flags & kTarChecksum)) return RowState::kMatch;
  if (len < kTarBlockSize) return RowState::kShortOfBlock;
  return tar_checksum_ok(data, len) ? RowState::kMatch : RowState::kMismatch;
}
}  // namespace

RowState row_state(const SignatureRow& row, const uint8_t* data, uint64_t len) {
  return state_of(row, data, len);
}

bool row_may_match(const SignatureRow& row, const uint8_t* data, uint64_t have, uint64_t limit) {
  if (limit < static_cast<uint64_t>(row.offset) + row.length) return false;  // cannot fit
  switch (row_state(row, data, have)) {
    case RowState::kShortOfPattern:
      return true;
    case RowState::kShortOfBlock:
      return limit >= kTarBlockSize;
    default:
      return false;
  }
}
}  // namespace tarvok

extern "C" int tarvok_match_row(const SignatureRow* row, const uint8_t* data, uint64_t len) {
  // A buffer too short for the pattern cannot match: no need to look at its bytes.
  if (len < row->offset || len - row->offset < row->length) return 0;
  return tarvok::state_of(*row, data, len) == tarvok::RowState::kMatch ? 1 : 0;
}

namespace tarvok {
// The table is ordered by group, so each group is one run of rows.
int32_t first_matching_row(uint8_t group, const uint8_t* data, uint64_t len) {
  if (group >= kSignatureGroups) return -1;
  for (uint32_t i = kGroupFirstRow[group]; i < kGroupFirstRow[group + 1]; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    if (row.disabled < 0 && tarvok_match_row(&row, data, len)) return static_cast<int32_t>(i);
  }
  return -1;
}

TypeId scan_group(uint8_t group, const uint8_t* data, uint64_t len) {
  const int32_t row = first_matching_row(group, data, len);
  return row < 0 ? kNoType : tarvok_sigs[row].type;
}

bool rows_may_match(uint8_t group, int64_t bound, const uint8_t* data, uint64_t have,
                    uint64_t limit) {
  if (group >= kSignatureGroups) return false;
  for (uint32_t i = kGroupFirstRow[group]; i < kGroupFirstRow[group + 1] && i < bound; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    if (row.disabled < 0 && row_may_match(row, data, have, limit)) return true;
  }
  return false;
}
}  // namespace tarvok
