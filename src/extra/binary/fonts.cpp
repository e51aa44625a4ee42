// Readers of bitmap and outline fonts the published rules leave as application/octet-stream: X11
// PCF, Linux console PSF, Type 1 in its binary segments, TeX font metrics and packed or generic
// TeX fonts.
#include "bytes.h"
#include "catalogue/type_ids.h"
#include "extra/binary/binary.h"
#include "extra/extra_bytes.h"

namespace tarvok {
namespace {
namespace t = types;
using extra_bytes::same;

// --- PCF: "\1fcp", a table count, then a table of contents of 16-byte entries (type, format,
// size, offset), the types single bits in rising order and the first table right after it.
constexpr uint64_t kPcfHeaderSize = 8;
constexpr uint64_t kPcfEntrySize = 16;
constexpr uint32_t kPcfTablesMax = 32;
constexpr uint32_t kPcfLastTableType = 0x100;  // PCF_BDF_ACCELERATORS

// --- PSF version 2: a 32-byte little-endian header (version 1 is a row of the signature table).
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint64_t kPsf2HeaderSize = 32;
constexpr uint32_t kPsf2KnownFlags = 0x01;  // PSF2_HAS_UNICODE_TABLE
constexpr uint32_t kPsfSideMax = 256;       // glyph width or height in pixels

// --- Type 1 in PFB segments (or in one piece, the clear text first): 0x80, the segment type (1: ASCII), a 32-bit length, then the font's
// clear text, which opens with its "%!" comment.
constexpr uint64_t kPfbSegmentHeaderSize = 6;
constexpr uint64_t kPfbClearTextMin = 16;

// --- TFM: twelve 16-bit big-endian lengths whose sum is the file's length in words.
constexpr uint64_t kTfmLengthsSize = 24;
constexpr uint32_t kTfmLastCode = 255;
constexpr uint32_t kTfmHeaderWordsMin = 2;  // the checksum and the design size

// --- PK and GF: the preamble command, the format's identification byte, a comment.
constexpr uint8_t kTexPreamble = 247;
constexpr uint8_t kPkId = 89;
constexpr uint8_t kGfId = 131;
constexpr uint64_t kPkPreambleFixed = 16;  // design size, checksum, pixels per point (h, v)
// What may follow the GF preamble: a character's start (boc, boc1), specials or no_op.
constexpr uint8_t kGfBoc = 67;
constexpr uint8_t kGfBoc1 = 68;
constexpr uint8_t kGfFirstSpecial = 239;
constexpr uint8_t kGfNoOp = 244;
// And the PK preamble: a character's flag byte (below 240), specials, the postamble or no_op.
constexpr uint8_t kPkLastCommand = 246;

bool single_bit(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }
}  // namespace

TypeId read_pcf(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kPcfHeaderSize || !same(data, n, 0, "\x01" "fcp", 4)) return kNoType;
  const uint32_t count = load_le32(data + 4);
  if (count == 0 || count > kPcfTablesMax) return kNoType;
  const uint64_t toc_end = kPcfHeaderSize + uint64_t{count} * kPcfEntrySize;
  uint32_t last_type = 0;
  for (uint32_t i = 0; i < count; i++) {
    const uint64_t at = kPcfHeaderSize + uint64_t{i} * kPcfEntrySize;
    if (at + kPcfEntrySize > n) return reader_answer(confidence, t::application_x_font_pcf, false);
    const uint32_t type = load_le32(data + at);
    if (!single_bit(type) || type > kPcfLastTableType || type <= last_type) return kNoType;
    if (load_le32(data + at + 12) < toc_end) return kNoType;  // a table inside the contents
    if (i == 0 && load_le32(data + at + 12) != toc_end) return kNoType;
    last_type = type;
  }
  return reader_answer(confidence, t::application_x_font_pcf, true);
}

TypeId read_psf(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kPsf2HeaderSize || !same(data, n, 0, reinterpret_cast<const char*>(kPsf2Magic), 4)) {
    return kNoType;
  }
  const uint32_t version = load_le32(data + 4);
  const uint32_t header_size = load_le32(data + 8);
  const uint32_t flags = load_le32(data + 12);
  const uint32_t glyphs = load_le32(data + 16);
  const uint32_t glyph_size = load_le32(data + 20);
  const uint32_t height = load_le32(data + 24);
  const uint32_t width = load_le32(data + 28);
  if (version != 0 || header_size < kPsf2HeaderSize || (flags & ~kPsf2KnownFlags) != 0 ||
      glyphs == 0 || width == 0 || height == 0 || width > kPsfSideMax || height > kPsfSideMax) {
    return kNoType;
  }
  // Each glyph is its rows of whole bytes.
  if (glyph_size != height * ((width + 7) / 8)) return kNoType;
  return reader_answer(confidence, t::application_x_font_linux_psf, true);
}

TypeId read_pfb(const uint8_t* data, uint64_t n, int32_t* confidence) {
  // Without segments (".t1"): the clear text, then the encrypted part as raw bytes.
  if (n >= kPfbClearTextMin && (same(data, n, 0, "%!PS-AdobeFont-1.", 17) ||
                                same(data, n, 0, "%!FontType1", 11))) {
    return reader_answer(confidence, t::application_x_font_type1, false);
  }
  if (n < kPfbSegmentHeaderSize + kPfbClearTextMin || data[0] != 0x80 || data[1] != 0x01) {
    return kNoType;
  }
  if (load_le32(data + 2) < kPfbClearTextMin) return kNoType;
  const bool font = same(data, n, kPfbSegmentHeaderSize, "%!PS-AdobeFont", 14) ||
                    same(data, n, kPfbSegmentHeaderSize, "%!FontType1", 11);
  return font ? reader_answer(confidence, t::application_x_font_type1, true) : kNoType;
}

TypeId read_tfm(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kTfmLengthsSize) return kNoType;
  uint32_t v[12];
  for (int i = 0; i < 12; i++) v[i] = load_be16(data + 2 * i);
  const uint32_t lf = v[0], lh = v[1], bc = v[2], ec = v[3];
  if (lh < kTfmHeaderWordsMin || ec > kTfmLastCode || bc > ec + 1) return kNoType;
  // The width, height, depth and italic tables each hold at least their zero entry.
  if (v[4] == 0 || v[5] == 0 || v[6] == 0 || v[7] == 0) return kNoType;
  uint32_t words = 6 + lh + (ec + 1 - bc);
  for (int i = 4; i < 12; i++) words += v[i];
  if (words != lf) return kNoType;
  return reader_answer(confidence, t::application_x_tex_tfm, true);
}

TypeId read_tex_font(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < 3 || data[0] != kTexPreamble || (data[1] != kPkId && data[1] != kGfId)) {
    return kNoType;
  }
  const bool pk = data[1] == kPkId;
  const TypeId type = pk ? t::application_x_tex_pk : t::application_x_tex_gf;
  const uint64_t after = 3 + uint64_t{data[2]} + (pk ? kPkPreambleFixed : 0);
  if (pk && 3 + uint64_t{data[2]} + 4 <= n && load_be32(data + 3 + data[2]) == 0) {
    return kNoType;  // a design size of zero
  }
  if (after >= n) return reader_answer(confidence, type, false);
  const uint8_t next = data[after];
  const bool fits = pk ? next <= kPkLastCommand
                       : (next == kGfBoc || next == kGfBoc1 ||
                          (next >= kGfFirstSpecial && next <= kGfNoOp));
  return fits ? reader_answer(confidence, type, true) : kNoType;
}

}  // namespace tarvok
