// Steps over the XML prolog and reads the root element's start tag: its name, the namespace
// bound to its prefix and the OpenDocument media type attribute. Not a parser: nothing past the
// start tag is read and nothing is checked beyond what the classification needs.
#include "text/xml_root.h"

#include <cstring>

#include "catalogue/type_ids.h"
#include "text/ascii.h"

namespace tarvok {
namespace {
namespace t = types;

constexpr int kMaxPrologConstructs = 64;
constexpr int kMaxAttributeSteps = 256;
constexpr uint64_t kRssSearchLimit = 2048;

struct Span {
  const uint8_t* data;
  uint64_t len;
  bool present;
};

struct RootElement {
  Span prefix;
  Span local;
  Span ns;
  Span odf_mimetype;
};

bool is_xml_name_byte(uint8_t b) {
  return !is_ascii_whitespace(b) && b != '"' && b != '\'' && b != '/' && b != '<' && b != '=' &&
         b != '>';
}

bool equals(const Span& s, const char* literal) {
  uint64_t n = std::strlen(literal);
  return s.present && s.len == n && std::memcmp(s.data, literal, n) == 0;
}

bool begins_with(const Span& s, const char* literal) {
  uint64_t n = std::strlen(literal);
  return s.present && s.len >= n && std::memcmp(s.data, literal, n) == 0;
}

// Index of the first occurrence of `needle` at or after `from`, or len.
uint64_t find(const uint8_t* data, uint64_t len, uint64_t from, const char* needle) {
  uint64_t n = std::strlen(needle);
  if (len < n) return len;
  for (uint64_t i = from; i + n <= len; i++) {
    if (std::memcmp(data + i, needle, n) == 0) return i;
  }
  return len;
}

uint64_t skip_whitespace(const uint8_t* data, uint64_t len, uint64_t p) {
  while (p < len && is_ascii_whitespace(data[p])) p++;
  return p;
}

// A document type (or other "<!") declaration: brackets of an internal subset may hold ">".
// Returns the position past its ">", or len when it does not end before the last byte.
uint64_t skip_declaration(const uint8_t* data, uint64_t len, uint64_t open) {
  int64_t depth = 0;
  for (uint64_t p = open; p < len; p++) {
    if (data[p] == '[') {
      depth++;
    } else if (data[p] == ']') {
      depth--;
    } else if (data[p] == '>' && depth <= 0) {
      return p + 1 < len ? p + 1 : len;
    }
  }
  return len;
}

// Moves over the prolog; the position of the root element's "<" candidate, or len on failure.
uint64_t skip_prolog(const uint8_t* data, uint64_t len) {
  uint64_t p = 0;
  for (int construct = 0; construct < kMaxPrologConstructs; construct++) {
    p = skip_whitespace(data, len, p);
    if (p >= len || data[p] != '<') return len;
    if (p + 1 == len) return p;  // the root step fails on it
    if (data[p + 1] == '?') {
      uint64_t end = find(data, len, p + 1, "?>");
      if (end >= len) return len;
      p = end + 2;
    } else if (len - p >= 4 && std::memcmp(data + p, "<!--", 4) == 0) {
      uint64_t end = find(data, len, p + 2, "-->");
      if (end >= len) return len;
      p = end + 3;
    } else if (data[p + 1] == '!') {
      p = skip_declaration(data, len, p);
      if (p >= len) return len;
    } else {
      return p;
    }
  }
  // After the last construct allowed, the root must follow at once.
  return p;
}

// Reads the start tag at p ("<" already checked); false when there is no usable name.
bool read_root(const uint8_t* data, uint64_t len, uint64_t p, RootElement* root) {
  uint64_t name_start = p + 1;
  uint64_t q = name_start;
  while (q < len && is_xml_name_byte(data[q])) q++;
  if (q == name_start || q >= len) return false;
  const uint8_t* name = data + name_start;
  uint64_t name_len = q - name_start;
  const void* colon = std::memchr(name, ':', name_len);
  if (colon == nullptr) {
    root->prefix = {name, 0, true};
    root->local = {name, name_len, true};
  } else {
    uint64_t c = static_cast<const uint8_t*>(colon) - name;
    root->prefix = {name, c, true};
    root->local = {name + c + 1, name_len - c - 1, true};
  }

  for (int step = 0; step < kMaxAttributeSteps; step++) {
    q = skip_whitespace(data, len, q);
    if (q >= len || data[q] == '>' || data[q] == '/') break;
    uint64_t attr_start = q;
    while (q < len && is_xml_name_byte(data[q])) q++;
    if (q == attr_start) break;
    Span attr = {data + attr_start, q - attr_start, true};
    q = skip_whitespace(data, len, q);
    if (q >= len || data[q] != '=') continue;  // an attribute without a value
    q = skip_whitespace(data, len, q + 1);
    if (q >= len || (data[q] != '"' && data[q] != '\'')) break;
    const void* close = std::memchr(data + q + 1, data[q], len - q - 1);
    if (close == nullptr) break;
    uint64_t value_start = q + 1;
    uint64_t value_end = static_cast<const uint8_t*>(close) - data;
    Span value = {data + value_start, value_end - value_start, true};
    if (root->prefix.len == 0
            ? equals(attr, "xmlns")
            : (attr.len == 6 + root->prefix.len && begins_with(attr, "xmlns:") &&
               std::memcmp(attr.data + 6, root->prefix.data, root->prefix.len) == 0)) {
      root->ns = value;
    }
    if (equals(attr, "office:mimetype")) root->odf_mimetype = value;
    q = value_end + 1;
  }
  return true;
}

// Published namespace names of the vocabularies recognised by their root.
constexpr const char* kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr const char* kRss1Namespace = "http://purl.org/rss/1.0/";
constexpr const char* kKml22NamespaceStem = "http://www.opengis.net/kml/";
constexpr const char* kKml21NamespaceStem = "http://earth.google.com/kml/";
constexpr const char* kGpxNamespaceStem = "http://www.topografix.com/GPX/";
constexpr const char* kX3dNamespaceStem = "http://www.web3d.org/";
constexpr const char* kAtomNamespace = "http://www.w3.org/2005/Atom";
constexpr const char* kXhtmlNamespace = "http://www.w3.org/1999/xhtml";
constexpr const char* kDocBookNamespace = "http://docbook.org/ns/docbook";
constexpr const char* kXliffNamespaceStem = "urn:oasis:names:tc:xliff:document:";
constexpr const char* kColladaNamespaceStem = "http://www.collada.org/";
constexpr const char* kOdfOfficeNamespace = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";

struct FlatOdf {
  const char* mimetype;
  TypeId type;
};
constexpr FlatOdf kFlatOdf[] = {
    {"application/vnd.oasis.opendocument.text",
     t::application_vnd_oasis_opendocument_text_flat_xml},
    {"application/vnd.oasis.opendocument.spreadsheet",
     t::application_vnd_oasis_opendocument_spreadsheet_flat_xml},
    {"application/vnd.oasis.opendocument.presentation",
     t::application_vnd_oasis_opendocument_presentation_flat_xml},
    {"application/vnd.oasis.opendocument.graphics",
     t::application_vnd_oasis_opendocument_graphics_flat_xml},
};

TypeId classify(const RootElement& root, const uint8_t* data, uint64_t len, bool declared) {
  const Span& name = root.local;
  const Span& ns = root.ns;
  if (equals(name, "svg")) {
    return (ns.present ? equals(ns, kSvgNamespace) : declared) ? t::image_svg_plus_xml : kNoType;
  }
  if (equals(name, "rss")) return declared ? t::application_rss_plus_xml : kNoType;
  if (equals(name, "RDF")) {
    uint64_t window = len < kRssSearchLimit ? len : kRssSearchLimit;
    bool rss = declared && find(data, window, 0, kRss1Namespace) < window;
    return rss ? t::application_rss_plus_xml : kNoType;
  }
  if (equals(name, "kml")) {
    bool kml = begins_with(ns, kKml22NamespaceStem) || begins_with(ns, kKml21NamespaceStem);
    return kml ? t::application_vnd_google_earth_kml_plus_xml : kNoType;
  }
  if (equals(name, "gpx"))
    return begins_with(ns, kGpxNamespaceStem) ? t::application_gpx_plus_xml : kNoType;
  if (equals(name, "X3D")) {
    return begins_with(ns, kX3dNamespaceStem) || declared ? t::model_x3d_plus_xml : kNoType;
  }
  if (equals(name, "feed"))
    return equals(ns, kAtomNamespace) ? t::application_atom_plus_xml : kNoType;
  if (equals(name, "html"))
    return equals(ns, kXhtmlNamespace) ? t::application_xhtml_plus_xml : kNoType;
  if (equals(name, "book") || equals(name, "article") || equals(name, "chapter")) {
    return equals(ns, kDocBookNamespace) ? t::application_docbook_plus_xml : kNoType;
  }
  if (equals(name, "xliff")) {
    return begins_with(ns, kXliffNamespaceStem) ? t::application_xliff_plus_xml : kNoType;
  }
  if (equals(name, "COLLADA")) {
    return begins_with(ns, kColladaNamespaceStem) ? t::model_vnd_collada_plus_xml : kNoType;
  }
  if (equals(name, "document") && equals(ns, kOdfOfficeNamespace)) {
    for (const FlatOdf& odf : kFlatOdf) {
      if (equals(root.odf_mimetype, odf.mimetype)) return odf.type;
    }
  }
  return kNoType;
}

// Roots of desktop applications' XML documents, which the extra rules name: the local name and
// the start of the namespace bound to it (null: the root alone decides, as these applications
// write no namespace).
struct ExtraRoot {
  const char* local;
  const char* namespace_stem;
  TypeId type;
};
constexpr ExtraRoot kExtraRoots[] = {
    {"abiword", "http://www.abisource.com/awml.dtd", t::application_x_abiword},
    {"Workbook", "http://www.gnumeric.org/v", t::application_x_gnumeric},
    {"Workbook", "http://www.gnome.org/gnumeric/v", t::application_x_gnumeric},  // before 1.2
    {"diagram", "http://www.lysator.liu.se/~alla/dia/", t::application_x_dia_diagram},
    {"glade-interface", nullptr, t::application_x_glade},
    {"gnc-v2", nullptr, t::application_x_gnucash},
    {"xbel", nullptr, t::application_x_xbel},
    {"SCRIBUSUTF8NEW", nullptr, t::application_vnd_scribus},
};

bool read_document_root(const uint8_t* data, uint64_t len, RootElement* root) {
  uint64_t p = skip_prolog(data, len);
  if (p >= len || data[p] != '<') return false;
  std::memset(root, 0, sizeof *root);
  return read_root(data, len, p, root);
}
}  // namespace

TypeId classify_xml_root_extra(const uint8_t* data, uint64_t len) {
  RootElement root;
  if (!read_document_root(data, len, &root)) return kNoType;
  for (const ExtraRoot& row : kExtraRoots) {
    if (!equals(root.local, row.local)) continue;
    if (row.namespace_stem == nullptr ? root.prefix.len == 0
                                      : begins_with(root.ns, row.namespace_stem)) {
      return row.type;
    }
  }
  return kNoType;
}

TypeId classify_xml_root(const uint8_t* data, uint64_t len, bool declared) {
  RootElement root;
  if (!read_document_root(data, len, &root)) return kNoType;
  return classify(root, data, len, declared);
}
}  // namespace tarvok
