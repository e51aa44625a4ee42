// The signature table and its row matcher.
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

bool is_sniff_whitespace(uint8_t b) {
  return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20;
}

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

extern "C" int tarvok_match_row(const SignatureRow* row, const uint8_t* data, uint64_t len) {
  uint64_t pos = row->offset;
  if (len < pos || len - pos < row->length) return 0;
  if (row->flags & kSkipWhitespace) {
    while (pos < len && is_sniff_whitespace(data[pos])) pos++;
    if (pos >= len && row->length != 0) return 0;
  }
  for (uint64_t j = 0; j < row->length; j++) {
    if (pos + j >= len) return 0;
    uint8_t b = data[pos + j];
    if ((row->flags & kTagTerminated) && j + 1 == row->length) {
      if (b != 0x20 && b != 0x3E) return 0;
      continue;
    }
    uint8_t m = row->mask ? row->mask[j] : 0xFF;
    if ((b & m) != row->pattern[j]) return 0;
  }
  if (!(row->flags & kTarChecksum)) return 1;
  return tar_checksum_ok(data, len) ? 1 : 0;
}

namespace tarvok {
TypeId scan_group(uint8_t group, const uint8_t* data, uint64_t len) {
  // The table is ordered by group, so each group is one run of rows.
  uint32_t first = group < kSignatureGroups ? kGroupFirstRow[group] : 0;
  uint32_t last = group < kSignatureGroups ? kGroupFirstRow[group + 1] : 0;
  for (uint32_t i = first; i < last; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    if (row.disabled < 0 && tarvok_match_row(&row, data, len)) return row.type;
  }
  return kNoType;
}
}  // namespace tarvok
