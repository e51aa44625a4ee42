// The extra rules' charset step: wide text without (or beyond) the published byte order marks,
// and the legacy encodings of unmarked text that is not UTF-8.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/type_ids.h"
#include "tarvok.h"
#include "test_support.h"
#include "text/encoding_detect.h"

namespace types = tarvok::types;
using test::Bytes;

namespace {
SniffResult sniff_with(const Bytes& b, bool extra, bool partial = false) {
  SniffOptions o = test::options_for(0);
  o.extra = extra ? 1 : 0;
  o.partial = partial ? 1 : 0;
  return test::sniff(b, o);
}

std::string charset_of(const SniffResult& r) {
  if (const char* fixed = tarvok::charset_code_name(r.charset)) return fixed;
  return r.charset == kCharsetNamed ? r.charset_name : "(none)";
}

Bytes wide(const std::string& s, int width, bool big) {
  Bytes out;
  for (char ch : s) {
    for (int k = 0; k < width; k++) {
      const bool low = big ? k == width - 1 : k == 0;
      out.push_back(low ? static_cast<uint8_t>(ch) : 0);
    }
  }
  return out;
}

// Short prose in each encoding (a sentence or two, written for these tests).
struct Prose {
  const char* encoding;
  const char* bytes;
  const char* same = nullptr;  // an encoding that reads these bytes as the same text
};
const Prose kProse[] = {
    {"Shift_JIS",
     "\x93\xFA\x96{\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD\x82\xC5\x82\xB7\x81"
     "B\x82\xB1\x82\xEA\x82\xCD\x95\xB6\x8E\x9A\x83R\x81[\x83h\x82\xF0\x94\xBB\x92\xE8\x82\xB7"
     "\x82\xE9\x82\xBD\x82\xDF\x82\xCC\x92Z\x82\xA2\x97\xE1\x95\xB6\x82\xC5\x81"
     "A\x8Ds\x82\xCC\x8FI\x82\xED\x82\xE8\x82\xC9\x82\xCD\x8B\xE5\x93_\x82\xAA\x82\xA0\x82\xE8"
     "\x82\xDC\x82\xB7\x81"
     "B\n"},
    {"EUC-JP",
     "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xCA\xB8\xBE\xCF\xA4\xC7\xA4\xB9\xA1\xA3\xA4\xB3\xA4\xEC"
     "\xA4\xCF\xCA\xB8\xBB\xFA\xA5\xB3\xA1\xBC\xA5\xC9\xA4\xF2\xC8\xBD\xC4\xEA\xA4\xB9\xA4\xEB"
     "\xA4\xBF\xA4\xE1\xA4\xCE\xC3\xBB\xA4\xA4\xCE\xE3\xCA\xB8\xA4\xC7\xA1\xA2\xB9\xD4\xA4\xCE"
     "\xBD\xAA\xA4\xEF\xA4\xEA\xA4\xCB\xA4\xCF\xB6\xE7\xC5\xC0\xA4\xAC\xA4\xA2\xA4\xEA\xA4\xDE"
     "\xA4\xB9\xA1\xA3\n"},
    {"GBK",
     "\xD5\xE2\xCA\xC7\xD2\xBB\xB6\xCE\xD6\xD0\xCE\xC4\xCE\xC4\xD7\xD6\xA3\xAC\xD3\xC3\xC0\xB4"
     "\xBC\xEC\xB2\xE9\xD7\xD6\xB7\xFB\xB1\xE0\xC2\xEB\xB5\xC4\xC5\xD0\xB6\xCF\xCA\xC7\xB7\xF1"
     "\xD5\xFD\xC8\xB7\xA1\xA3\xCE\xD2\xC3\xC7\xD4\xDA\xD5\xE2\xC0\xEF\xD0\xB4\xBC\xB8\xBE\xE4"
     "\xBB\xB0\xA1\xA3\n"},
    {"Big5",
     "\xB3o\xACO\xA4@\xACq\xA4\xA4\xA4\xE5\xA4\xE5\xA6r\xA1"
     "A\xA5\xCE\xA8\xD3\xC0\xCB\xAC"
     "d\xA6r\xA4\xB8\xBDs\xBDX\xAA\xBA\xA7P\xC2_\xACO\xA7_\xA5\xBF\xBDT\xA1"
     "C\xA7\xDA\xAD\xCC\xA6"
     "b\xB3o\xB8\xCC\xBCg\xB4X\xA5y\xB8\xDC\xA1"
     "C\n"},
    {"EUC-KR",
     "\xC0\xCC\xB0\xCD\xC0\xBA \xC7\xD1\xB1\xB9\xBE\xEE \xB9\xAE\xC0\xE5\xC0\xD4\xB4\xCF\xB4\xD9."
     " \xB9\xAE\xC0\xDA \xC0\xCE\xC4\xDA\xB5\xF9\xC0\xBB \xC6\xC7\xBA\xB0\xC7\xCF\xB1\xE2 \xC0\xA7"
     "\xC7\xD1 \xC2\xAA\xC0\xBA \xBF\xB9\xB9\xAE\xC0\xD4\xB4\xCF\xB4\xD9.\n"},
    {"KOI8-R",
     "\xFC\xD4\xCF \xCB\xCF\xD2\xCF\xD4\xCB\xC9\xCA \xD4\xC5\xCB\xD3\xD4 \xCE\xC1 \xD2\xD5\xD3\xD3"
     "\xCB\xCF\xCD \xD1\xDA\xD9\xCB\xC5, \xDE\xD4\xCF\xC2\xD9 \xD0\xD2\xCF\xD7\xC5\xD2\xC9\xD4\xD8"
     " \xCF\xD0\xD2\xC5\xC4\xC5\xCC\xC5\xCE\xC9\xC5 \xCB\xCF\xC4\xC9\xD2\xCF\xD7\xCB\xC9.\n"},
    {"windows-1251",
     "\xDD\xF2\xEE \xEA\xEE\xF0\xEE\xF2\xEA\xE8\xE9 \xF2\xE5\xEA\xF1\xF2 \xED\xE0 \xF0\xF3\xF1\xF1"
     "\xEA\xEE\xEC \xFF\xE7\xFB\xEA\xE5, \xF7\xF2\xEE\xE1\xFB \xEF\xF0\xEE\xE2\xE5\xF0\xE8\xF2\xFC"
     " \xEE\xEF\xF0\xE5\xE4\xE5\xEB\xE5\xED\xE8\xE5 \xEA\xEE\xE4\xE8\xF0\xEE\xE2\xEA\xE8.\n"},
    {"ISO-8859-7",
     "\xC1\xF5\xF4\xFC \xE5\xDF\xED\xE1\xE9 \xDD\xED\xE1 \xF3\xFD\xED\xF4\xEF\xEC\xEF \xEA\xE5\xDF"
     "\xEC\xE5\xED\xEF \xF3\xF4\xE1 \xE5\xEB\xEB\xE7\xED\xE9\xEA\xDC \xE3\xE9\xE1 \xF4\xEF\xED"
     " \xDD\xEB\xE5\xE3\xF7\xEF \xF4\xE7\xF2 \xEA\xF9\xE4\xE9\xEA\xEF\xF0\xEF\xDF\xE7\xF3\xE7\xF2."
     "\n",
     "windows-1253"},
    {"windows-1250",
     "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1, to jest kr\xF3tki tekst po polsku, kt\xF3ry"
     " sprawdza kodowanie znak\xF3w.\n"},
    {"windows-1252",
     "Le caf\xE9 cr\xE8me \xE9tait tr\xE8s bon, et la p\xE2tisserie \xE0 c\xF4t\xE9 \xE9tait"
     " d\xE9j\xE0 ferm\xE9"
     "e.\n"},
    {"ISO-2022-JP",
     "\x1B$BF|K\x5C"
     "8l$NJ8>O$G$9!#$3$l$OC;$$NcJ8$G$9!#\x1B(B\n"},
};
}  // namespace

TEST(EncodingDetect, NamesTheLegacyEncodingOfProse) {
  for (const Prose& p : kProse) {
    const Bytes b = test::bytes(p.bytes);
    const SniffResult on = sniff_with(b, true);
    const std::string got = charset_of(on);
    EXPECT_TRUE(got == p.encoding || (p.same != nullptr && got == p.same)) << p.encoding << got;
    EXPECT_EQ(on.charset_from, kCharsetFromGuess) << p.encoding;
    // Prose stays prose, whatever its bytes look like read as ASCII.
    EXPECT_EQ(on.type, types::text_plain) << p.encoding;
    // The published rules keep their own answer.
    const SniffResult off = sniff_with(b, false);
    const bool seven_bit = std::string(p.encoding) == "ISO-2022-JP";
    EXPECT_EQ(charset_of(off), seven_bit ? "UTF-8" : "windows-1252") << p.encoding;
  }
}

// Text whose first bytes are clean but whose later bytes hold a control byte is text/plain
// without a charset by the published rules; the extra rules name its encoding, unless a zero
// byte says data follows.
TEST(EncodingDetect, TextWithALaterControlByteGetsItsCharset) {
  struct Case {
    const char* what;
    std::string tail;
    std::string charset;  // with the extra rules
  };
  const std::string head(2000, 'x');
  const Case cases[] = {
      {"ascii and a control byte", "var s=\"\x01\";\n", "UTF-8"},
      {"utf-8 and a control byte", "caf\xC3\xA9\x02\n", "UTF-8"},
      {"latin-1 and a control byte", "caf\xE9\x02\n", "windows-1252"},
      {"a zero byte", std::string("x\x00\x01\n", 4), "(none)"},
  };
  for (const Case& c : cases) {
    const std::string text = head + c.tail;
    const Bytes b(text.begin(), text.end());
    const SniffResult published = sniff_with(b, false);
    EXPECT_EQ(published.type, types::text_plain) << c.what;
    EXPECT_EQ(charset_of(published), "(none)") << c.what;
    const SniffResult extra = sniff_with(b, true);
    EXPECT_EQ(charset_of(extra), c.charset) << c.what;
    EXPECT_EQ(extra.newline, c.charset == "(none)" ? kNewlineUnknown : kNewlineLf) << c.what;
  }
}

// The detector's work, counted: ASCII is stepped over in runs (at most one per seven bytes), and
// the bytes it looks at one by one depend on the evidence, not on the length of the text.
TEST(EncodingDetect, WorkIsBoundedByTheEvidence) {
  const std::string koi8 = kProse[5].bytes;
  ASSERT_STREQ(kProse[5].encoding, "KOI8-R");
  auto padded = [](const std::string& evidence, size_t n, bool repeat) {
    std::string text;
    while (text.size() + evidence.size() <= n) {
      text += evidence;
      if (!repeat) break;
    }
    text.resize(n, 'x');
    return Bytes(text.begin(), text.end());
  };
  struct Case {
    const char* what;
    std::string evidence;
    bool repeat;
    const char* name;
  };
  const Case cases[] = {
      {"one stray byte in ascii", "caf\xE9 ", false, nullptr},
      {"a sentence of KOI8-R, then ascii", koi8, false, "KOI8-R"},
      {"KOI8-R throughout", koi8, true, "KOI8-R"},
  };
  // The ends of the runs (the last bytes of the text, once per reading) may add a few bytes.
  constexpr uint64_t kTails = 64;
  for (const Case& c : cases) {
    uint64_t visited = 0, extra_runs = 0;
    for (size_t n : {size_t{16} << 10, size_t{32} << 10, size_t{64} << 10}) {
      const Bytes b = padded(c.evidence, n, c.repeat);
      const tarvok::EncodingGuess g = tarvok::guess_legacy_encoding(b.data(), b.size(), false);
      EXPECT_STREQ(g.name == nullptr ? "(none)" : g.name, c.name == nullptr ? "(none)" : c.name)
          << c.what << " " << n;
      // One pass finds the evidence; what comes after it does not grow with the text.
      const uint64_t pass = n / 7 + 1;
      if (visited == 0) {
        visited = g.bytes_visited;
        extra_runs = g.ascii_runs > pass ? g.ascii_runs - pass : 0;
      }
      EXPECT_LE(g.bytes_visited, visited + kTails) << c.what << ": grew with the text at " << n;
      EXPECT_LE(g.ascii_runs, pass + extra_runs + kTails) << c.what << ": grew at " << n;
      std::printf("[ figures  ] %s, %zu bytes: %llu bytes visited, %llu ascii runs\n", c.what, n,
                  static_cast<unsigned long long>(g.bytes_visited),
                  static_cast<unsigned long long>(g.ascii_runs));
    }
    if (c.name == nullptr) {
      EXPECT_LE(visited, 16u);
    }
  }
}

// Greek text reads the same in ISO-8859-7 and windows-1253 until a byte they place differently:
// one far beyond the pairs weighed (within the walk's reach) still decides. Alpha with tonos is
// B6 in the one and A2 in the other, where the first has a quotation mark, the second a pilcrow.
TEST(EncodingDetect, NearTiesAreSettledByALaterByte) {
  ASSERT_STREQ(kProse[7].encoding, "ISO-8859-7");
  std::string greek;
  while (greek.size() < (size_t{12} << 10)) greek += kProse[7].bytes;
  const struct {
    const char* word;
    const char* encoding;
  } cases[] = {{"\xB6\xF1\xE1 ", "ISO-8859-7"}, {"\xA2\xF1\xE1 ", "windows-1253"}};
  for (const auto& c : cases) {
    const std::string text = greek + c.word + kProse[7].bytes;
    const Bytes b(text.begin(), text.end());
    const tarvok::EncodingGuess g = tarvok::guess_legacy_encoding(b.data(), b.size(), false);
    EXPECT_STREQ(g.name, c.encoding);
  }
}

// Estonian reads the same in windows-1252 and ISO-8859-15 but for s and z with caron (written
// for these tests). Several of them settle on ISO-8859-15; one alone leaves windows-1252, whose
// symbol there may be meant.
TEST(EncodingDetect, Windows1252GivesWayOnlyToSeveralBytes) {
  const std::string plain =
      "K\xF5ik l\xE4ksid \xF5htul koju, sest ilm oli k\xFClm ja m\xE4rg. \xD6\xF6sel sadas lund "
      "ning hommikul oli \xF5ues valge ja vaikne.\n";
  std::string text;
  for (int k = 0; k < 20; k++) text += plain;
  const struct {
    const char* tail;
    const char* encoding;
  } cases[] = {
      {"\xA6okolaadi ja \xB8\xFCrii \xFCle arutati \xF5htul pikalt. \xA6" "ampus ja \xA8okolaad olid "
       "laual, \xB8\xFCrii s\xF5i ja j\xF5i.\n",
       "ISO-8859-15"},
      {"\xA6okolaad.\n", "windows-1252"},
      {"", "windows-1252"},
  };
  for (const auto& c : cases) {
    const std::string all = text + c.tail;
    const Bytes b(all.begin(), all.end());
    EXPECT_STREQ(tarvok::guess_legacy_encoding(b.data(), b.size(), false).name, c.encoding)
        << c.tail;
  }
}

TEST(EncodingDetect, WeakEvidenceKeepsTheWindows1252Guess) {
  const Bytes cases[] = {
      test::bytes("caf\xE9\n"),                    // one accented letter
      test::bytes("\xE4\xC1!\n"),                   // one Russian word in KOI8-R
      test::bytes("price: 10\x80, total 12\x80\n"),  // euro signs
  };
  for (const Bytes& b : cases) {
    const SniffResult r = sniff_with(b, true);
    EXPECT_EQ(charset_of(r), "windows-1252");
    EXPECT_EQ(r.charset_from, kCharsetFromGuess);
    EXPECT_LE(r.confidence, kConfidenceProbable);
  }
}

TEST(EncodingDetect, MultiByteTextIsClassifiedByItsCharacters) {
  // Shift_JIS trail bytes are ASCII letters and punctuation ("{", "R", "[", "_"); the text
  // classifiers must see one character for each pair, never those bytes.
  const Bytes sjis = test::bytes(kProse[0].bytes);
  SniffResult r = sniff_with(sjis, true);
  ASSERT_TRUE(tarvok::charset_is_legacy_multibyte(r));
  uint8_t view[tarvok::kTextViewMax];
  const uint64_t n = tarvok::encoded_text_view(sjis.data(), sjis.size(), r, view);
  ASSERT_GT(n, 0u);
  for (uint64_t i = 0; i < n; i++) EXPECT_TRUE(view[i] == 0x80 || view[i] == '\n') << i;
  // A Shift_JIS CSV keeps its commas.
  Bytes csv = test::bytes("name,city\n");
  for (int row = 0; row < 4; row++) {
    const Bytes line = test::bytes("\x93\xFA\x96{\x8C\xEA,\x93\x8C\x8B\x9E\x82\xC5\x82\xB7\n");
    csv.insert(csv.end(), line.begin(), line.end());
  }
  r = sniff_with(csv, true);
  EXPECT_EQ(charset_of(r), "Shift_JIS");
  EXPECT_EQ(r.type, types::text_csv);
  EXPECT_FALSE(tarvok::charset_is_legacy_multibyte(sniff_with(test::bytes(kProse[5].bytes), true)));
}

TEST(EncodingDetect, WideTextWithoutAByteOrderMark) {
  const std::string csv = "\"id\",\"name\"\r\n\"1\",\"x\"\r\n\"2\",\"y\"\r\n\"3\",\"z\"\r\n";
  struct Case {
    Bytes bytes;
    const char* charset;
    int32_t from;
  };
  const Bytes mark_le = {0xFF, 0xFE, 0, 0};
  const Bytes mark_be = {0, 0, 0xFE, 0xFF};
  const Case cases[] = {
      {wide(csv, 2, false), "UTF-16LE", kCharsetFromGuess},
      {wide(csv, 2, true), "UTF-16BE", kCharsetFromGuess},
      {wide(csv, 4, false), "UTF-32LE", kCharsetFromGuess},
      {wide(csv, 4, true), "UTF-32BE", kCharsetFromGuess},
      {test::concat({mark_le, wide(csv, 4, false)}), "UTF-32LE", kCharsetFromBom},
      {test::concat({mark_be, wide(csv, 4, true)}), "UTF-32BE", kCharsetFromBom},
  };
  for (const Case& c : cases) {
    const SniffResult r = sniff_with(c.bytes, true);
    EXPECT_EQ(r.type, types::text_csv) << c.charset;
    EXPECT_EQ(charset_of(r), c.charset);
    EXPECT_EQ(r.charset_from, c.from) << c.charset;
    EXPECT_EQ(r.newline, kNewlineCrlf) << c.charset;
  }
  // The published rules see binary bytes in unmarked wide text.
  EXPECT_EQ(sniff_with(wide(csv, 2, false), false).type, types::application_octet_stream);
}

TEST(EncodingDetect, ZeroLadenBinaryIsNotWideText) {
  const Bytes cases[] = {
      {'a', 0, 0x01, 0, 'b', 0, 'c', 0, 'd', 0},  // a control character
      {'a', 0, 'b', 0, 0, 0, 'c', 0, 'd', 0},     // U+0000
      {'a', 0, 0x00, 0xD8, 'b', 0, 'c', 0},       // a high surrogate without its low half
      {'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e'},      // odd length, whole
      {'a', 0, 'b', 0, 'c', 0},                   // too short to tell
  };
  for (const Bytes& b : cases) {
    EXPECT_EQ(sniff_with(b, true).type, types::application_octet_stream) << b.size();
  }
  // A stream prefix may end inside a code unit.
  const Bytes cut = {'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e'};
  EXPECT_EQ(sniff_with(cut, true, true).charset, kCharsetUtf16Le);
}

TEST(EncodingDetect, EveryPrefixIsReadWithinItsBounds) {
  for (const Prose& p : kProse) {
    const Bytes b = test::bytes(p.bytes);
    for (size_t n = 0; n <= b.size(); n++) {
      const Bytes prefix(b.begin(), b.begin() + static_cast<long>(n));
      for (bool partial : {false, true}) {
        const tarvok::EncodingGuess g =
            tarvok::guess_legacy_encoding(prefix.data(), prefix.size(), partial);
        if (n < tarvok::kEncodingEvidenceMin) {
          EXPECT_EQ(g.name, nullptr);
        }
        const SniffResult r = sniff_with(prefix, true, partial);
        EXPECT_GE(r.type, 0) << p.encoding << " " << n;
      }
    }
  }
}
