// Readers of binary data files and key stores: terminfo, gettext catalogues, Python bytecode,
// gdbm databases, dBase tables, Java key stores, OpenPGP key packets and DER certificates.
#include <initializer_list>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "extra/binary/binary.h"
#include "extra/extra_bytes.h"

namespace tarvok {
namespace {
namespace t = types;
using extra_bytes::same;

// --- terminfo: a header of six counts, the names, the flags, the numbers, the string offsets.
constexpr uint16_t kTerminfoMagic = 0x011A;      // numbers of 2 bytes
constexpr uint16_t kTerminfoMagicWide = 0x021E;  // numbers of 4 bytes
constexpr uint64_t kTerminfoHeaderSize = 12;
constexpr uint16_t kTerminfoNamesMax = 4096;
constexpr uint16_t kTerminfoBoolsMax = 256;
constexpr uint16_t kTerminfoNumbersMax = 256;
constexpr uint16_t kTerminfoStringsMax = 2048;
constexpr uint16_t kTerminfoStringTableMax = 32768;
constexpr uint16_t kTerminfoAbsent = 0xFFFF;     // a capability that is not there
constexpr uint16_t kTerminfoCancelled = 0xFFFE;  // a capability cancelled by a use= entry

bool printable(uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// --- gettext: magic, revision, string count, the two tables' offsets, the hash table.
constexpr uint32_t kMoMagic = 0x950412DE;
constexpr uint32_t kMoMagicSwapped = 0xDE120495;
constexpr uint64_t kMoHeaderSize = 28;
constexpr uint32_t kMoMaxStrings = 1u << 24;
constexpr uint64_t kMoEntrySize = 8;  // length and offset of one string

uint32_t swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// --- Python bytecode: a 2-byte version magic, "\r\n", then fields up to the marshalled code.
constexpr uint16_t kPy3First = 3000;
constexpr uint16_t kPy3Last = 3999;
constexpr uint16_t kPy3FlagsFrom = 3390;  // 3.7: a 16-byte header with a flags word
constexpr uint16_t kPy3SizeFrom = 3230;   // 3.3: a 12-byte header with the source size
constexpr uint16_t kPy2Magics[] = {20121, 50428, 50823, 60202, 60717, 62011, 62021, 62041, 62051,
                                   62061, 62071, 62081, 62091, 62092, 62101, 62111, 62121, 62131,
                                   62151, 62161, 62171, 62181, 62191, 62201, 62211};
constexpr uint8_t kMarshalCode = 0x63;  // 'c'
constexpr uint8_t kMarshalFlagRef = 0x80;
constexpr uint32_t kPyFlagsMax = 3;

// --- gdbm: the file header, written in the byte order of the machine that made it.
constexpr uint32_t kGdbmMagics[] = {0x13579ACE, 0x13579ACD, 0x13579ACF, 0x13579AD0, 0x13579AD1};
constexpr uint32_t kGdbmBlockMin = 512;
constexpr uint32_t kGdbmBlockMax = 1u << 24;
constexpr uint32_t kGdbmDirBitsMax = 31;
constexpr uint64_t kGdbmHeaderMin = 40;

// --- dBase: version, date, record count, header and record sizes, then 32-byte field records.
constexpr uint8_t kDbfVersions[] = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43,
                                    0x63, 0x83, 0x8B, 0x8E, 0xCB, 0xF5, 0xFB};
constexpr uint64_t kDbfHeaderSize = 32;
constexpr uint64_t kDbfFieldSize = 32;
constexpr uint64_t kDbfFieldType = 11;
constexpr uint64_t kDbfFieldLength = 16;
constexpr uint8_t kDbfTerminator = 0x0D;
constexpr uint64_t kDbfVisualFoxproBacklink = 263;
constexpr uint64_t kDbfMaxFields = 2046;

bool dbf_field_type(uint8_t b) {
  for (const char* p = "CNLDMFBGPYTIV@O+0WQ"; *p != '\0'; p++) {
    if (b == static_cast<uint8_t>(*p)) return true;
  }
  return false;
}

// --- Java key stores: magic, version, entry count, then the first entry's tag.
constexpr uint32_t kJksMagic = 0xFEEDFEED;
constexpr uint32_t kJceksMagic = 0xCECECECE;
constexpr uint64_t kKeystoreHeaderSize = 12;
constexpr uint32_t kKeystoreMaxEntries = 1u << 20;

// --- OpenPGP: the packet header of a key, its version and algorithm, then the next packet.
constexpr uint8_t kPgpTagSecretKey = 5;
constexpr uint8_t kPgpTagPublicKey = 6;
constexpr uint8_t kPgpKeyVersionMin = 2;
constexpr uint8_t kPgpKeyVersionMax = 6;
constexpr uint64_t kPgpKeyBodyMin = 6;
constexpr uint64_t kPgpKeyBodyMax = 65536;

struct PgpPacket {
  uint8_t tag;
  uint64_t header;  // bytes of the packet header
  uint64_t body;    // bytes of the body
};

bool pgp_packet(const uint8_t* data, uint64_t n, uint64_t at, PgpPacket* p) {
  if (at + 2 > n) return false;
  const uint8_t b = data[at];
  if ((b & 0x80) == 0) return false;
  if (b & 0x40) {  // new format
    p->tag = b & 0x3F;
    const uint8_t l0 = data[at + 1];
    if (l0 < 192) {
      p->header = 2;
      p->body = l0;
    } else if (l0 < 224) {
      if (at + 3 > n) return false;
      p->header = 3;
      p->body = ((l0 - 192u) << 8) + data[at + 2] + 192u;
    } else if (l0 == 255) {
      if (at + 6 > n) return false;
      p->header = 6;
      p->body = load_be32(data + at + 2);
    } else {
      return false;  // partial lengths do not start a key
    }
    return true;
  }
  p->tag = (b >> 2) & 0x0F;
  switch (b & 0x03) {
    case 0:
      p->header = 2;
      p->body = data[at + 1];
      return true;
    case 1:
      if (at + 3 > n) return false;
      p->header = 3;
      p->body = load_be16(data + at + 1);
      return true;
    case 2:
      if (at + 5 > n) return false;
      p->header = 5;
      p->body = load_be32(data + at + 1);
      return true;
    default:
      return false;
  }
}

bool pgp_public_key_algorithm(uint8_t a) {
  return a == 1 || a == 2 || a == 3 || a == 16 || a == 17 || a == 18 || a == 19 || a == 20 ||
         a == 22 || a == 25 || a == 27 || a == 28;
}

bool pgp_follows_key(uint8_t tag) {
  // signature, trust, user id, public subkey, user attribute, secret subkey
  return tag == 2 || tag == 12 || tag == 13 || tag == 14 || tag == 17 || tag == 7;
}

}  // namespace

TypeId read_terminfo(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kTerminfoHeaderSize) return kNoType;
  const uint16_t magic = load_le16(data);
  if (magic != kTerminfoMagic && magic != kTerminfoMagicWide) return kNoType;
  const uint16_t names = load_le16(data + 2);
  const uint16_t bools = load_le16(data + 4);
  const uint16_t numbers = load_le16(data + 6);
  const uint16_t strings = load_le16(data + 8);
  const uint16_t table = load_le16(data + 10);
  if (names == 0 || names > kTerminfoNamesMax || bools > kTerminfoBoolsMax ||
      numbers > kTerminfoNumbersMax || strings > kTerminfoStringsMax ||
      table > kTerminfoStringTableMax) {
    return kNoType;
  }
  // The names: printable, ended by the one NUL at the end of their section.
  const uint64_t names_end = kTerminfoHeaderSize + names;
  for (uint64_t i = kTerminfoHeaderSize; i < names_end - 1 && i < n; i++) {
    if (!printable(data[i])) return kNoType;
  }
  if (names_end > n) return reader_answer(confidence, t::application_x_terminfo, false);
  if (data[names_end - 1] != 0x00) return kNoType;
  // The string offsets: each inside the string table, or absent, or cancelled.
  uint64_t offsets = names_end + bools;
  if (offsets % 2 != 0) offsets++;
  offsets += static_cast<uint64_t>(numbers) * (magic == kTerminfoMagicWide ? 4 : 2);
  if (offsets + 2 * static_cast<uint64_t>(strings) > n) {
    return reader_answer(confidence, t::application_x_terminfo, false);
  }
  for (uint64_t i = 0; i < strings; i++) {
    const uint16_t at = load_le16(data + offsets + 2 * i);
    if (at != kTerminfoAbsent && at != kTerminfoCancelled && at >= table) return kNoType;
  }
  return reader_answer(confidence, t::application_x_terminfo, true);
}

TypeId read_gettext_mo(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kMoHeaderSize) return kNoType;
  const uint32_t raw = load_le32(data);
  if (raw != kMoMagic && raw != kMoMagicSwapped) return kNoType;
  const bool swapped = raw == kMoMagicSwapped;
  auto u32 = [&](uint64_t at) {
    return swapped ? swap32(load_le32(data + at)) : load_le32(data + at);
  };
  const uint32_t revision = u32(4);
  const uint32_t count = u32(8);
  const uint64_t originals = u32(12);
  const uint64_t translations = u32(16);
  if ((revision >> 16) > 1 || count > kMoMaxStrings) return kNoType;
  if (originals < kMoHeaderSize || translations < kMoHeaderSize) return kNoType;
  const uint64_t table = kMoEntrySize * count;
  // The two tables lie side by side, one right after the other.
  const bool adjacent = translations == originals + table || originals == translations + table;
  if (!adjacent) return reader_answer(confidence, t::application_x_gettext_translation, false);
  if (count > 0 && originals + kMoEntrySize <= n) {
    const uint64_t first = u32(originals + 4);
    if (first < kMoHeaderSize) return kNoType;
  }
  return reader_answer(confidence, t::application_x_gettext_translation, true);
}

TypeId read_python_bytecode(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < 4 || data[2] != 0x0D || data[3] != 0x0A) return kNoType;
  const uint16_t magic = load_le16(data);
  uint64_t code_at = 8;
  if (magic >= kPy3First && magic <= kPy3Last) {
    if (magic >= kPy3FlagsFrom) {
      code_at = 16;
      if (n < 8 || load_le32(data + 4) > kPyFlagsMax) return kNoType;
    } else if (magic >= kPy3SizeFrom) {
      code_at = 12;
    }
  } else {
    bool known = false;
    for (uint16_t m : kPy2Magics) known = known || m == magic;
    if (!known) return kNoType;
  }
  if (code_at >= n) return kNoType;
  if ((data[code_at] & static_cast<uint8_t>(~kMarshalFlagRef)) != kMarshalCode) return kNoType;
  return reader_answer(confidence, t::application_x_bytecode_python, true);
}

TypeId read_gdbm(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kGdbmHeaderMin) return kNoType;
  const uint32_t raw = load_le32(data);
  bool swapped = false;
  bool known = false;
  for (uint32_t m : kGdbmMagics) {
    if (raw == m) known = true;
    if (raw == swap32(m)) known = swapped = true;
  }
  if (!known) return kNoType;
  auto u32 = [&](uint64_t at) {
    return swapped ? swap32(load_le32(data + at)) : load_le32(data + at);
  };
  const uint32_t block = u32(4);
  if (block < kGdbmBlockMin || block > kGdbmBlockMax || (block & (block - 1)) != 0) {
    return kNoType;
  }
  // The directory holds 2^dir_bits file offsets of 4 or 8 bytes.
  for (uint64_t width : {uint64_t{8}, uint64_t{4}}) {
    const uint32_t dir_size = u32(8 + width);
    const uint32_t dir_bits = u32(12 + width);
    if (dir_bits <= kGdbmDirBitsMax && dir_size == (uint64_t{1} << dir_bits) * width) {
      return reader_answer(confidence, t::application_x_gdbm, true);
    }
  }
  return reader_answer(confidence, t::application_x_gdbm, false);
}

TypeId read_dbf(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kDbfHeaderSize + 1) return kNoType;
  bool version = false;
  for (uint8_t v : kDbfVersions) version = version || data[0] == v;
  const uint8_t month = data[2];
  const uint8_t day = data[3];
  if (!version || month < 1 || month > 12 || day < 1 || day > 31) return kNoType;
  const uint64_t records = load_le32(data + 4);
  const uint64_t header = load_le16(data + 8);
  const uint64_t record = load_le16(data + 10);
  if (header < kDbfHeaderSize + 1 || record < 1) return kNoType;
  // Field records up to the terminator; their lengths and the deletion flag make a record.
  uint64_t sum = 1;
  uint64_t at = kDbfHeaderSize;
  uint64_t fields = 0;
  for (;; fields++) {
    if (at >= n || at >= header || fields > kDbfMaxFields) return kNoType;
    if (data[at] == kDbfTerminator) break;
    if (at + kDbfFieldSize > n) return kNoType;
    if (!dbf_field_type(data[at + kDbfFieldType]) || data[at] < 0x20) return kNoType;
    sum += data[at + kDbfFieldLength];
    at += kDbfFieldSize;
  }
  const uint64_t end = at + 1;
  const bool header_agrees = header == end || header == end + kDbfVisualFoxproBacklink;
  if (!header_agrees || sum != record) return kNoType;
  if (fields == 0) {
    // A table without fields has little to check: its size must be that of its records, with
    // or without the end-of-file mark, and all of it in hand.
    const uint64_t size = header + records * record;
    if (size != n && size + 1 != n) return kNoType;
  }
  return reader_answer(confidence, t::application_x_dbf, true);
}

TypeId read_java_keystore(const uint8_t* data, uint64_t n, int32_t* confidence) {
  if (n < kKeystoreHeaderSize) return kNoType;
  const uint32_t magic = load_be32(data);
  if (magic != kJksMagic && magic != kJceksMagic) return kNoType;
  const uint32_t version = load_be32(data + 4);
  const uint32_t count = load_be32(data + 8);
  if (version < 1 || version > 2 || count > kKeystoreMaxEntries) return kNoType;
  if (count == 0 || n < kKeystoreHeaderSize + 4) {
    return reader_answer(confidence, t::application_x_java_keystore, false);
  }
  const uint32_t tag = load_be32(data + kKeystoreHeaderSize);
  const uint32_t last_tag = magic == kJceksMagic ? 3 : 2;
  if (tag < 1 || tag > last_tag) return kNoType;
  return reader_answer(confidence, t::application_x_java_keystore, true);
}

TypeId read_openpgp_keys(const uint8_t* data, uint64_t n, int32_t* confidence) {
  PgpPacket key;
  if (!pgp_packet(data, n, 0, &key)) return kNoType;
  if (key.tag != kPgpTagPublicKey && key.tag != kPgpTagSecretKey) return kNoType;
  if (key.body < kPgpKeyBodyMin || key.body > kPgpKeyBodyMax || key.header + 6 > n) {
    return kNoType;
  }
  const uint8_t version = data[key.header];
  if (version < kPgpKeyVersionMin || version > kPgpKeyVersionMax) return kNoType;
  // Version 2 and 3 keys carry a validity period before the algorithm.
  const uint64_t algorithm_at = key.header + (version <= 3 ? 7 : 5);
  if (algorithm_at >= n || !pgp_public_key_algorithm(data[algorithm_at])) return kNoType;
  PgpPacket next;
  const uint64_t next_at = key.header + key.body;
  if (next_at >= n || !pgp_packet(data, n, next_at, &next)) {
    return reader_answer(confidence, t::application_pgp_keys, false);
  }
  if (!pgp_follows_key(next.tag)) return kNoType;
  return reader_answer(confidence, t::application_pgp_keys, true);
}

namespace {
// --- DER X.509 certificate: SEQUENCE { SEQUENCE tbsCertificate { [0] version, INTEGER serial,
// SEQUENCE signature algorithm ... } ... }, every length in DER's definite form.
constexpr uint8_t kDerSequence = 0x30;
constexpr uint8_t kDerInteger = 0x02;
constexpr uint8_t kDerVersionTag = 0xA0;  // [0] EXPLICIT
constexpr uint8_t kDerLongLengthMax = 4;  // length octets after 0x8N
constexpr uint64_t kDerSerialMax = 20 + 1;  // 20 octets, and a leading zero

// A DER header at *at: its tag and content length; *at moves to the content.
bool der_header(const uint8_t* data, uint64_t n, uint64_t* at, uint8_t tag, uint64_t* len) {
  uint64_t p = *at;
  if (p + 2 > n || data[p] != tag) return false;
  const uint8_t first = data[p + 1];
  p += 2;
  if (first < 0x80) {
    *len = first;
  } else {
    const uint8_t count = first & 0x7F;
    if (count == 0 || count > kDerLongLengthMax || p + count > n || data[p] == 0) return false;
    uint64_t v = 0;
    for (uint8_t i = 0; i < count; i++) v = (v << 8) | data[p + i];
    if (v < 0x80) return false;  // DER uses the short form for these
    p += count;
    *len = v;
  }
  *at = p;
  return true;
}
}  // namespace

TypeId read_der_certificate(const uint8_t* data, uint64_t n, int32_t* confidence) {
  uint64_t at = 0;
  uint64_t outer = 0;
  uint64_t tbs = 0;
  if (!der_header(data, n, &at, kDerSequence, &outer)) return kNoType;
  const uint64_t outer_end = at + outer;
  if (!der_header(data, n, &at, kDerSequence, &tbs) || at + tbs > outer_end) return kNoType;
  uint64_t len = 0;
  if (at < n && data[at] == kDerVersionTag) {
    // v2 and v3: [0] { INTEGER 1 or 2 }
    if (!der_header(data, n, &at, kDerVersionTag, &len) || len != 3 ||
        !der_header(data, n, &at, kDerInteger, &len) || len != 1 || at >= n || data[at] > 2) {
      return kNoType;
    }
    at += 1;
  }
  if (!der_header(data, n, &at, kDerInteger, &len) || len == 0 || len > kDerSerialMax) {
    return kNoType;
  }
  at += len;
  // The signature algorithm: a SEQUENCE that opens with its object identifier.
  if (!der_header(data, n, &at, kDerSequence, &len) || at >= n || data[at] != 0x06) {
    return kNoType;
  }
  return reader_answer(confidence, t::application_pkix_cert, true);
}

}  // namespace tarvok
