// Which binary readers run for which published answer.
#include "catalogue/type_ids.h"
#include "extra/extra.h"
#include "extra/binary/binary.h"
#include "extra/binary/signatures.h"
#include "probes/rdata.h"
#include "text/xml_root.h"

namespace tarvok {
namespace {
namespace t = types;

struct OctetReader {
  BinaryReader read;
  TypeId type;  // the type it answers (netpbm: the first of its three)
};

// Readers of formats that the published rules leave as application/octet-stream and whose
// structure must be walked, tried in this order after the table of signatures; each checks its
// magic first, so a miss costs a few byte comparisons.
constexpr OctetReader kOctetReaders[] = {
    {read_terminfo, t::application_x_terminfo},
    {read_gettext_mo, t::application_x_gettext_translation},
    {read_python_bytecode, t::application_x_bytecode_python},
    {read_chm, t::application_vnd_ms_htmlhelp},
    {read_xcf, t::image_x_xcf},
    {read_gdbm, t::application_x_gdbm},
    {read_java_keystore, t::application_x_java_keystore},
    {read_cpio, t::application_x_cpio},
    {read_mpeg_stream, t::video_mpeg},
    {read_asf, t::video_x_ms_asf},
    {read_arj, t::application_x_arj},
    {read_netpbm, t::image_x_portable_bitmap},
    {read_pcf, t::application_x_font_pcf},
    {read_psf, t::application_x_font_linux_psf},
    {read_pfb, t::application_x_font_type1},
    {read_tex_font, t::application_x_tex_pk},
    {read_openpgp_keys, t::application_pgp_keys},
    {read_der_certificate, t::application_pkix_cert},
    {read_dbf, t::application_x_dbf},
    // No magic number: only the sum of its table lengths tells a font metric file.
    {read_tfm, t::application_x_tex_tfm},
    // No magic number either: every header field in range and agreeing with the rest.
    {read_pcx, t::image_x_pcx},
    {read_tga, t::image_x_tga},
    {read_jbig, t::image_jbig},
};

// A JBIG header with one bit plane at full resolution starts 00 00 01 00 and an uncommented TGA
// of true colour 00 00 02 00: the icon and cursor signatures. When the icon directory fails,
// these readers have their say.
constexpr BinaryReader kIconLookalikes[] = {read_jbig, read_tga};
// A gzip-compressed XML document (Gnumeric): its root element within this many decoded bytes.
constexpr uint64_t kGzipXmlPrefix = 1024;

TypeId gzip_xml_document(const uint8_t* data, uint64_t n, int32_t* confidence) {
  const uint64_t pos = gzip_data_offset(data, n);
  if (pos >= n) return kNoType;
  uint8_t text[kGzipXmlPrefix];
  const uint64_t got = tarvok_inflate(data + pos, n - pos, text, kGzipXmlPrefix);
  uint64_t at = got >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF ? 3 : 0;
  const TypeId type = classify_xml_root_extra(text + at, got - at);
  return type == kNoType ? kNoType : reader_answer(confidence, type, false);
}
}  // namespace

bool extra_binary_in_play(TypeId type) {
  if (type == t::application_octet_stream || type == t::application_x_xz ||
      type == t::application_gzip ||
      type == t::application_x_bzip2 || type == t::font_ttf || type == t::application_x_elf ||
      type == t::image_vnd_microsoft_icon || type == t::image_x_portable_graymap ||
      type == t::image_x_portable_pixmap) {
    return true;
  }
  for (const OctetReader& reader : kOctetReaders) {
    if (reader.type == type) return true;
  }
  return signature_table_in_play(type);
}

uint64_t extra_binary_reach(TypeId type) {
  return type == t::application_x_bzip2 ? kExtraBzip2Reach : kExtraBinaryReach;
}

TypeId extra_binary_type(const uint8_t* data, uint64_t len, TypeId published, int32_t* confidence) {
  const uint64_t n = len < kExtraBinaryReach ? len : kExtraBinaryReach;
  TypeId rdata = kNoType;
  switch (published) {
    case t::application_gzip:
      return gzip_xml_document(data, n, confidence);
    case t::application_x_xz:
      rdata = tarvok_read_xz_rdata(data, n);
      return rdata == kNoType ? kNoType : reader_answer(confidence, rdata, true);
    case t::application_x_bzip2:
      rdata = tarvok_read_bzip2_rdata(data, len < kExtraBzip2Reach ? len : kExtraBzip2Reach);
      return rdata == kNoType ? kNoType : reader_answer(confidence, rdata, true);
    case t::application_x_elf:
      return read_elf_kind(data, n, confidence);
    case t::font_ttf:
      return truetype_directory_holds(data, n) ? kNoType : t::application_octet_stream;
    case t::image_vnd_microsoft_icon:
      if (icon_directory_holds(data, n)) return kNoType;
      for (const BinaryReader read : kIconLookalikes) {
        const TypeId answer = read(data, n, confidence);
        if (answer != kNoType) return answer;
      }
      return t::application_octet_stream;
    case t::application_octet_stream: {
      const TypeId row = match_signature_table(data, n, published, confidence);
      if (row != kNoType) return row;
      for (const OctetReader& reader : kOctetReaders) {
        const TypeId answer = reader.read(data, n, confidence);
        if (answer != kNoType) return answer;
      }
      return kNoType;
    }
    default:
      return match_signature_table(data, n, published, confidence);
  }
}
}  // namespace tarvok
