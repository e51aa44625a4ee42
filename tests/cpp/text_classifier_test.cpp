#include <string>

#include "catalogue/type_ids.h"
#include "test_support.h"

namespace {
namespace types = tarvok::types;

struct Read {
  std::string type;
  std::string interpreter;
};

Read read_text(const std::string& text, TypeId type = types::text_plain, bool partial = false) {
  char interpreter[kInterpreterSize];
  std::memset(interpreter, 0, sizeof interpreter);
  TypeId id = tarvok_read_text(reinterpret_cast<const uint8_t*>(text.data()), text.size(), type,
                               partial, interpreter);
  return {test::type_name(id), interpreter};
}

std::string utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string(1, c) + '\0';
  return out;
}

std::string utf16be(const std::string& ascii) {
  std::string out = "\xFE\xFF";
  for (char c : ascii) out += std::string(1, '\0') + c;
  return out;
}

const char* const kBom = "\xEF\xBB\xBF";

struct TextCase {
  std::string text;
  const char* expect;
};

TEST(TextClassifier, MarkersAndFirstCharacters) {
  const std::string timing = "00:00:01,000 --> 00:00:02,500\n";
  const TextCase cases[] = {
      {"begin:vcard\r\nVERSION:4.0", "text/vcard"},
      {"BEGIN:VCALENDAR\r\n", "text/calendar"},
      {"BEGIN:VCAL", "<none>"},
      {"WEBVTT", "text/vtt"},
      {"WEBVTT - title\n\n", "text/vtt"},
      {"WEBVTT\f", "<none>"},
      {"WEBVTTX", "<none>"},
      {"webvtt\n", "<none>"},
      {"WARC/1.1\r\n", "application/warc"},
      {"{\\rtf1\\ansi", "application/rtf"},
      {"%!PS-Adobe-3.0\n", "application/postscript"},
      {"-----BEGIN PGP MESSAGE-----\n", "application/pgp-encrypted"},
      {"-----BEGIN PGP SIGNATURE-----\n", "application/pgp-signature"},
      {"-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n", "application/pgp-signature"},
      {"-----BEGIN PGP PUBLIC KEY BLOCK-----\n", "application/pgp-keys"},
      {"-----BEGIN PGP PRIVATE KEY BLOCK-----\n", "application/pgp-keys"},
      {"-----BEGIN CERTIFICATE-----\nMIIB", "application/x-pem-file"},
      {"-----BEGIN RSA PRIVATE KEY-----\r\n", "application/x-pem-file"},
      {"-----BEGIN -----\n", "application/x-pem-file"},
      {"-----BEGIN CERTIFICATE-----", "application/x-pem-file"},
      {"-----BEGIN -CERT-----\n", "<none>"},
      {"-----BEGIN CERT------\n", "<none>"},
      {"-----BEGIN CERTIFICATE----\n", "<none>"},
      {"-----BEGIN " + std::string(69, 'A') + "-----\n", "application/x-pem-file"},
      {"-----BEGIN " + std::string(70, 'A') + "-----\n", "<none>"},
      {"-----BEGIN " + std::string(74, 'A') + "-----\n", "<none>"},  // a 90-byte line
      {"1\n" + timing + "Hello\n", "application/x-subrip"},
      {"123456789\r\n" + timing, "application/x-subrip"},
      {"1234567890\n" + timing, "<none>"},
      {"1\n0:00:01,000 --> 00:00:02,500\n", "<none>"},
      {"1\n00:00:01.000 --> 00:00:02,500\n", "<none>"},
      {"1\n" + timing.substr(0, 28), "<none>"},
      {"1\r" + timing, "<none>"},
      {std::string(440, ' ') + "SPSSPORT" + std::string(10, ' '), "application/x-spss-por"},
      {std::string(592, ' ') + "SPSSPORT", "application/x-spss-por"},
      {std::string(593, ' ') + "SPSSPORT", "<none>"},
      {std::string(439, ' ') + "SPSSPORT" + std::string(10, ' '), "<none>"},
      {"[{\"a\":1},{\"b\":2}]", "application/json"},
      {"  \n {\"type\":\"FeatureCollection\",\"features\":[]}\n", "application/geo+json"},
      {"{\"type\":\"Feature\",\"geometry\":null}", "application/geo+json"},
      {"{\"type\":\"x\"}", "application/json"},
      {"{\"asset\":{},\"log\":{}}", "model/gltf+json"},
      {"{\"log\":{\"entries\":[]}}", "application/har+json"},
      {"{\"bomFormat\":\"CycloneDX\"}", "application/vnd.cyclonedx+json"},
      {"{\"a\":1}\n{\"a\":2}\n{\"a\":3}\n", "application/x-ndjson"},
      {"{\"a\":1}\r\n{\"a\":2}", "application/x-ndjson"},
      {"{\"a\":1} {\"a\":2}", "<none>"},
      {"{\"a\":1}\n{\"a\":2} {\"a\":3}", "<none>"},
      {"{\"a\":1}\n[1]\n", "<none>"},
      {"[1]\n{\"a\":1}\n", "<none>"},
      {"{\"a\":1}\n{\"a\":}\n", "<none>"},
      {"{\"a\":1}\n{\"a\":2", "<none>"},
      {"{\"a\":1}\nx", "<none>"},
      {"{\"a\": \"cut", "<none>"},
      {"server {\n  listen 80;\n}\n", "<none>"},
      {"[section]\nkey = value\n", "<none>"},
      {"   ", "<none>"},
      {"plain words", "<none>"},
      {"\n<svg xmlns='http://www.w3.org/2000/svg'>", "image/svg+xml"},
      {"<svg width='1'>", "<none>"},
      {"<?xml version='1.0'?><svg width='1'>", "image/svg+xml"},
      {"<?xml version='1.0'?><unknown/>", "application/xml"},
      {"<?XML version='1.0'?><unknown/>", "<none>"},
      {std::string(kBom) + "<?xml version='1.0'?><unknown/>", "application/xml"},
      {std::string(kBom) + "<unknown/>", "<none>"},
      {std::string(kBom) + "BEGIN:VCARD", "text/vcard"},
      {"\xFE\xFF", "<none>"},
      {"\xFF\xFE", "<none>"},
      {utf16le("<?xml version='1.0'?><svg/>"), "application/xml"},
      {utf16be("<?xml version='1.0'?><svg/>"), "application/xml"},
      {utf16le("<svg/>"), "<none>"},
      {utf16le("{\"a\":1}"), "<none>"},
      {utf16le("<?xm"), "<none>"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(read_text(c.text).type, c.expect) << c.text;
}

TEST(TextClassifier, AsApplicationXmlOnlyTheRootCounts) {
  std::string unknown = std::string(kBom) + "<?xml version='1.0'?><unknown/>";
  EXPECT_EQ(read_text(unknown, types::application_xml).type, "<none>");
  EXPECT_EQ(read_text("<svg width='1'>", types::application_xml).type, "image/svg+xml");
  EXPECT_EQ(read_text("{\"a\":1}", types::application_xml).type, "<none>");
  EXPECT_EQ(read_text("#!/bin/sh\n", types::application_xml).interpreter, "");
}

TEST(TextClassifier, CutJsonCountsOnlyWhenPartial) {
  EXPECT_EQ(read_text("{\"a\": \"cut", types::text_plain, true).type, "application/json");
  EXPECT_EQ(read_text("{\"type\":1,\"features\":[", types::text_plain, true).type,
            "application/geo+json");
  EXPECT_EQ(read_text("{\"a\":1}\n{\"a\":2", types::text_plain, true).type, "application/x-ndjson");
  EXPECT_EQ(read_text("{\"a\": x", types::text_plain, true).type, "<none>");
}

TEST(TextClassifier, EveryCutOfAJsonDocument) {
  const std::string doc =
      "{\"type\": \"FeatureCollection\", \"features\": [{\"id\": -1.5e+3, \"ok\": true,"
      " \"none\": null, \"s\": \"a\\\"b\\u00e9\\n\", \"list\": [0, 12, false, {}, []]}]}";
  const std::string lines = "{\"a\": [1, 2.5]}\n{\"b\": \"x\\\\y\"}\n{\"c\": null}\n";
  for (size_t n = 1; n < doc.size(); n++) {
    std::string cut = doc.substr(0, n);
    // Still JSON; the family is known once the "features" key has been read whole.
    std::string partial = read_text(cut, types::text_plain, true).type;
    bool keys_read = cut.find("\"features\"") != std::string::npos;
    EXPECT_EQ(partial, keys_read ? "application/geo+json" : "application/json") << cut;
    EXPECT_EQ(read_text(cut, types::text_plain, false).type, "<none>") << cut;
  }
  EXPECT_EQ(read_text(doc).type, "application/geo+json");
  for (size_t n = 1; n < lines.size(); n++) {
    std::string cut = lines.substr(0, n);
    std::string partial = read_text(cut, types::text_plain, true).type;
    EXPECT_TRUE(partial == "application/json" || partial == "application/x-ndjson") << cut;
  }
}

TEST(TextClassifier, ScriptLines) {
  struct {
    std::string text;
    const char* type;
    const char* interpreter;
  } cases[] = {
      {"#!/bin/bash\necho", "application/x-sh", "bash"},
      {"#! /bin/sh -e\n", "application/x-sh", "sh"},
      {"#!/usr/bin/env -S python3 -u\n", "text/x-python", "python3"},
      {"#!/usr/bin/env FOO=1 node\n", "text/javascript", "node"},
      {"#!/usr/bin/env -i PATH=/bin /opt/bin/perl5.36 -w\n", "text/x-perl", "perl5.36"},
      {"#!/usr/local/bin/python3.12\n", "text/x-python", "python3.12"},
      {"#!/usr/bin/pythonw\n", "<none>", "pythonw"},
      {"#!/usr/bin/luajit\n", "text/x-lua", "luajit"},
      {"#!/usr/bin/luajit2\n", "<none>", "luajit2"},
      {"#!/usr/bin/lua5.4\n", "text/x-lua", "lua5.4"},
      {"#!/usr/bin/Rscript --vanilla\n", "text/x-r", "Rscript"},
      {"#!/usr/bin/R\n", "text/x-r", "R"},
      {"#!/usr/bin/r\n", "<none>", "r"},
      {"#!/usr/bin/wish8.6\n", "application/x-tcl", "wish8.6"},
      {"#!/usr/bin/env nodejs\r\n", "text/javascript", "nodejs"},
      {"#!/usr/bin/ruby\n", "<none>", "ruby"},
      {"#!/usr/bin/env\n", "<none>", ""},
      {"#!/usr/bin/env -S\n", "<none>", ""},
      {"#!\n/bin/sh", "<none>", ""},
      {"#!", "<none>", ""},
      {"#!   \t\n", "<none>", ""},
      {"#!/usr/bin/\n", "<none>", ""},
      {"#!/x/" + std::string(31, 'a') + "\n", "<none>", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {"#!/x/" + std::string(32, 'a') + "\n", "<none>", ""},
      {"#!/bin/sh\xC3\xA9\n", "<none>", ""},
      {"#!" + std::string(250, ' ') + "/bin/sh\n", "<none>", "bin"},
      {std::string(kBom) + "#!/bin/sh\n", "application/x-sh", "sh"},
      {"#!/bin/sh", "application/x-sh", "sh"},
  };
  for (const auto& c : cases) {
    Read r = read_text(c.text);
    EXPECT_EQ(r.type, c.type) << c.text;
    EXPECT_EQ(r.interpreter, c.interpreter) << c.text;
  }
}
}  // namespace
