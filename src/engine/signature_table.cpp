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

namespace {
constexpr uint8_t kGroupCount = 7;

// A row's first byte, tested before the whole row: most rows fail on it. Rows that may skip
// whitespace first, or whose only byte is a tag terminator, are always matched in full.
struct FirstByte {
  uint32_t offset;
  uint8_t value;  // already ANDed with the mask
  uint8_t mask;
  bool usable;
};

// The rows of each group in table order, so that a scan visits only its own group's rows, each
// with its first byte. Built once from the constant table on first use.
struct GroupIndex {
  uint8_t count[kGroupCount];
  uint8_t rows[kGroupCount][kSignatureCount];
  FirstByte first[kSignatureCount];
};
static_assert(kSignatureCount <= 256, "row numbers are stored in a byte");

GroupIndex build_group_index() {
  GroupIndex index = {};
  for (int32_t i = 0; i < kSignatureCount; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    if (row.group < kGroupCount) {
      index.rows[row.group][index.count[row.group]++] = static_cast<uint8_t>(i);
    }
    FirstByte& f = index.first[i];
    f.offset = row.offset;
    f.value = row.length ? row.pattern[0] : 0;
    f.mask = row.length ? (row.mask ? row.mask[0] : 0xFF) : 0;
    f.usable = row.length >= 2 || (row.length == 1 && !(row.flags & kTagTerminated));
    if (row.flags & kSkipWhitespace) f.usable = false;
  }
  return index;
}

// False when the row cannot match because its first byte is missing or differs.
bool first_byte_may_match(const FirstByte& f, const uint8_t* data, uint64_t len) {
  if (!f.usable) return true;
  return f.offset < len && (data[f.offset] & f.mask) == f.value;
}

const GroupIndex& group_index() {
  static const GroupIndex index = build_group_index();
  return index;
}
}  // namespace

namespace tarvok {
TypeId scan_group(uint8_t group, const uint8_t* data, uint64_t len) {
  if (group < kGroupCount) {
    const GroupIndex& index = group_index();
    for (uint8_t k = 0; k < index.count[group]; k++) {
      const uint8_t i = index.rows[group][k];
      if (!first_byte_may_match(index.first[i], data, len)) continue;
      const SignatureRow& row = tarvok_sigs[i];
      if (row.disabled < 0 && tarvok_match_row(&row, data, len)) return row.type;
    }
    return kNoType;
  }
  for (int32_t i = 0; i < tarvok_n_sigs; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    if (row.group == group && row.disabled < 0 && tarvok_match_row(&row, data, len)) {
      return row.type;
    }
  }
  return kNoType;
}
}  // namespace tarvok
