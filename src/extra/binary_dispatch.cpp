// Which binary readers run for which published answer.
#include "catalogue/type_ids.h"
#include "extra/extra.h"
#include "extra/extra_binary.h"

namespace tarvok {
namespace {
namespace t = types;

// Readers of formats that the published rules leave as application/octet-stream, in the order
// they are tried; each checks its magic first, so a miss costs a few byte comparisons.
constexpr BinaryReader kOctetReaders[] = {
    nullptr,
};
}  // namespace

bool extra_binary_in_play(TypeId type) {
  return type == t::application_octet_stream || type == t::font_ttf ||
         type == t::image_vnd_microsoft_icon || type >= kExtraFirst;
}

TypeId extra_binary_type(const uint8_t* data, uint64_t len, TypeId published,
                         int32_t* confidence) {
  const uint64_t n = len < kExtraBinaryReach ? len : kExtraBinaryReach;
  switch (published) {
    case t::font_ttf:
      return truetype_directory_holds(data, n) ? kNoType : t::application_octet_stream;
    case t::image_vnd_microsoft_icon:
      return icon_directory_holds(data, n) ? kNoType : t::application_octet_stream;
    case t::application_octet_stream:
      for (BinaryReader reader : kOctetReaders) {
        if (reader == nullptr) continue;
        TypeId answer = reader(data, n, confidence);
        if (answer != kNoType) return answer;
      }
      return kNoType;
    default:
      return kNoType;
  }
}
}  // namespace tarvok
