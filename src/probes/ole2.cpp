// OLE2 compound files: name the Office, Outlook or installer format by the entries of the
// directory and the class of the root storage, and notice an "EncryptionInfo" entry.
//
// Everything is pulled through a ReadAtCallback in small reads (the header, whole directory
// sectors, single FAT entries), so a directory deep inside a large file costs a few seeks, not a
// read of the file.
#include <cstring>

#include "catalogue/type_ids.h"
#include "bytes.h"
#include "probes/memory_source.h"
#include "tarvok.h"

namespace types = tarvok::types;

namespace tarvok {
namespace {
constexpr uint64_t kOle2HeaderSize = 512;
constexpr uint64_t kSectorShiftOffset = 30;
constexpr uint64_t kFirstDirectorySectorOffset = 48;
constexpr uint64_t kDifatOffset = 76;
constexpr uint32_t kHeaderDifatEntries = 109;  // the FAT sectors the header itself lists
constexpr uint16_t kSmallSectorShift = 9;      // 512-byte sectors
constexpr uint16_t kLargeSectorShift = 12;     // 4096-byte sectors
constexpr uint64_t kMaxSectorSize = 4096;
constexpr uint32_t kLastRegularSector = 0xFFFFFFF9;  // above: end of chain, free and the like
constexpr uint64_t kFatEntrySize = 4;
constexpr int kMaxDirectorySectors = 64;

constexpr uint64_t kEntrySize = 128;
constexpr uint64_t kEntryNameLengthOffset = 64;
constexpr uint64_t kEntryTypeOffset = 66;
constexpr uint64_t kEntryClassOffset = 80;
constexpr size_t kClassSize = 16;
constexpr size_t kMaxNameChars = 32;

constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRootStorage = 5;

// Installer transform, package and patch share every byte of their class but the first.
constexpr uint8_t kInstallerClassTail[kClassSize - 1] = {
    0x10, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint8_t kInstallerClassFirst[] = {0x82, 0x84, 0x86};

constexpr char kMessagePropertyPrefix[] = "__substg1.0_";

struct Ole2Scan {
  int32_t word_document;
  int32_t workbook;
  int32_t powerpoint_document;
  int32_t message_properties;
  int32_t encryption_info;
  uint8_t root_class[kClassSize];
  int32_t root_seen;
};

bool is_installer_class(const uint8_t* cls) {
  if (std::memcmp(cls + 1, kInstallerClassTail, sizeof kInstallerClassTail) != 0) return false;
  for (uint8_t first : kInstallerClassFirst) {
    if (cls[0] == first) return true;
  }
  return false;
}

// The entry's UTF-16LE name as at most 32 ASCII characters (which also keeps us inside the
// 64-byte name area); anything outside ASCII becomes '?' so that no non-ASCII name can pass for
// one of the names we look for.
void entry_name(const uint8_t* entry, char out[kMaxNameChars + 1]) {
  uint64_t units = load_le16(entry + kEntryNameLengthOffset) / 2;
  if (units > kMaxNameChars) units = kMaxNameChars;
  size_t n = 0;
  for (; n < units; ++n) {
    const uint16_t unit = load_le16(entry + 2 * n);
    if (unit == 0) break;
    out[n] = unit >= 0x80 ? '?' : static_cast<char>(unit);
  }
  out[n] = '\0';
}

void examine_entry(const uint8_t* entry, uint64_t index, Ole2Scan* scan) {
  const uint8_t type = entry[kEntryTypeOffset];
  if (index == 0 && type == kTypeRootStorage) {
    std::memcpy(scan->root_class, entry + kEntryClassOffset, kClassSize);
    scan->root_seen = 1;
    return;
  }
  if (type != kTypeStorage && type != kTypeStream) return;
  char name[kMaxNameChars + 1];
  entry_name(entry, name);
  if (std::strcmp(name, "WordDocument") == 0) scan->word_document = 1;
  if (std::strcmp(name, "Workbook") == 0 || std::strcmp(name, "Book") == 0) scan->workbook = 1;
  if (std::strcmp(name, "PowerPoint Document") == 0) scan->powerpoint_document = 1;
  if (std::strcmp(name, "__properties_version1.0") == 0 ||
      std::strncmp(name, kMessagePropertyPrefix, sizeof kMessagePropertyPrefix - 1) == 0) {
    scan->message_properties = 1;
  }
  if (std::strcmp(name, "EncryptionInfo") == 0) scan->encryption_info = 1;
}

uint64_t sector_offset(uint32_t sector, uint64_t sector_size) {
  return (static_cast<uint64_t>(sector) + 1) * sector_size;
}

// Reads the directory chain from `first`; gathers what its entries say into `scan`.
void walk_directory(ReadAtCallback read_at, void* user, const uint8_t* header, uint32_t first,
                    uint64_t sector_size, Ole2Scan* scan) {
  const uint64_t entries_per_sector = sector_size / kEntrySize;
  const uint64_t fat_entries_per_sector = sector_size / kFatEntrySize;
  uint8_t sector_scratch[kMaxSectorSize];
  uint8_t fat_scratch[kFatEntrySize];
  uint64_t index = 0;
  int sectors_read = 0;
  uint32_t sector = first;
  while (sector <= kLastRegularSector) {
    const uint64_t base = sector_offset(sector, sector_size);
    const uint8_t* bytes = read_at(user, base, sector_size, sector_scratch);
    ++sectors_read;
    if (!bytes) {
      // The source ends inside this sector: take the whole entries it still holds, then stop.
      for (uint64_t i = 0; i < entries_per_sector; ++i) {
        const uint8_t* entry = read_at(user, base + kEntrySize * i, kEntrySize, sector_scratch);
        if (!entry) break;
        examine_entry(entry, index++, scan);
      }
      return;
    }
    for (uint64_t i = 0; i < entries_per_sector; ++i) {
      examine_entry(bytes + kEntrySize * i, index++, scan);
    }

    const uint64_t fat_index = sector / fat_entries_per_sector;
    if (fat_index >= kHeaderDifatEntries) return;
    const uint32_t fat_sector = load_le32(header + kDifatOffset + kFatEntrySize * fat_index);
    if (fat_sector > kLastRegularSector) return;
    const uint64_t entry_offset =
        sector_offset(fat_sector, sector_size) + kFatEntrySize * (sector % fat_entries_per_sector);
    const uint8_t* fat_entry = read_at(user, entry_offset, kFatEntrySize, fat_scratch);
    if (!fat_entry) return;
    const uint32_t next = load_le32(fat_entry);
    if (next == sector || sectors_read >= kMaxDirectorySectors) return;
    sector = next;
  }
}
}  // namespace
}  // namespace tarvok

extern "C" TypeId tarvok_read_ole2_at(ReadAtCallback read_at, void* user, int32_t* encrypted_out) {
  using namespace tarvok;
  *encrypted_out = -1;
  uint8_t header_scratch[kOle2HeaderSize];
  // The header stays in use for the FAT lookups, so it keeps a scratch buffer of its own.
  const uint8_t* header = read_at(user, 0, kOle2HeaderSize, header_scratch);
  if (!header) return kNoType;
  const uint16_t shift = load_le16(header + kSectorShiftOffset);
  if (shift != kSmallSectorShift && shift != kLargeSectorShift) return kNoType;
  const uint64_t sector_size = uint64_t{1} << shift;

  Ole2Scan scan;
  std::memset(&scan, 0, sizeof scan);
  walk_directory(read_at, user, header, load_le32(header + kFirstDirectorySectorOffset),
                 sector_size, &scan);

  if (scan.encryption_info) *encrypted_out = 1;
  if (scan.root_seen && is_installer_class(scan.root_class))
    return types::application_x_ms_installer;
  if (scan.message_properties) return types::application_vnd_ms_outlook;
  if (scan.word_document) return types::application_msword;
  if (scan.workbook) return types::application_vnd_ms_excel;
  if (scan.powerpoint_document) return types::application_vnd_ms_powerpoint;
  return kNoType;
}

extern "C" TypeId tarvok_read_ole2(const uint8_t* data, uint64_t len, int32_t* encrypted_out) {
  tarvok::MemorySource source = {data, len};
  return tarvok_read_ole2_at(tarvok::memory_read_at, &source, encrypted_out);
}
