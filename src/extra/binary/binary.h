// The binary side of the extra rules: bounded readers of formats the published rules leave as
// application/octet-stream, and the structure guards of two signatures.
#ifndef TARVOK_EXTRA_EXTRA_BINARY_H
#define TARVOK_EXTRA_EXTRA_BINARY_H
#include <cstdint>

#include "extra/extra.h"
#include "tarvok.h"

namespace tarvok {
// A reader's answer: "definite" when a header and a table (or checksum, or next record) agreed.
inline TypeId reader_answer(int32_t* confidence, TypeId type, bool definite) {
  *confidence = definite ? kConfidenceDefinite : kConfidenceProbable;
  return type;
}

// The binary readers look at no byte beyond this one.
constexpr uint64_t kExtraBinaryReach = 4096;

// bzip2 decodes a whole block before it gives a byte, so R data compressed with it is read as
// far as the extra rules look at all.
constexpr uint64_t kExtraBzip2Reach = kExtraReach;

// How far the binary side reads for a result of type t (when extra_binary_in_play(t)).
uint64_t extra_binary_reach(TypeId t);

// Whether the binary side may refine (or guard) a result of type t: a stream must then wait for
// kExtraBinaryReach bytes or the end before it reports t.
bool extra_binary_in_play(TypeId t);

// A reader: the type it recognises in data[0..n), or kNoType; *confidence is definite only when
// a header and a table of the format agree.
typedef TypeId (*BinaryReader)(const uint8_t* data, uint64_t n, int32_t* confidence);

// Data files and keys (data.cpp).
TypeId read_terminfo(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_gettext_mo(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_python_bytecode(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_gdbm(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_dbf(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_java_keystore(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_openpgp_keys(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_der_certificate(const uint8_t* data, uint64_t n, int32_t* confidence);
// Archives and packages (archives.cpp).
TypeId read_cpio(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_arj(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_chm(const uint8_t* data, uint64_t n, int32_t* confidence);
// Images and media (media.cpp).
TypeId read_mpeg_stream(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_asf(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_netpbm(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_xcf(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_tga(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_pcx(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_jbig(const uint8_t* data, uint64_t n, int32_t* confidence);
// Executables (executables.cpp).
TypeId read_elf_kind(const uint8_t* data, uint64_t n, int32_t* confidence);
// Fonts (fonts.cpp).
TypeId read_pcf(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_psf(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_pfb(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_tfm(const uint8_t* data, uint64_t n, int32_t* confidence);
TypeId read_tex_font(const uint8_t* data, uint64_t n, int32_t* confidence);

// Font and icon structure checks: true when the table directory (the icon directory) holds up.
bool truetype_directory_holds(const uint8_t* data, uint64_t n);
bool icon_directory_holds(const uint8_t* data, uint64_t n);
}  // namespace tarvok
#endif
