// ELF files by kind: an object, an executable, a shared library or a core dump. The header's
// type tells the first, second and last; a position-independent executable has the type of a
// shared library, so the program headers are walked for the interpreter it asks for.
#include "bytes.h"
#include "catalogue/type_ids.h"
#include "extra/binary/binary.h"

namespace tarvok {
namespace {
namespace t = types;

constexpr uint64_t kElfClassOffset = 4;
constexpr uint64_t kElfDataOffset = 5;
constexpr uint64_t kElfVersionOffset = 6;
constexpr uint64_t kElfTypeOffset = 16;
constexpr uint8_t kElfClass32 = 1;
constexpr uint8_t kElfClass64 = 2;
constexpr uint8_t kElfLittle = 1;
constexpr uint8_t kElfBig = 2;
constexpr uint16_t kElfRelocatable = 1;
constexpr uint16_t kElfExecutable = 2;
constexpr uint16_t kElfShared = 3;
constexpr uint16_t kElfCore = 4;
// Where the program header table's offset, entry size and count are, for 32 and 64 bits.
constexpr uint64_t kElf32PhOff = 28;
constexpr uint64_t kElf32PhEntSize = 42;
constexpr uint64_t kElf32PhNum = 44;
constexpr uint64_t kElf64PhOff = 32;
constexpr uint64_t kElf64PhEntSize = 54;
constexpr uint64_t kElf64PhNum = 56;
constexpr uint64_t kElf64HeaderSize = 64;
constexpr uint16_t kElf32PhEntryMin = 32;
constexpr uint16_t kElf64PhEntryMin = 56;
constexpr uint16_t kElfMaxProgramHeaders = 256;
constexpr uint32_t kPtInterp = 3;

struct ElfReader {
  const uint8_t* data;
  bool big;
  uint16_t u16(uint64_t at) const { return big ? load_be16(data + at) : load_le16(data + at); }
  uint32_t u32(uint64_t at) const { return big ? load_be32(data + at) : load_le32(data + at); }
  uint64_t u64(uint64_t at) const {
    return big ? (uint64_t{load_be32(data + at)} << 32) | load_be32(data + at + 4)
               : load_le64(data + at);
  }
};
}  // namespace

TypeId read_elf_kind(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kElf64HeaderSize || data[0] != 0x7F || data[1] != 'E' || data[2] != 'L' ||
      data[3] != 'F') {
    return kNoType;
  }
  const uint8_t elf_class = data[kElfClassOffset];
  const uint8_t order = data[kElfDataOffset];
  if ((elf_class != kElfClass32 && elf_class != kElfClass64) ||
      (order != kElfLittle && order != kElfBig) || data[kElfVersionOffset] != 1) {
    return kNoType;
  }
  const ElfReader elf{data, order == kElfBig};
  switch (elf.u16(kElfTypeOffset)) {
    case kElfRelocatable:
      return reader_answer(confidence, t::application_x_object, true);
    case kElfExecutable:
      return reader_answer(confidence, t::application_x_executable, true);
    case kElfCore:
      return reader_answer(confidence, t::application_x_core, true);
    case kElfShared:
      break;
    default:
      return kNoType;
  }
  const bool wide = elf_class == kElfClass64;
  const uint64_t table = wide ? elf.u64(kElf64PhOff) : elf.u32(kElf32PhOff);
  const uint16_t entry = elf.u16(wide ? kElf64PhEntSize : kElf32PhEntSize);
  const uint16_t count = elf.u16(wide ? kElf64PhNum : kElf32PhNum);
  if (entry < (wide ? kElf64PhEntryMin : kElf32PhEntryMin) || count > kElfMaxProgramHeaders) {
    return kNoType;
  }
  // The whole table must be in hand: a library and an executable differ only by its entries.
  if (table > n || uint64_t{entry} * count > n - table) return kNoType;
  for (uint16_t i = 0; i < count; i++) {
    if (elf.u32(table + uint64_t{i} * entry) == kPtInterp) {
      return reader_answer(confidence, t::application_x_executable, true);
    }
  }
  return reader_answer(confidence, t::application_x_sharedlib, true);
}
}  // namespace tarvok
