#include "text/xml_root.h"

#include <string>

#include "test_support.h"

namespace {
// Used by the limit tests; the rows of the table spell the address out, so a change here does not
// reach them.
const char* const kSvgNs = "http://www.w3.org/2000/svg";
const char* const kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";

// The text goes in as pointer and length, so rows may end in the middle of a tag or be empty.
// Comparing names instead of ids makes a failed row print both types in words.
std::string classify(const std::string& text, bool declared) {
  TypeId id = tarvok::classify_xml_root(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                        declared);
  return test::type_name(id);
}

// Only the start tag is built, since the classifier needs no closing tag. The namespace is bound
// to the "office" prefix that the root also carries, and the mimetype attribute is what tells the
// flat kinds apart.
std::string flat_odf(const std::string& mimetype) {
  return std::string("<office:document xmlns:office=\"") + kOfficeNs +
         "\" office:version=\"1.3\" office:mimetype=\"" + mimetype + "\">";
}

struct RootCase {
  const char* what;
  std::string text;
  // Passed on as the classifier's last argument. It lets some roots through on weaker evidence: an
  // svg, rss or X3D root without a namespace is named only when this is true, and so is RDF with
  // the RSS 1.0 namespace. A wrong namespace still gives no type.
  bool declared;
  const char* expect;
};

const RootCase kCases[] = {
    {"svg after declaration, doctype with subset, comment",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [ <!ENTITY a \"<b>\"> <!-- > --> ]>\n"
     "<!-- drawn by hand -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\"/>",
     false, "image/svg+xml"},
    {"svg without namespace, declared", "<svg width='1'>", true, "image/svg+xml"},
    {"svg without namespace", "<svg width='1'>", false, "<none>"},
    {"svg in another namespace", "<svg xmlns='http://example.org/svg'>", true, "<none>"},
    {"svg namespace with a trailing slash", "<svg xmlns='http://www.w3.org/2000/svg/'>", true,
     "<none>"},
    {"prefixed svg bound by its prefix", "<svg:svg xmlns:svg='http://www.w3.org/2000/svg'>", false,
     "image/svg+xml"},
    {"prefixed svg with only a default namespace", "<svg:svg xmlns='http://www.w3.org/2000/svg'>",
     false, "<none>"},
    {"upper-case SVG", "<SVG xmlns='http://www.w3.org/2000/svg'>", true, "<none>"},
    {"last namespace attribute wins", "<svg xmlns='urn:x' xmlns=\"http://www.w3.org/2000/svg\">",
     false, "image/svg+xml"},
    {"valueless attribute before the namespace",
     "<svg hidden xmlns = 'http://www.w3.org/2000/svg'>", false, "image/svg+xml"},
    {"quoted > inside a value", "<svg a='>' xmlns='http://www.w3.org/2000/svg'>", false,
     "image/svg+xml"},
    {"stray quote ends the attributes", "<svg 'x' xmlns='http://www.w3.org/2000/svg'>", false,
     "<none>"},
    {"unclosed value ends the attributes", "<svg xmlns='http://www.w3.org/2000/svg", true,
     "image/svg+xml"},
    {"rss declared", "<rss version='2.0'>", true, "application/rss+xml"},
    {"rss undeclared", "<rss version='2.0'>", false, "<none>"},
    {"rdf with the RSS 1.0 namespace",
     "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
     "xmlns='http://purl.org/rss/1.0/'>",
     true, "application/rss+xml"},
    {"rdf without RSS", "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>", true,
     "<none>"},
    {"rdf with RSS 1.0, undeclared", "<rdf:RDF xmlns='http://purl.org/rss/1.0/'>", false, "<none>"},
    {"rss 1.0 namespace beyond 2048 bytes",
     "<!--" + std::string(3000, 'x') + "--><rdf:RDF xmlns='http://purl.org/rss/1.0/'>", true,
     "<none>"},
    {"kml 2.2", "<kml xmlns=\"http://www.opengis.net/kml/2.2\">", false,
     "application/vnd.google-earth.kml+xml"},
    {"kml 2.1", "<kml xmlns=\"http://earth.google.com/kml/2.1\">", false,
     "application/vnd.google-earth.kml+xml"},
    {"kml without namespace", "<kml>", true, "<none>"},
    {"gpx 1.1", "<gpx version='1.1' xmlns='http://www.topografix.com/GPX/1/1'>", false,
     "application/gpx+xml"},
    {"gpx 1.0", "<gpx version='1.0' xmlns='http://www.topografix.com/GPX/1/0'>", false,
     "application/gpx+xml"},
    {"x3d namespace", "<X3D xmlns='http://www.web3d.org/specifications/x3d-namespace'>", false,
     "model/x3d+xml"},
    {"x3d without namespace, declared", "<X3D profile='Immersive'>", true, "model/x3d+xml"},
    {"x3d without namespace", "<X3D profile='Immersive'>", false, "<none>"},
    {"atom", "<feed xmlns='http://www.w3.org/2005/Atom'>", false, "application/atom+xml"},
    {"feed elsewhere", "<feed xmlns='http://www.w3.org/2005/atom'>", true, "<none>"},
    {"xhtml", "<html xmlns='http://www.w3.org/1999/xhtml' lang='en'>", false,
     "application/xhtml+xml"},
    {"html without namespace", "<html lang='en'>", true, "<none>"},
    {"docbook book", "<book xmlns='http://docbook.org/ns/docbook' version='5.0'>", false,
     "application/docbook+xml"},
    {"docbook article", "<article xmlns=\"http://docbook.org/ns/docbook\">", false,
     "application/docbook+xml"},
    {"docbook chapter", "<db:chapter xmlns:db=\"http://docbook.org/ns/docbook\">", false,
     "application/docbook+xml"},
    {"xliff 1.2", "<xliff version='1.2' xmlns='urn:oasis:names:tc:xliff:document:1.2'>", false,
     "application/xliff+xml"},
    {"xliff 2.0", "<xliff xmlns='urn:oasis:names:tc:xliff:document:2.0' version='2.0'>", false,
     "application/xliff+xml"},
    {"collada", "<COLLADA xmlns='http://www.collada.org/2005/11/COLLADASchema'>", false,
     "model/vnd.collada+xml"},
    {"flat text", flat_odf("application/vnd.oasis.opendocument.text"), false,
     "application/vnd.oasis.opendocument.text-flat-xml"},
    {"flat spreadsheet", flat_odf("application/vnd.oasis.opendocument.spreadsheet"), false,
     "application/vnd.oasis.opendocument.spreadsheet-flat-xml"},
    {"flat presentation", flat_odf("application/vnd.oasis.opendocument.presentation"), false,
     "application/vnd.oasis.opendocument.presentation-flat-xml"},
    {"flat graphics", flat_odf("application/vnd.oasis.opendocument.graphics"), false,
     "application/vnd.oasis.opendocument.graphics-flat-xml"},
    {"flat other", flat_odf("application/vnd.oasis.opendocument.text-template"), true, "<none>"},
    {"flat without mimetype", std::string("<office:document xmlns:office='") + kOfficeNs + "'>",
     true, "<none>"},
    {"empty", "", true, "<none>"},
    {"whitespace only", " \n\t", true, "<none>"},
    {"not markup", "hello <svg>", true, "<none>"},
    {"lone <", " <", true, "<none>"},
    {"root name runs to the end", "<svg", true, "<none>"},
    {"empty root name", "< svg>", true, "<none>"},
    {"unclosed processing instruction", "<?xml version='1.0'<svg>", true, "<none>"},
    {"processing instruction <?>", "<?><svg>", true, "image/svg+xml"},
    {"comment <!-->", "<!--><svg>", true, "image/svg+xml"},
    {"unclosed comment", "<!-- <svg>", true, "<none>"},
    {"unclosed doctype", "<!DOCTYPE svg [ <svg>", true, "<none>"},
    {"doctype ending on the last byte", "<!DOCTYPE svg>", true, "<none>"},
};

TEST(XmlRoot, ClassifiesRootAndNamespace) {
  for (const RootCase& c : kCases) {
    EXPECT_EQ(classify(c.text, c.declared), c.expect) << c.what;
  }
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

TEST(XmlRoot, PrologAndAttributeLimits) {
  const std::string svg = std::string("<svg xmlns='") + kSvgNs + "'>";
  // With 63 constructs the limit is not reached yet, so the newline after the last comment is
  // still skipped.
  EXPECT_EQ(classify(repeat("<!-- c -->\n", 63) + svg, false), "image/svg+xml");
  EXPECT_EQ(classify(repeat("<!-- c -->", 64) + svg, false), "image/svg+xml");
  // After the 64th construct the root must follow at once.
  EXPECT_EQ(classify(repeat("<!-- c -->", 64) + "\n" + svg, false), "<none>");
  // The 65th comment stands where the root has to be.
  EXPECT_EQ(classify(repeat("<!-- c -->", 65) + svg, false), "<none>");
  // The text ends exactly when the limit is reached, so there is no byte left to read a root from.
  EXPECT_EQ(classify(repeat("<?pi?>", 64), false), "<none>");
  // 255 valueless attributes leave room for the namespace; 256 do not.
  EXPECT_EQ(classify("<svg" + repeat(" a", 255) + " xmlns='" + kSvgNs + "'>", false),
            "image/svg+xml");
  EXPECT_EQ(classify("<svg" + repeat(" a", 256) + " xmlns='" + kSvgNs + "'>", false), "<none>");
}

TEST(XmlRoot, MegabyteProlog) {
  const std::string svg = std::string("<svg xmlns='") + kSvgNs + "'>";
  const size_t mb = 1 << 20;
  // Almost every position in the run of dashes looks like the start of "-->", and only the last
  // one is.
  EXPECT_EQ(classify("<!--" + std::string(mb, '-') + "-->" + svg, false), "image/svg+xml");
  // The repeated piece is 16 bytes long, so mb / 16 = 65536 copies make one megabyte. Each opens a
  // bracket and holds a quoted ">" that must not end the doctype; the same number of "]" closes
  // them before the real ">".
  EXPECT_EQ(classify("<!DOCTYPE svg " + repeat("[<!ENTITY e '>'>", mb / 16) +
                         std::string(mb / 16, ']') + ">" + svg,
                     false),
            "image/svg+xml");
  EXPECT_EQ(classify("<?pi " + std::string(mb, '?') + ">" + svg, false), "image/svg+xml");
  // Each "<!---->" is 7 bytes, giving 149796 comments, far above the 64 allowed, so the root
  // behind them is not reached.
  EXPECT_EQ(classify(repeat("<!---->", int(mb / 7)) + svg, false), "<none>");
  EXPECT_EQ(classify("<!--" + std::string(mb, 'x'), false), "<none>");
}
}  // namespace
