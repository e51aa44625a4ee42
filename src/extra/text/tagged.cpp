// Markup that begins with "<": HTML fragments and templates, XML without a declaration, DTDs,
// and XHTML documents that do not bind their namespace.
#include <cstring>

#include "extra/text/text.h"

namespace tarvok {
namespace {
constexpr uint64_t kNameMax = 64;         // element names longer than this are not looked at
constexpr uint32_t kPrologItemsMax = 32;  // comments and instructions skipped before the root
constexpr uint32_t kHtmlTagsWanted = 2;   // HTML elements a fragment or template must show

bool is_space(uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f'; }
bool is_name_start(uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b >= 0x80;
}
bool is_name_byte(uint8_t b) {
  return is_name_start(b) || (b >= '0' && b <= '9') || b == '-' || b == '.' || b == ':';
}

// The elements of HTML; a fragment starting with one of them is HTML.
constexpr const char* kHtmlElements[] = {
    "a", "abbr", "address", "area", "article", "aside", "audio", "b", "base", "bdi", "bdo",
    "blockquote", "body", "br", "button", "canvas", "caption", "center", "cite", "code", "col",
    "colgroup", "dd", "del", "details", "dfn", "dialog", "div", "dl", "dt", "em", "embed",
    "fieldset", "figcaption", "figure", "font", "footer", "form", "frameset", "h1", "h2", "h3",
    "h4", "h5", "h6", "head", "header", "hgroup", "hr", "html", "i", "iframe", "img", "input",
    "ins", "kbd", "label", "legend", "li", "link", "main", "mark", "meta", "nav", "noscript",
    "ol", "optgroup", "option", "p", "pre", "q", "s", "samp", "script", "section", "select",
    "small", "span", "strong", "style", "sub", "summary", "sup", "table", "tbody", "td",
    "textarea", "tfoot", "th", "thead", "title", "tr", "tt", "u", "ul", "var", "video"};

bool is_html_element(const uint8_t* name, uint64_t n) {
  if (n == 0 || n > 10) return false;
  char lower[11];
  for (uint64_t i = 0; i < n; i++) {
    uint8_t b = name[i];
    lower[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
  }
  lower[n] = '\0';
  for (const char* e : kHtmlElements) {
    if (std::strcmp(e, lower) == 0) return true;
  }
  return false;
}

uint64_t skip_space(const uint8_t* d, uint64_t len, uint64_t i) {
  while (i < len && is_space(d[i])) i++;
  return i;
}

// The offset just past `lit` found from i on, or len when it is not there.
uint64_t skip_past(const uint8_t* d, uint64_t len, uint64_t i, const char* lit) {
  const uint64_t n = std::strlen(lit);
  for (; i + n <= len; i++) {
    if (std::memcmp(d + i, lit, n) == 0) return i + n;
  }
  return len;
}

// `lit` (of n >= 2 bytes) in the text, found by its second byte: an end tag's "/" is rarer
// than its "<".
bool contains(const uint8_t* d, uint64_t len, const uint8_t* lit, uint64_t n) {
  if (n < 2 || n > len) return false;
  for (uint64_t i = 1; i + n - 1 <= len;) {
    const void* hit = std::memchr(d + i, lit[1], len - (n - 1) + 1 - i);
    if (hit == nullptr) return false;
    i = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - d);
    if (d[i - 1] == lit[0] && std::memcmp(d + i - 1, lit, n) == 0) return true;
    i++;
  }
  return false;
}

bool is_dtd_declaration(const uint8_t* d, uint64_t len) {
  return starts_with(d, len, "<!ENTITY") || starts_with(d, len, "<!ELEMENT") ||
         starts_with(d, len, "<!ATTLIST") || starts_with(d, len, "<!NOTATION");
}

// Start tags of HTML elements in the text, up to kHtmlTagsWanted.
uint32_t count_html_tags(const uint8_t* d, uint64_t len) {
  uint32_t found = 0;
  for (uint64_t i = 0; i + 1 < len && found < kHtmlTagsWanted; i++) {
    const void* lt = std::memchr(d + i, '<', len - 1 - i);
    if (lt == nullptr) break;
    i = static_cast<uint64_t>(static_cast<const uint8_t*>(lt) - d);
    while (i + 2 < len && d[i + 1] == '<') i++;  // of a run of "<", only the last opens a tag
    if (!is_name_start(d[i + 1])) continue;
    uint64_t e = i + 1;
    while (e < len && e - i <= 11 && is_name_byte(d[e])) e++;
    if (e < len && (is_space(d[e]) || d[e] == '>' || d[e] == '/') &&
        is_html_element(d + i + 1, e - i - 1)) {
      found++;
    }
  }
  return found;
}

// What the prolog of a document leads to: the offset of its first element, a DTD, or nothing.
struct Prolog {
  uint64_t root;  // offset of "<" of the first element, or len
  bool dtd;       // markup declarations come first: an external DTD or entity file
  bool doctype;
  bool html_doctype;  // "<!DOCTYPE html" (any case), the declaration of an HTML document
};

Prolog read_prolog(const uint8_t* d, uint64_t len) {
  Prolog out{len, false, false, false};
  uint64_t i = skip_space(d, len, 0);
  for (uint32_t items = 0; items < kPrologItemsMax; items++) {
    if (starts_with(d + i, len - i, "<!--")) {
      i = skip_space(d, len, skip_past(d, len, i + 4, "-->"));
    } else if (starts_with(d + i, len - i, "<?")) {
      i = skip_space(d, len, skip_past(d, len, i + 2, "?>"));
    } else if (starts_with_ci(d + i, len - i, "<!doctype")) {
      out.doctype = true;
      uint64_t name = skip_space(d, len, i + 9);
      out.html_doctype = out.html_doctype || (starts_with_ci(d + name, len - name, "html") &&
                                               name + 4 < len && !is_name_byte(d[name + 4]));
      // The internal subset may hold ">" inside its declarations; it ends with "]".
      uint64_t j = i + 9;
      while (j < len && d[j] != '>' && d[j] != '[') j++;
      if (j < len && d[j] == '[') j = skip_past(d, len, j, "]");
      i = skip_space(d, len, skip_past(d, len, j, ">"));
    } else if (is_dtd_declaration(d + i, len - i) ||
               (i < len && d[i] == '%' && i + 1 < len && is_name_start(d[i + 1]))) {
      out.dtd = !out.doctype;
      return out;
    } else {
      break;
    }
  }
  if (i + 1 < len && d[i] == '<' && is_name_start(d[i + 1])) out.root = i;
  return out;
}

struct Element {
  const uint8_t* name;
  uint64_t n;
  uint64_t end;  // just past the start tag's ">", or len
  bool namespaced;
  bool empty;  // "<name ... />"
};

Element read_start_tag(const uint8_t* d, uint64_t len, uint64_t at) {
  Element e{d + at + 1, 0, len, false, false};
  uint64_t i = at + 1;
  while (i < len && is_name_byte(d[i])) i++;
  e.n = i - at - 1;
  uint8_t quote = 0;
  for (; i < len; i++) {
    uint8_t b = d[i];
    if (quote) {
      if (b == quote) quote = 0;
    } else if (b == '"' || b == '\'') {
      quote = b;
    } else if (b == '>') {
      e.end = i + 1;
      e.empty = i > 0 && d[i - 1] == '/';
      break;
    } else if (b == 'x' && starts_with(d + i, len - i, "xmlns") && i > 0 && is_space(d[i - 1])) {
      e.namespaced = true;
    }
  }
  return e;
}

// "</name>" somewhere after the start tag: the element is closed as XML closes it.
bool has_end_tag(const uint8_t* d, uint64_t len, const Element& e) {
  if (e.n == 0 || e.n > kNameMax) return false;
  uint8_t tag[kNameMax + 3];
  tag[0] = '<';
  tag[1] = '/';
  std::memcpy(tag + 2, e.name, e.n);
  tag[e.n + 2] = '>';
  return contains(d + e.end, len - e.end, tag, e.n + 3);
}

// Only white space after the element's end: the whole document was one empty element.
bool ends_after(const uint8_t* d, uint64_t len, uint64_t at) {
  return skip_space(d, len, at) == len;
}
}  // namespace

TextKind classify_tagged_text(const uint8_t* d, uint64_t len) {
  uint64_t i = skip_space(d, len, 0);
  if (i >= len || d[i] != '<') return kTextNone;
  if (starts_with(d + i, len - i, "<%")) {
    // A server page template (ASP, JSP, ERB): HTML when it shows HTML elements.
    return count_html_tags(d + i, len - i) >= kHtmlTagsWanted ? kTextHtml : kTextNone;
  }
  if (starts_with_ci(d + i, len - i, "<!doctype html") && i + 14 < len &&
      (is_space(d[i + 14]) || d[i + 14] == '>')) {
    return kTextHtml;
  }
  Prolog prolog = read_prolog(d, len);
  if (prolog.dtd) return kTextDtd;
  if (prolog.root >= len) return kTextNone;
  Element root = read_start_tag(d, len, prolog.root);
  // Comments before the HTML doctype (a licence, a generator's note): still an HTML document,
  // whose root the XML reading below would take for any closed element.
  if (prolog.html_doctype && root.n == 4 && starts_with_ci(root.name, 4, "html")) {
    return kTextHtml;
  }
  if (root.end >= len && !ends_after(d, len, root.end)) {
    // An unfinished start tag: only a name can tell.
    return is_html_element(root.name, root.n) && !root.namespaced ? kTextHtml : kTextNone;
  }
  if (!root.namespaced && is_html_element(root.name, root.n) && !prolog.doctype) {
    // A fragment: its first element and one more HTML element (or the same one again).
    return count_html_tags(d + prolog.root, len - prolog.root) >= kHtmlTagsWanted ||
                   has_end_tag(d, len, root)
               ? kTextHtml
               : kTextNone;
  }
  if (root.namespaced || has_end_tag(d, len, root) ||
      (root.empty && ends_after(d, len, root.end))) {
    return kTextXml;
  }
  return kTextNone;
}

TextKind classify_declared_xml(const uint8_t* d, uint64_t len) {
  Prolog prolog = read_prolog(d, len);
  if (prolog.dtd) return kTextDtd;
  if (prolog.root >= len) return kTextNone;
  Element root = read_start_tag(d, len, prolog.root);
  if (root.n == 4 && starts_with_ci(root.name, 4, "html") && !root.namespaced) return kTextXhtml;
  return kTextNone;
}
}  // namespace tarvok
