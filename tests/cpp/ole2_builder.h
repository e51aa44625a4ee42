// A tiny OLE2 compound file builder for tests: a header, the directory sectors chained through
// one FAT sector, and nothing else. Sectors 0..k-1 hold the directory, sector k the FAT.
#ifndef TARVOK_TESTS_OLE2_BUILDER_H
#define TARVOK_TESTS_OLE2_BUILDER_H
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace test {

constexpr uint32_t kOle2EndOfChain = 0xFFFFFFFE;
constexpr uint32_t kOle2FreeSector = 0xFFFFFFFF;
constexpr uint32_t kOle2FatSector = 0xFFFFFFFD;
constexpr uint8_t kOle2Storage = 1;
constexpr uint8_t kOle2Stream = 2;
constexpr uint8_t kOle2Root = 5;

using Clsid = std::array<uint8_t, 16>;

// {000C10xx-0000-0000-C000-000000000046} as stored: the first field little-endian.
inline Clsid installer_clsid(uint8_t first) {
  return {first, 0x10, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00,
          0xC0,  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
}

struct Ole2Entry {
  std::u16string name;
  uint8_t type = kOle2Stream;
  Clsid clsid{};
  int name_length = -1;  // the stored length field; -1 for the usual (units + 1) * 2
};

inline Ole2Entry ole2_root(Clsid clsid = {}) { return {u"Root Entry", kOle2Root, clsid}; }
inline Ole2Entry ole2_stream(std::u16string name) { return {std::move(name), kOle2Stream}; }

inline void put_le16(Bytes& b, uint64_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void put_le32(Bytes& b, uint64_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint64_t ole2_sector_size(unsigned shift) { return uint64_t{1} << shift; }

inline uint64_t ole2_sector_offset(unsigned shift, uint64_t sector) {
  return (sector + 1) * ole2_sector_size(shift);
}

inline uint64_t ole2_entries_per_sector(unsigned shift) { return ole2_sector_size(shift) / 128; }

// The number of directory sectors `entries` fill (at least one).
inline uint64_t ole2_directory_sectors(unsigned shift, uint64_t entries) {
  const uint64_t per = ole2_entries_per_sector(shift);
  return entries == 0 ? 1 : (entries + per - 1) / per;
}

// Points FAT entry `sector` at `next`, in a file built by build_ole2.
inline void ole2_set_fat(Bytes& file, unsigned shift, uint64_t fat_sector, uint64_t sector,
                         uint32_t next) {
  put_le32(file, ole2_sector_offset(shift, fat_sector) + 4 * sector, next);
}

inline void write_ole2_entry(Bytes& file, uint64_t at, const Ole2Entry& e) {
  for (size_t i = 0; i < e.name.size() && i < 32; ++i) put_le16(file, at + 2 * i, e.name[i]);
  const int length = e.name_length >= 0 ? e.name_length : static_cast<int>(e.name.size() + 1) * 2;
  put_le16(file, at + 64, static_cast<uint16_t>(length));
  file[at + 66] = e.type;
  for (size_t i = 0; i < 16; ++i) file[at + 80 + i] = e.clsid[i];
}

// A compound file with `entries` as its directory, in order, chained sector by sector.
inline Bytes build_ole2(const std::vector<Ole2Entry>& entries, unsigned shift = 9) {
  const uint64_t size = ole2_sector_size(shift);
  const uint64_t dir_sectors = ole2_directory_sectors(shift, entries.size());
  const uint64_t fat_sector = dir_sectors;
  Bytes file((dir_sectors + 2) * size, 0);

  static const uint8_t kMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  for (size_t i = 0; i < sizeof kMagic; ++i) file[i] = kMagic[i];
  put_le16(file, 24, 0x003E);              // minor version
  put_le16(file, 26, shift == 9 ? 3 : 4);  // major version
  put_le16(file, 28, 0xFFFE);              // byte order mark
  put_le16(file, 30, static_cast<uint16_t>(shift));
  put_le16(file, 32, 6);                // mini sector shift
  put_le32(file, 44, 1);                // number of FAT sectors
  put_le32(file, 48, 0);                // first directory sector
  put_le32(file, 60, kOle2EndOfChain);  // no mini FAT
  put_le32(file, 68, kOle2EndOfChain);  // no further DIFAT
  put_le32(file, 76, static_cast<uint32_t>(fat_sector));
  for (uint64_t k = 1; k < 109; ++k) put_le32(file, 76 + 4 * k, kOle2FreeSector);

  for (uint64_t s = 0; s < size / 4; ++s) ole2_set_fat(file, shift, fat_sector, s, kOle2FreeSector);
  for (uint64_t s = 0; s < dir_sectors; ++s) {
    const uint32_t next = s + 1 < dir_sectors ? static_cast<uint32_t>(s + 1) : kOle2EndOfChain;
    ole2_set_fat(file, shift, fat_sector, s, next);
  }
  ole2_set_fat(file, shift, fat_sector, fat_sector, kOle2FatSector);

  for (size_t i = 0; i < entries.size(); ++i) {
    write_ole2_entry(file, ole2_sector_size(shift) + 128 * i, entries[i]);
  }
  return file;
}

}  // namespace test
#endif
