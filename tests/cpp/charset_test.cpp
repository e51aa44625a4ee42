/*
 * Checks charset detection by feeding short byte strings to tarvok_charset and comparing what it
 * leaves in a SniffResult. Each test goes through detect, which clears a result, sets the
 * confidence to start from and turns the reader into the XML and HTML flags. The expected values
 * show the order of the steps: a byte order mark wins over a declared label, a label that names an
 * encoding wins over the bytes, and bytes that are not valid UTF-8 end in a single-byte fallback.
 * The later tests look at the confidence, the label as written, the step that answered and how far
 * validation reads.
 */
#include <string>

#include "test_support.h"

namespace {
using test::Bytes;
using test::bytes;

// Picks the kind of declaration that detect asks for: kXml and kHtml set one flag each and kPlain
// sets neither, so the two flags are never both true here.
enum Reader { kPlain = 0, kXml = 1, kHtml = 2 };

struct CharsetCase {
  const char* what;
  // A row written as a plain literal ends at its first zero byte, so a case that needs one must be
  // built as a std::string with an explicit length.
  std::string data;
  int reader;
  // True means more bytes may follow, so a sequence cut off at the end does not rule out UTF-8: a
  // final E2 82 gives UTF-8 when partial and windows-1252 when whole.
  bool partial;
  int32_t kind;
  const char* name;  // for kind 6
};

// The confidence goes in through the result and comes back in it, so a caller can see whether
// detection lowered it. Starting from definite by default makes a drop visible.
SniffResult detect(const std::string& data, int reader, bool partial,
                   int32_t confidence = kConfidenceDefinite) {
  SniffResult r;
  // Clearing must come before the confidence is set, or it would wipe that value. It also leaves
  // no stray bytes in the text fields that the tests compare.
  std::memset(&r, 0, sizeof r);
  r.confidence = confidence;
  Bytes b = bytes(data);
  tarvok_charset(b.data(), b.size(), partial, reader == kXml, reader == kHtml, &r);
  return r;
}

// Spaces are valid UTF-8 and open no tag, so they move what follows without changing the answer.
// They place cases against the 1024-byte window: after pad(1010) the window still holds the 14
// bytes of "<meta charset=" but not the value, and the 16 bytes of "<?xml encoding='" plus
// pad(1020) put the closing quote past byte 1036.
std::string pad(size_t n) { return std::string(n, ' '); }

// The rows that fall through to a single-byte charset follow one rule: a byte from 80 to 9F gives
// windows-1252, and otherwise the answer is ISO-8859-1. So C0 80 is windows-1252 because of the
// 80, while F5 A0 A0 A0 and a lone E9 are ISO-8859-1. Rows that expect UTF-8 after a rejected
// declaration hold plain ASCII, which validation then accepts.
const CharsetCase kCases[] = {
    // Byte order marks and UTF-8 validation
    {"empty", "", kPlain, false, kCharsetUtf8, ""},
    {"utf-8 bom", "\xEF\xBB\xBF\xFF\xFE", kPlain, false, kCharsetUtf8, ""},
    {"cut bom, partial", "\xEF\xBB", kPlain, true, kCharsetUtf8, ""},
    {"cut bom, whole", "\xEF\xBB", kPlain, false, kCharsetIso88591, ""},
    {"utf-16be bom beats declaration", "\xFE\xFF<?xml version='1.0' encoding='latin1'?>", kXml,
     false, kCharsetUtf16Be, ""},
    {"utf-16le bom beats meta", "\xFF\xFE<meta charset=koi8-r>", kHtml, false, kCharsetUtf16Le, ""},
    {"ascii", "plain text\n", kPlain, false, kCharsetUtf8, ""},
    {"two, three, four-byte sequences", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
     kPlain, false, kCharsetUtf8, ""},
    {"overlong C0 80", "a\xC0\x80", kPlain, false, kCharsetWindows1252, ""},
    {"surrogate ED A0 80", "a\xED\xA0\x80", kPlain, false, kCharsetWindows1252, ""},
    {"above U+10FFFF", "a\xF4\x90\x80\x80", kPlain, false, kCharsetWindows1252, ""},
    {"overlong E0 80 80", "\xE0\x80\xA0", kPlain, false, kCharsetWindows1252, ""},
    {"F5 lead", "\xF5\xA0\xA0\xA0", kPlain, false, kCharsetIso88591, ""},
    {"cut euro, partial", "price \xE2\x82", kPlain, true, kCharsetUtf8, ""},
    {"cut euro, whole", "price \xE2\x82", kPlain, false, kCharsetWindows1252, ""},
    {"cut four-byte, partial", "x\xF0\x9F\x98", kPlain, true, kCharsetUtf8, ""},
    {"cut sequence with a bad byte, partial", "x\xE2\x41", kPlain, true, kCharsetIso88591, ""},
    {"C1 byte", "abc\x85", kPlain, false, kCharsetWindows1252, ""},
    {"latin-1 byte", "caf\xE9", kPlain, false, kCharsetIso88591, ""},

    // XML declaration
    {"declared UTF-8 keeps case", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", kXml, false,
     kCharsetNamed, "UTF-8"},
    {"declared latin1", "<?xml version='1.0' encoding='latin1'?>", kXml, false, kCharsetNamed,
     "latin1"},
    {"capital XML", "<?XML version='1.0' encoding='latin1'?>", kXml, false, kCharsetNamed,
     "latin1"},
    {"whitespace round = and value", "<?xml version='1.0' encoding \t= \" koi8-r \"?>", kXml, false,
     kCharsetNamed, "koi8-r"},
    {"later encoding after a bare word", "<?xml encodingX encoding='koi8-r'?>", kXml, false,
     kCharsetNamed, "koi8-r"},
    {"capital Encoding not seen", "<?xml version='1.0' Encoding='latin1'?>", kXml, false,
     kCharsetUtf8, ""},
    {"unquoted value", "<?xml version='1.0' encoding=latin1?>", kXml, false, kCharsetUtf8, ""},
    {"empty value", "<?xml version='1.0' encoding=''?>", kXml, false, kCharsetUtf8, ""},
    {"64-byte value", "<?xml encoding='" + std::string(64, 'a') + "'?>", kXml, false, kCharsetUtf8,
     ""},
    {"encoding after the declaration ends", "<?xml version='1.0'?><a encoding='latin1'/>", kXml,
     false, kCharsetUtf8, ""},
    {"no whitespace after <?xml", "<?xml-stylesheet encoding='latin1'?>", kXml, false, kCharsetUtf8,
     ""},
    {"exactly six bytes", "<?xml ", kXml, false, kCharsetUtf8, ""},
    {"value closing past 1024 bytes", "<?xml encoding='" + pad(1020) + "x'?>", kXml, false,
     kCharsetUtf8, ""},
    {"declaration read only for xml", "<?xml version='1.0' encoding='latin1'?>", kPlain, false,
     kCharsetUtf8, ""},

    // HTML meta prescan
    {"meta charset lowered", "<html><meta charset=\"UTF-8\">", kHtml, false, kCharsetNamed,
     "utf-8"},
    {"meta upper case", "<META CHARSET=KOI8-R>", kHtml, false, kCharsetNamed, "koi8-r"},
    {"meta utf-16le means utf-8", "<meta charset=\"UTF-16LE\">", kHtml, false, kCharsetUtf8, ""},
    {"meta unicode means utf-8", "<meta charset=unicode>", kHtml, false, kCharsetUtf8, ""},
    {"meta x-user-defined", "<meta charset=x-user-defined>", kHtml, false, kCharsetWindows1252, ""},
    {"pragma", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">",
     kHtml, false, kCharsetNamed, "iso-8859-1"},
    {"pragma after content", "<meta content='text/html;charset=koi8-r' http-equiv=content-type>",
     kHtml, false, kCharsetNamed, "koi8-r"},
    {"content without pragma gives nothing, later meta counts",
     "<meta content=\"text/html; charset=koi8-r\"><meta charset=windows-1251>", kHtml, false,
     kCharsetNamed, "windows-1251"},
    {"content quoted charset, spaced =",
     "<meta http-equiv=content-type content=\"text/html; charset = 'shift_jis' \">", kHtml, false,
     kCharsetNamed, "shift_jis"},
    {"content charset word without =",
     "<meta http-equiv=content-type content=\"charset; charset=big5\">", kHtml, false,
     kCharsetNamed, "big5"},
    {"content unclosed quote", "<meta http-equiv=content-type content=\"charset='big5\">", kHtml,
     false, kCharsetUtf8, ""},
    {"charset attribute replaces content candidate",
     "<meta content=\"text/html; charset=koi8-r\" charset=\"big5\">", kHtml, false, kCharsetNamed,
     "big5"},
    {"duplicate attribute ignored", "<meta charset=koi8-r charset=big5>", kHtml, false,
     kCharsetNamed, "koi8-r"},
    {"ninth attribute is processed without joining the list",
     "<meta a b c d e f g h charset=koi8-r charset=big5>", kHtml, false, kCharsetNamed, "big5"},
    {"long attribute name ignored while the list has room",
     "<meta abcdefghijklmnopq=1 charset=big5>", kHtml, false, kCharsetNamed, "big5"},
    {"whitespace-only charset gives nothing", "<meta charset=' '>", kHtml, false, kCharsetUtf8, ""},
    {"64-byte charset dropped", "<meta charset='" + std::string(64, 'a') + "'>", kHtml, false,
     kCharsetUtf8, ""},
    {"meta inside a comment", "<!-- <meta charset=koi8-r> --><p>", kHtml, false, kCharsetUtf8, ""},
    {"comment closed by its own dashes", "<!--><meta charset=koi8-r>", kHtml, false, kCharsetNamed,
     "koi8-r"},
    {"meta after 1024 bytes", pad(1024) + "<meta charset=koi8-r>", kHtml, false, kCharsetUtf8, ""},
    {"meta cut at 1024 bytes", pad(1010) + "<meta charset=koi8-r>", kHtml, false, kCharsetUtf8, ""},
    {"meta inside another tag's attribute", "<a title='<meta charset=koi8-r>'>", kHtml, false,
     kCharsetUtf8, ""},
    {"metadata is not meta", "<metadata charset=koi8-r>", kHtml, false, kCharsetUtf8, ""},
    {"meta/ form", "<meta/charset=koi8-r>", kHtml, false, kCharsetNamed, "koi8-r"},
    {"unclosed attribute value", "<meta charset=\"koi8-r", kHtml, false, kCharsetUtf8, ""},
    {"end tag skipped", "</p charset=x><meta charset=koi8-r>", kHtml, false, kCharsetNamed,
     "koi8-r"},
    {"processing instruction skipped", "<?x <meta charset=koi8-r> ?><meta charset=big5>", kHtml,
     false, kCharsetNamed, "big5"},
    {"prescan only for html", "<meta charset=koi8-r>", kPlain, false, kCharsetUtf8, ""},
};

TEST(Charset, DetectsByTheFirstStepThatAnswers) {
  for (const CharsetCase& c : kCases) {
    SniffResult r = detect(c.data, c.reader, c.partial);
    EXPECT_EQ(r.charset, c.kind) << c.what;
    // The name is compared just for the named kind; the empty names in the other rows are
    // placeholders and are not checked.
    if (c.kind == kCharsetNamed) {
      EXPECT_STREQ(r.charset_name, c.name) << c.what;
    }
  }
}

TEST(Charset, OnlyTheSingleByteFallbackLowersConfidence) {
  EXPECT_EQ(detect("abc\x85", kPlain, false).confidence, kConfidenceProbable);
  // Starting from none shows that the fallback can lower the confidence but does not raise it:
  // simply storing "probable" would fail here.
  EXPECT_EQ(detect("caf\xE9", kPlain, false, kConfidenceNone).confidence, kConfidenceNone);
  EXPECT_EQ(detect("caf\xC3\xA9", kPlain, false).confidence, kConfidenceDefinite);
  // The final E9 is not valid UTF-8 and would reach the fallback, but the meta label answers
  // first, so the confidence stays as it was.
  EXPECT_EQ(detect("<meta charset=koi8-r>\xE9", kHtml, false).confidence, kConfidenceDefinite);
}

// A label that names no encoding is kept as written, and the search goes on: a later meta
// element, then the bytes themselves. A label that does name one is kept as written too.
TEST(Charset, KeepsEveryDeclaredLabelButTakesOnlyOneThatNamesAnEncoding) {
  struct Case {
    const char* what;
    std::string data;
    int reader;
    int32_t kind;
    // Tells apart equal answers reached by different steps: UTF-8 comes from the declaration for
    // the label UTF-16, and from the bytes for the label TTF-8.
    int32_t from;
    // The label with its case kept but the whitespace around it removed, as "Big5 " gives "Big5".
    // A label that names an encoding replaces an earlier unknown one; among unknown labels the
    // first stays.
    const char* declared;
  };
  const Case cases[] = {
      {"meta label kept as written", "<META CHARSET=KOI8-R>", kHtml, kCharsetNamed,
       kCharsetFromDeclared, "KOI8-R"},
      {"pragma label", "<meta http-equiv=Content-Type content='text/html; charset=Big5 '>", kHtml,
       kCharsetNamed, kCharsetFromDeclared, "Big5"},
      {"utf-16 label read as utf-8", "<meta charset=UTF-16>", kHtml, kCharsetUtf8,
       kCharsetFromDeclared, "UTF-16"},
      {"unknown meta label, later meta counts", "<meta charset=\"ttf-8\"><meta charset=KOI8-R>",
       kHtml, kCharsetNamed, kCharsetFromDeclared, "KOI8-R"},
      {"unknown meta label, then valid utf-8", "<meta charset=\"TTF-8\">caf\xC3\xA9", kHtml,
       kCharsetUtf8, kCharsetFromValidUtf8, "TTF-8"},
      {"first of two unknown labels", "<meta charset=ttf-8><meta charset=utf8x>\xE9", kHtml,
       kCharsetIso88591, kCharsetFromGuess, "ttf-8"},
      {"unknown xml label, then the bytes", "<?xml version='1.0' encoding='MacCyrillic'?>\xE9",
       kXml, kCharsetIso88591, kCharsetFromGuess, "MacCyrillic"},
      {"the package's own utf-32 names are not labels",
       "<?xml version='1.0' encoding='UTF-32LE'?>", kXml, kCharsetUtf8, kCharsetFromValidUtf8,
       "UTF-32LE"},
      {"63-byte unknown label", "<?xml encoding='" + std::string(63, 'a') + "'?>", kXml,
       kCharsetUtf8, kCharsetFromValidUtf8,
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {"no declaration", "<meta name=x>caf\xC3\xA9", kHtml, kCharsetUtf8, kCharsetFromValidUtf8,
       ""},
  };
  for (const Case& c : cases) {
    SniffResult r = detect(c.data, c.reader, false);
    EXPECT_EQ(r.charset, c.kind) << c.what;
    EXPECT_EQ(r.charset_from, c.from) << c.what;
    // Checked for every row, unlike the name in the table above, because an empty label is itself
    // an expected result when nothing was declared.
    EXPECT_STREQ(r.declared_charset, c.declared) << c.what;
  }
  // An unknown label guarantees nothing about the bytes: the fallback's doubt stands.
  EXPECT_EQ(detect("<meta charset=ttf-8>\xE9", kHtml, false).confidence, kConfidenceProbable);
}

// Puts the single deciding byte at offset 5000, far beyond the 1024 bytes searched for
// declarations. Validation that stopped early would see nothing but spaces and answer UTF-8.
TEST(Charset, ValidationCoversTheWholeBuffer) {
  std::string text = pad(5000) + "\xE9";
  // The data must be passed as whole: E9 is also the lead byte of a three-byte sequence, and at
  // the end of partial data it could be one that was cut off.
  EXPECT_EQ(detect(text, kPlain, false).charset, kCharsetIso88591);
}
}  // namespace
