// ISO base media files: name the member of the family by the brands of the leading "ftyp" box,
// or recognise an old QuickTime file by its first atom.
#include <cstring>

#include "catalogue/type_ids.h"
#include "bytes.h"
#include "probes/reach.h"
#include "tarvok.h"

namespace types = tarvok::types;
using tarvok::kNoType;

namespace {
constexpr uint64_t kMinLength = 12;  // box size, box type and major brand
constexpr uint64_t kBoxTypeOffset = 4;
constexpr uint64_t kMajorBrandOffset = 8;
constexpr uint64_t kCompatibleBrandsOffset = 16;
constexpr uint32_t kMinBoxSize = 12;  // also rules out 0 (to end of file) and 1 (64-bit size)
constexpr size_t kBrandSize = 4;

struct Brand {
  char bytes[kBrandSize + 1];
  size_t compared;  // 3 where the fourth byte may be anything
  TypeId type;
};

// Brands that name one format; a hit anywhere in the box beats the structure and generic brands.
constexpr Brand kSpecificBrands[] = {
    {"qt  ", 4, types::video_quicktime},     {"M4A?", 3, types::audio_mp4},
    {"M4B?", 3, types::audio_mp4},           {"M4P?", 3, types::audio_mp4},
    {"F4A ", 4, types::audio_mp4},           {"F4B ", 4, types::audio_mp4},
    {"M4V?", 3, types::video_x_m4v},         {"3g2?", 3, types::video_3gpp2},
    {"3gp?", 3, types::video_3gpp},          {"3ge?", 3, types::video_3gpp},
    {"3gg?", 3, types::video_3gpp},          {"3gs?", 3, types::video_3gpp},
    {"heic", 4, types::image_heic},          {"heix", 4, types::image_heic},
    {"heim", 4, types::image_heic},          {"heis", 4, types::image_heic},
    {"hevc", 4, types::image_heic_sequence}, {"hevx", 4, types::image_heic_sequence},
    {"hevm", 4, types::image_heic_sequence}, {"hevs", 4, types::image_heic_sequence},
    {"avif", 4, types::image_avif},          {"avis", 4, types::image_avif},
    {"crx ", 4, types::image_x_canon_cr3},
};

constexpr Brand kStructureBrands[] = {
    {"mif1", 4, types::image_heif},
    {"msf1", 4, types::image_heif_sequence},
};

constexpr Brand kGenericMp4Brands[] = {
    {"iso?", 3, types::video_mp4}, {"mp41", 4, types::video_mp4}, {"mp42", 4, types::video_mp4},
    {"mp71", 4, types::video_mp4}, {"avc1", 4, types::video_mp4}, {"dash", 4, types::video_mp4},
    {"f4v ", 4, types::video_mp4}, {"F4V ", 4, types::video_mp4}, {"F4P ", 4, types::video_mp4},
    {"MSNV", 4, types::video_mp4}, {"NDAS", 4, types::video_mp4},
};

// Atoms an old QuickTime file may start with in place of "ftyp".
constexpr char kQuickTimeAtoms[][kBrandSize + 1] = {"moov", "mdat", "wide", "free", "skip", "pnot"};

template <size_t N>
TypeId look_up(const Brand (&table)[N], const uint8_t* brand) {
  for (const Brand& b : table) {
    if (std::memcmp(brand, b.bytes, b.compared) == 0) return b.type;
  }
  return kNoType;
}
}  // namespace

extern "C" TypeId tarvok_read_bmff(const uint8_t* data, uint64_t len) {
  if (len < kMinLength) return kNoType;
  const uint8_t* box_type = data + kBoxTypeOffset;
  if (std::memcmp(box_type, "ftyp", kBrandSize) != 0) {
    for (const char* atom : kQuickTimeAtoms) {
      if (std::memcmp(box_type, atom, kBrandSize) == 0) return types::video_quicktime;
    }
    return kNoType;
  }
  const uint32_t box_size = tarvok::load_be32(data);
  if (box_size < kMinBoxSize) return kNoType;

  const uint8_t* major = data + kMajorBrandOffset;
  TypeId found = look_up(kSpecificBrands, major);
  if (found != kNoType) return found;
  found = look_up(kStructureBrands, major);
  if (found != kNoType) return found;

  // Compatible brands run to the end of the box, or of the input where that comes first.
  const uint64_t limit = box_size < len ? box_size : len;
  for (uint64_t p = kCompatibleBrandsOffset; p + kBrandSize <= limit; p += kBrandSize) {
    found = look_up(kSpecificBrands, data + p);
    if (found != kNoType) return found;
  }
  if (look_up(kGenericMp4Brands, major) != kNoType) return types::video_mp4;
  for (uint64_t p = kCompatibleBrandsOffset; p + kBrandSize <= limit; p += kBrandSize) {
    found = look_up(kStructureBrands, data + p);
    if (found != kNoType) return found;
    found = look_up(kGenericMp4Brands, data + p);
    if (found != kNoType) return found;
  }
  return kNoType;
}

bool tarvok::bmff_needs_more(const uint8_t* data, uint64_t have) {
  if (have < kMinLength) return true;
  return std::memcmp(data + kBoxTypeOffset, "ftyp", kBrandSize) == 0 &&
         have < tarvok::load_be32(data);
}
