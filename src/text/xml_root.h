// Names an XML vocabulary by the root element of a document and the namespace bound to it.
#ifndef TARVOK_TEXT_XML_ROOT_H
#define TARVOK_TEXT_XML_ROOT_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// `declared`: the text is known to be XML (declaration or sniffed type), which lets some
// vocabularies count without their namespace. -1 when nothing is recognised.
TypeId classify_xml_root(const uint8_t* data, uint64_t len, bool declared);
// The extra rules' roots: documents of desktop applications (AbiWord, Gnumeric, Dia ...) known
// by their root element. -1 when none matches.
TypeId classify_xml_root_extra(const uint8_t* data, uint64_t len);
}  // namespace tarvok
#endif
