// The extra text rules: real excerpts of each family, the near misses that must stay generic,
// the UTF-16 and byte-order-mark cases, and bounded reads on every prefix.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/type_ids.h"
#include "extra/extra.h"
#include "extra/text_kinds.h"
#include "tarvok.h"

namespace types = tarvok::types;

namespace {
std::vector<uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(TARVOK_SOURCE_DIR) + "/tests/fixtures/extra/text/" + name,
                   std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

SniffResult sniff(const std::vector<uint8_t>& bytes, bool extra) {
  SniffOptions o{};
  o.supplied_id = -1;
  o.extra = extra ? 1 : 0;
  SniffResult r{};
  tarvok_sniff(bytes.data(), bytes.size(), &o, &r);
  return r;
}

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

std::string name_of(TypeId t) {
  const char* n = tarvok_type_name(t);
  return n ? n : "(none)";
}

struct Case {
  const char* fixture;
  const char* expected;
};

// One real file of each family; the extra rules name it, and only ever as a kind of the
// published answer. A few stay text/plain: the model's lead on them is below what their class
// needs to be right 98% of the time.
const Case kNamed[] = {
    {"rsa-sign.c", "text/x-c"},
    {"algo_type.hpp", "text/x-c++"},
    {"test_exceptions.py", "text/x-python"},
    {"gridBase.R", "text/x-r"},
    {"verbatim.rb", "text/x-ruby"},
    {"Symbol.pm", "text/x-perl"},
    {"ElseIf_.php", "text/x-php"},
    {"dashboard.js", "text/plain"},  // below the threshold of its class
    {"generic.go", "text/x-go"},
    {"arm.rkt", "text/x-lisp"},
    {"style.css", "text/css"},
    {"Makefile", "text/x-makefile"},
    {"start.s", "text/x-asm"},
    {"util-number.tcl", "application/x-tcl"},
    {"expat.m4", "text/plain"},  // below the threshold of its class
    {"qsort.awk", "text/x-awk"},
    {"race.bat", "text/x-msdos-batch"},
    {"text.lua", "text/plain"},  // below the threshold of its class
    {"records.hrl", "text/x-erlang"},
    {"run.sh", "application/x-sh"},
    {"schema.yaml", "application/yaml"},
    {"snapshot.md", "text/markdown"},
    {"blocks.Rmd", "text/x-rmarkdown"},
    {"scan-build.1", "text/troff"},
    {"property.rst", "text/x-rst"},
    {"messages.po", "text/x-po"},
    {"data.csv", "text/csv"},
    {"integer.toml", "application/toml"},
    {"document.xml", "application/xml"},
    {"fragment.html", "text/html"},
    {"bundle.pem", "application/x-pem-file"},
};

// Real text that must stay text/plain: a licence, an INI file, a Debian copyright file, an R
// DESCRIPTION file, plain release notes with underlined headings and lists.
const char* const kPlain[] = {"plain-license", "plain-settings.ini", "plain-copyright",
                              "plain-DESCRIPTION", "plain-release-notes.txt"};

// Found by the rules; their catalogue types lie outside text/plain, one of the named exceptions to
// answering only descendants of the published type (SQL and TeX by their catalogue names).
const Case kOutsideTheTree[] = {
    {"entities.dtd", "application/xml-dtd"},
    {"gdb-syscalls.dtd", "application/xml-dtd"},  // opens with a comment: published text/html
    {"icon.xbm", "image/x-xbitmap"},
    {"icon.xpm", "image/x-xpixmap"},
    {"upgrade.sql", "application/sql"},
    {"lorem.tex", "application/x-tex"},
};
}  // namespace

TEST(ExtraText, NamesRealFilesOfEachFamily) {
  for (const Case& c : kNamed) {
    std::vector<uint8_t> b = fixture(c.fixture);
    ASSERT_FALSE(b.empty()) << c.fixture;
    SniffResult published = sniff(b, false);
    SniffResult r = sniff(b, true);
    EXPECT_EQ(name_of(r.type), c.expected) << c.fixture;
    EXPECT_TRUE(tarvok_type_is(r.type, published.type)) << c.fixture;
    if (r.type != published.type) {
      EXPECT_EQ(r.confidence, kConfidenceProbable) << c.fixture;
    }
  }
}

TEST(ExtraText, KeepsProseAndConfigurationGeneric) {
  for (const char* name : kPlain) {
    std::vector<uint8_t> b = fixture(name);
    ASSERT_FALSE(b.empty()) << name;
    EXPECT_EQ(name_of(sniff(b, true).type), "text/plain") << name;
  }
}

// Text formats the catalogue files outside text/plain (XBM, XPM, plain netpbm, DTDs) are named too.
TEST(ExtraText, NamesTextFormatsFiledOutsideTextPlain) {
  for (const Case& c : kOutsideTheTree) {
    std::vector<uint8_t> b = fixture(c.fixture);
    ASSERT_FALSE(b.empty()) << c.fixture;
    SniffResult published = sniff(b, false);
    EXPECT_EQ(name_of(tarvok::extra_text_candidate(b.data(), b.size(), published.type)),
              c.expected)
        << c.fixture;
    EXPECT_EQ(name_of(sniff(b, true).type), c.expected) << c.fixture;
  }
  const Case inline_cases[] = {
      {"P2\n# a comment\n3 2\n255\n0 128 255\n255 128 0\n", "image/x-portable-graymap"},
      {"P1\n4 1\n0101\n", "image/x-portable-bitmap"},
      {"<!ENTITY % common \"id ID #IMPLIED\">\n<!ELEMENT doc (p*)>\n", "application/xml-dtd"},
  };
  // A page opening with a comment stays HTML.
  const std::vector<uint8_t> page =
      bytes_of("<!-- header -->\n<html><body><p>x</p></body></html>\n");
  EXPECT_EQ(name_of(sniff(page, true).type), "text/html");
  for (const Case& c : inline_cases) {
    std::vector<uint8_t> b = bytes_of(c.fixture);
    EXPECT_EQ(name_of(tarvok::extra_text_candidate(b.data(), b.size(), types::text_plain)),
              c.expected)
        << c.fixture;
    EXPECT_EQ(name_of(sniff(b, true).type), c.expected) << c.fixture;
  }
  // No image without a size, no bitmap sample that is not a digit.
  for (const char* text : {"P1\n0 2\n1 1\n", "P3\nwidth\n", "P1\n2 1\nx\n"}) {
    std::vector<uint8_t> b = bytes_of(text);
    EXPECT_EQ(tarvok::extra_text_candidate(b.data(), b.size(), types::text_plain),
              tarvok::kNoType)
        << text;
  }
}

TEST(ExtraText, ShortTextsByTheirShape) {
  struct Inline {
    const char* what;
    std::string text;
    const char* expected;
  };
  const Inline cases[] = {
      // a fragment or a template shows HTML elements; a template alone does not
      {"footer fragment", "<footer class=\"site\">\n  <p>Made with care</p>\n</footer>\n",
       "text/html"},
      {"meta fragment", "<meta charset=\"utf-8\">\n<link rel=\"stylesheet\" href=\"a.css\">\n",
       "text/html"},
      {"server page", "<%@ page language=\"java\" %>\n<div>\n<a href=\"x\">x</a></div>\n",
       "text/html"},
      {"server page without HTML", "<% for x in items %>\n<%= x %>\n<% end %>\n", "text/plain"},
      // XML without a declaration needs its root closed or a namespace
      {"closed root", "<notes>\n  <note id=\"1\">buy milk</note>\n</notes>\n", "application/xml"},
      {"unclosed root", "<notes>\n  <note id=\"1\">buy milk\n", "text/plain"},
      // tables need the same number of fields on three records and more
      {"csv with quotes", "name,comment\n\"Smith, J\",\"said \"\"hi\"\"\"\nDoe,none\n",
       "text/csv"},
      {"tsv", "id\tname\tscore\n1\tann\t3.5\n2\tbob\t4\n", "text/tab-separated-values"},
      {"C table with trailing commas", "  0x00, 0x01, 0x02,\n  0x03, 0x04, 0x05,\n"
                                       "  0x06, 0x07, 0x08,\n",
       "text/plain"},
      {"two records only", "a,b\n1,2\n", "text/plain"},
      {"make variables", "CC ?= cc\nOBJS = a.o b.o\n\nprog: $(OBJS)\n\t$(CC) -o $@ $(OBJS)\n",
       "text/x-makefile"},
      {"records with tabbed lines", "Files: *\nCopyright:\n\t2005 A. Author\n\t2011 B. Author\n"
                                    "License: MIT\n",
       "text/plain"},
      // no table, and too few features for the model to name a Makefile
      {"recipe lines are no table", "all:\n\tcc -o a a.c\n\trm -f a.o\n\tstrip a\n",
       "text/plain"},
      // structured configuration
      {"nested yaml", "server:\n  host: example.org\n  ports:\n    - 80\n    - 443\n",
       "application/yaml"},
      {"flat headers", "From: a@example.org\nTo: b@example.org\nSubject: hello\n",
       "text/plain"},
      {"toml table", "[package]\nname = \"demo\"\nversion = \"0.1.0\"\n", "application/toml"},
      {"ini section", "[core]\nname = demo\nbare = yes\n", "text/plain"},
      // marked formats
      {"po header", "# Translation\nmsgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n",
       "text/x-po"},
      {"php opening", "<?php\necho 1;\n", "text/x-php"},
      {"xfig", "#FIG 3.2  Produced by xfig\nLandscape\nCenter\n", "image/x-xfig"},
      {"a sentence", "This is a short note.\n", "text/plain"},
      // a page: a header of fields between "---" lines, then Markdown headings
      {"front matter", "---\ntitle: Notes\nlayout: page\n---\n\n## Context\n\nWords.\n\n"
                       "## Plan\n\nMore words.\n",
       "text/markdown"},
      {"yaml documents", "---\ntitle: Notes\nitems:\n  - a\n  - b\n", "application/yaml"},
  };
  for (const Inline& c : cases) {
    EXPECT_EQ(name_of(sniff(bytes_of(c.text), true).type), c.expected) << c.what;
  }
}

TEST(ExtraText, ReadsUtf16AndTextBehindAByteOrderMark) {
  auto utf16 = [](const std::string& s, bool big) {
    std::vector<uint8_t> out = big ? std::vector<uint8_t>{0xFE, 0xFF}
                                   : std::vector<uint8_t>{0xFF, 0xFE};
    for (char ch : s) {
      uint8_t b = static_cast<uint8_t>(ch);
      if (big) {
        out.push_back(0);
        out.push_back(b);
      } else {
        out.push_back(b);
        out.push_back(0);
      }
    }
    return out;
  };
  const std::string vtt = "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n";
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,500\nHello\n";
  const std::string html = "<!DOCTYPE html>\n<html><body><p>x</p></body></html>\n";
  EXPECT_EQ(name_of(sniff(utf16(vtt, false), true).type), "text/vtt");
  EXPECT_EQ(name_of(sniff(utf16(srt, true), true).type), "application/x-subrip");
  EXPECT_EQ(name_of(sniff(utf16(html, false), true).type), "text/html");
  EXPECT_EQ(name_of(sniff(utf16("just words\n", false), true).type), "text/plain");
  // UTF-8 byte order mark before HTML (the published patterns skip white space only)
  std::vector<uint8_t> bom_html = {0xEF, 0xBB, 0xBF};
  bom_html.insert(bom_html.end(), html.begin(), html.end());
  EXPECT_EQ(name_of(sniff(bom_html, false).type), "text/plain");
  EXPECT_EQ(name_of(sniff(bom_html, true).type), "text/html");
}

TEST(ExtraText, XhtmlWithoutItsNamespace) {
  const std::string doc =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<html><head><title>t</title>"
      "</head><body/></html>\n";
  EXPECT_EQ(name_of(sniff(bytes_of(doc), false).type), "application/xml");
  EXPECT_EQ(name_of(sniff(bytes_of(doc), true).type), "application/xhtml+xml");
}

TEST(ExtraText, OnlyRefinesTheTextItIsGiven) {
  std::vector<uint8_t> b = fixture("gridBase.R");
  ASSERT_FALSE(b.empty());
  int32_t confidence = -7;
  // A published answer that is not text, or none at all: nothing to refine.
  EXPECT_EQ(tarvok::extra_text_type(b.data(), b.size(), types::image_png, &confidence),
            tarvok::kNoType);
  EXPECT_EQ(tarvok::extra_text_type(b.data(), b.size(), tarvok::kNoType, &confidence),
            tarvok::kNoType);
  EXPECT_EQ(tarvok::extra_text_type(nullptr, 0, types::text_plain, &confidence),
            tarvok::kNoType);
  EXPECT_EQ(confidence, -7);
  // The published rules' answer stands with the extra rules off.
  EXPECT_EQ(name_of(sniff(b, false).type), "text/plain");
}

TEST(ExtraText, EveryPrefixIsReadWithinItsBounds) {
  // Run under the address sanitizer: each prefix lives in a buffer of exactly its length.
  for (const Case& c : kNamed) {
    std::vector<uint8_t> b = fixture(c.fixture);
    const size_t step = b.size() > 512 ? 7 : 1;
    for (size_t n = 0; n <= b.size(); n += step) {
      std::vector<uint8_t> prefix(b.begin(), b.begin() + n);
      int32_t confidence = 0;
      TypeId t = tarvok::extra_text_type(prefix.data(), prefix.size(), types::text_plain,
                                         &confidence);
      if (t != tarvok::kNoType) {
        EXPECT_TRUE(tarvok::extra_may_answer(t, types::text_plain)) << c.fixture;
      }
    }
  }
}
