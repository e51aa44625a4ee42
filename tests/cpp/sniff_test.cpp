#include <cstring>

#include "catalogue/type_ids.h"
#include "engine/engine.h"
#include "test_support.h"

namespace types = tarvok::types;
using test::Bytes;

namespace {
const Bytes kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
const Bytes kGif = test::bytes("GIF89a");
const Bytes kHtmlTag = test::bytes("<html>");

struct RuleCase {
  const char* what;
  Bytes data;
  int context;
  const char* supplied;
  int no_sniff;
  int apache;
  TypeId type;
  int32_t confidence;
};
}  // namespace

TEST(Sniff, SuppliedTypeAndContextRules) {
  Bytes clean_then_binary(2000, 'a');
  clean_then_binary[1500] = 0;
  Bytes late_html(1500, ' ');
  late_html.insert(late_html.end(), kHtmlTag.begin(), kHtmlTag.end());
  const RuleCase cases[] = {
      {"empty buffer is text", {}, 0, nullptr, 0, 0, types::text_plain, kConfidenceProbable},
      {"empty buffer, context 1", {}, 1, nullptr, 0, 0, types::text_plain, kConfidenceProbable},
      {"binary bytes", {0x00, 0x01}, 1, nullptr, 0, 0, types::application_octet_stream,
       kConfidenceNone},
      {"text/html stands over png", kPng, 1, "text/html", 0, 0, -2, kConfidenceNone},
      {"xml type stands", kPng, 1, "image/svg+xml", 0, 0, -2, kConfidenceNone},
      {"json is not sniffed", kPng, 1, "application/json", 0, 0, -2, kConfidenceNone},
      {"image supplied, gif bytes", kGif, 1, "image/png", 0, 0, types::image_gif,
       kConfidenceDefinite},
      {"image supplied, text bytes", test::bytes("hello"), 1, "image/png", 0, 0, -2,
       kConfidenceNone},
      {"audio supplied, ogg bytes", test::lit("OggS\0"), 1, "audio/foo", 0, 0,
       types::application_ogg, kConfidenceDefinite},
      {"application/ogg supplied", test::bytes("ID3"), 1, "application/ogg", 0, 0,
       types::audio_mpeg, kConfidenceDefinite},
      {"*/* with no_sniff skips scriptable", kHtmlTag, 1, "*/*", 1, 0, types::text_plain,
       kConfidenceProbable},
      {"unknown/unknown sniffs", kHtmlTag, 1, "unknown/unknown", 0, 0, types::text_html,
       kConfidenceDefinite},
      {"no_sniff keeps supplied", kPng, 1, "image/gif", 1, 0, -2, kConfidenceNone},
      {"apache bug, utf-8 bom", {0xEF, 0xBB, 0xBF, 'a'}, 1, "text/plain", 0, 1, types::text_plain,
       kConfidenceDefinite},
      {"apache bug, nul byte", {'a', 0x00}, 1, "text/plain", 0, 1,
       types::application_octet_stream, kConfidenceNone},
      {"apache bug, clean text", test::bytes("abc"), 1, "text/plain", 0, 1, types::text_plain,
       kConfidenceProbable},
      {"binary after the header is not seen", clean_then_binary, 1, nullptr, 0, 0,
       types::text_plain, kConfidenceProbable},
      {"tag past the header is not seen", late_html, 1, nullptr, 0, 0, types::text_plain,
       kConfidenceProbable},
      {"image context, no image", test::bytes("hello"), 2, nullptr, 0, 0,
       types::application_octet_stream, kConfidenceNone},
      {"image context, xml supplied", kPng, 2, "image/svg+xml", 0, 0, -2, kConfidenceNone},
      {"image context, png", kPng, 2, nullptr, 0, 0, types::image_png, kConfidenceDefinite},
      {"image context, supplied stands", test::bytes("x"), 2, "image/png", 0, 0, -2,
       kConfidenceNone},
      {"audio-video context", test::bytes("fLaC"), 3, nullptr, 0, 0, types::application_octet_stream,
       kConfidenceNone},
      {"audio-video context, wav", test::lit("RIFF\0\0\0\0WAVE"), 3, nullptr, 0, 0,
       types::audio_wav, kConfidenceDefinite},
      {"font context", test::bytes("wOFF"), 4, nullptr, 0, 0, types::font_woff,
       kConfidenceDefinite},
      {"context above 4 is font", test::bytes("wOFF"), 9, nullptr, 0, 0, types::font_woff,
       kConfidenceDefinite},
      {"negative context is font", kPng, -1, nullptr, 0, 0, types::application_octet_stream,
       kConfidenceNone},
      {"browsing ignores font group", test::bytes("wOF2"), 1, nullptr, 0, 0, types::text_plain,
       kConfidenceProbable},
  };
  for (const RuleCase& c : cases) {
    SniffOptions o = test::options_for(c.context, c.supplied);
    o.no_sniff = c.no_sniff;
    o.check_apache_bug = c.apache;
    SniffResult r = test::sniff(c.data, o);
    EXPECT_EQ(test::type_name(r.type), test::type_name(c.type)) << c.what;
    EXPECT_EQ(r.confidence, c.confidence) << c.what;
    EXPECT_EQ(r.encrypted, -1) << c.what;
  }
}

TEST(Sniff, ExtensionGroupOnlyInContextZero) {
  Bytes tar(1024, 0);
  std::memcpy(&tar[0], "file.txt", 8);  // followed by NULs: the web rules say octet-stream
  std::memcpy(&tar[257], "ustar\0", 6);
  uint32_t sum = 0;
  for (size_t i = 0; i < 512; i++) sum += (i >= 148 && i < 156) ? 0x20 : tar[i];
  std::snprintf(reinterpret_cast<char*>(&tar[148]), 8, "%06o", sum);
  EXPECT_EQ(test::sniff(tar, 0).type, types::application_x_tar);
  EXPECT_EQ(test::sniff(tar, 1).type, types::application_octet_stream);
}

TEST(Sniff, SignaturePlanStopsAfterTheSignatures) {
  Bytes text = test::bytes("{\"a\": 1}\n");
  const SniffOptions o = test::options_for(0);
  SniffResult r;
  tarvok_sniff_signatures(text.data(), text.size(), &o, &r);
  EXPECT_EQ(r.type, types::text_plain);
  EXPECT_EQ(r.charset, 0);
  EXPECT_EQ(r.newline, 0);
  EXPECT_EQ(test::sniff(text, o).type, types::application_json);
}

TEST(Sniff, HelperTests) {
  for (int b = 0; b < 256; b++) {
    uint8_t byte = static_cast<uint8_t>(b);
    bool expect = b <= 8 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F);
    EXPECT_EQ(tarvok::has_binary_bytes(&byte, 1), expect) << b;
  }
  EXPECT_TRUE(tarvok::is_xml_mime_type("image/svg+xml"));
  EXPECT_TRUE(tarvok::is_xml_mime_type("+xml"));
  EXPECT_TRUE(tarvok::is_xml_mime_type("text/xml"));
  EXPECT_FALSE(tarvok::is_xml_mime_type("xml"));
  EXPECT_FALSE(tarvok::is_xml_mime_type("image/svg+XML"));
  EXPECT_FALSE(tarvok::is_xml_mime_type("application/xml-dtd"));
}

TEST(Sniff, AnyBufferLengthYieldsAResult) {
  // Every prefix of a mixed buffer: the sanitizer build catches any read past the length.
  Bytes mixed = test::concat({kPng, test::lit("<html>RIFF\0\0\0\0WEBPVP"), {0xFF, 0xFB, 0x90}});
  for (size_t n = 0; n <= mixed.size(); n++) {
    Bytes prefix(mixed.begin(), mixed.begin() + n);
    for (int context = 0; context <= 5; context++) {
      SniffResult r = test::sniff(prefix, context);
      EXPECT_GE(r.type, 0);
    }
  }
}
