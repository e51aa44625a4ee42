// The extra text rules: real excerpts of each family, the near misses that must stay generic,
// the UTF-16 and byte-order-mark cases, and bounded reads on every prefix.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/type_ids.h"
#include "extra/extra.h"
#include "extra/text/text.h"
#include "extra/text/kinds.h"
#include "tarvok.h"

namespace types = tarvok::types;

namespace {
std::vector<uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(TARVOK_SOURCE_DIR) + "/tests/fixtures/extra/text/" + name,
                   std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

SniffResult sniff(const std::vector<uint8_t>& bytes, bool extra) {
  SniffOptions o = tarvok::default_options();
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
// needs to be right 99% of the time.
const Case kNamed[] = {
    {"rsa-sign.c", "text/x-c"},
    {"algo_type.hpp", "text/x-c++"},
    {"test_exceptions.py", "text/x-python"},
    {"gridBase.R", "text/x-r"},
    {"verbatim.rb", "text/x-ruby"},
    {"Symbol.pm", "text/x-perl"},
    {"ElseIf_.php", "text/x-php"},
    {"dashboard.js", "text/javascript"},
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
    {"template.yaml", "application/yaml"},  // a flat map with a boolean
    {"anchors.yml", "application/yaml"},    // anchors, aliases and merge keys
    {"snapshot.md", "text/markdown"},
    {"blocks.Rmd", "text/x-rmarkdown"},
    {"scan-build.1", "text/troff"},
    {"property.rst", "text/x-rst"},
    {"messages.po", "text/x-po"},
    {"data.csv", "text/csv"},
    {"commented.csv", "text/csv"},  // a "#" line before the records
    {"machine-readable.copyright", "text/vnd.debian.copyright"},
    {"integer.toml", "application/toml"},
    {"document.xml", "application/xml"},
    {"fragment.html", "text/html"},
    {"bundle.pem", "application/x-pem-file"},
};

// Real text that must stay text/plain: a licence, an INI file, a Debian copyright file in free
// form, an R DESCRIPTION file, plain release notes with underlined headings and lists.
// NEWS items that name functions and arguments stay prose too.
const char* const kPlain[] = {"plain-license", "plain-settings.ini", "plain-copyright",
                              "plain-DESCRIPTION", "plain-release-notes.txt", "plain-NEWS"};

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

// Shapes that were taken for another format: an HTML page behind a comment read as XML, a CI
// file whose items are blocks of shell lines read as a shell script, YAML with capitalised keys
// left plain. Each with its near miss.
TEST(ExtraText, DocumentsKeepTheirOwnFormat) {
  const Case cases[] = {
      {"<!--\n  Licensed under the MIT licence.\n-->\n<!DOCTYPE html>\n<html lang=\"en\">\n"
       "<head><title>t</title></head>\n<body><p>x</p></body>\n</html>\n",
       "text/html"},
      {"<!--x--><!doctype HTML><html><body></body></html>", "text/html"},
      // the doctype names another root: a document of its own vocabulary
      {"<!--x-->\n<!DOCTYPE htmlhelp>\n<htmlhelp><toc/></htmlhelp>\n", "application/xml"},
      {"language: r\ncache: packages\nr:\n  - release\nbefore_install:\n  - |\n"
       "    if [ \"$TRAVIS_OS_NAME\" = osx ]; then\n      brew install gdal;\n    fi\n"
       "script:\n  - R CMD build .\n  - R CMD check *tar.gz\n",
       "application/yaml"},
      {"name: CI\non: [push]\njobs:\n  check:\n    runs-on: ubuntu-latest\n    steps:\n"
       "      - uses: actions/checkout@v3\n      - run: >-\n          cargo build;\n"
       "          cargo test;\n",
       "application/yaml"},
      {"Title: \"A demo\"\nAuthors: [\"Ann\", \"Bob\"]\nVersion: 1.0\n", "application/yaml"},
      {"Default:\n  Host: localhost\n  Port: 8080\nProduction:\n  Host: example.org\n",
       "application/yaml"},
      // one quoted value is a header's, not YAML's
      {"From: a@example.org\nSubject: \"hello\"\nTo: b@example.org\n", "text/plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(name_of(sniff(bytes_of(c.fixture), true).type), c.expected) << c.fixture;
  }
}

// A binary netpbm image whose pixels hold no control byte passes for text with the published
// rules; its header and a raster of the length it gives make it the image, without a charset.
TEST(ExtraText, RawNetpbmImagesThatLookLikeText) {
  const std::vector<uint8_t> logo = fixture("logo.ppm");  // the GIMP's export, 101 x 77
  ASSERT_FALSE(logo.empty());
  struct Raw {
    std::vector<uint8_t> bytes;
    const char* expected;
  };
  const Raw cases[] = {
      {logo, "image/x-portable-pixmap"},
      {bytes_of("P5\n# made by hand\n3 2\n255\nABCDEF"), "image/x-portable-graymap"},
      {bytes_of("P4\n16 2\nABCD"), "image/x-portable-bitmap"},
      {bytes_of("P5\n2 2\n65535\nABCDEFGH"), "image/x-portable-graymap"},  // two-byte samples
      // a raster shorter than its header says, no size, a value out of range: text
      {bytes_of("P5\n3 2\n255\nABCDE"), "text/plain"},
      {bytes_of("P5\n0 2\n255\nAB"), "text/plain"},
      {bytes_of("P6\n1 1\n70000\nABCDEF"), "text/plain"},
      {bytes_of("P5 is the name of the fifth plan.\n"), "text/plain"},
  };
  for (const Raw& c : cases) {
    const SniffResult r = sniff(c.bytes, true);
    const std::string head(c.bytes.begin(), c.bytes.begin() + 12);
    EXPECT_EQ(name_of(r.type), c.expected) << head;
    if (r.type != types::text_plain) {
      EXPECT_EQ(sniff(c.bytes, false).type, types::text_plain) << head;
      EXPECT_EQ(r.charset, kCharsetUnknown) << head;
      EXPECT_EQ(r.newline, kNewlineUnknown) << head;
    }
  }
  // A head cut inside the raster (a large image read in part) is still the image.
  std::vector<uint8_t> big = bytes_of("P5\n1000 1000\n255\n");
  big.resize(tarvok::kExtraReach, 'A');
  EXPECT_EQ(name_of(sniff(big, true).type), "image/x-portable-graymap");
}

// Lines that read as sentences make prose; code lines, a licence in a block comment or a "#!"
// line keep a program a program. Lines of numbers make data.
TEST(ExtraText, ProseAndDataByTheirLines) {
  struct ProseCase {
    const char* what;
    const char* text;
    bool prose;
  };
  const ProseCase cases[] = {
      {"items naming calls",
       "Changes in this release.\n\n- fit() now accepts weights for each of the groups.\n"
       "- The plot method draws the origin as a small cross.\n"
       "- summary() reports the number of missing values it dropped.\n",
       true},
      {"numbered steps", "1. Unpack the archive into a folder of your own.\n"
                         "2. Run the configure script with the options you need.\n"
                         "3) Install the result as root, or with sudo.\n",
       true},
      {"code with sentences in comments",
       "# Reads the file and counts the lines in it.\nn <- 0\nfor (l in readLines(f)) {\n"
       "  n <- n + 1\n}\nprint(n)\n",
       false},
      {"a licence over C",
       "/*\n * Permission is granted to use, copy and modify this software for any purpose.\n"
       " * The software is provided as is, without warranty of any kind.\n */\n"
       "#define LIMIT 10\nint limit(void) { return LIMIT; }\n",
       false},
      {"sentences with assignments", "The default value is set below.\nx = 1\ny = 2\n"
                                     "z = x + y\nThe sum is then printed for the user.\n",
       false},
      {"two lines", "This is a short note about the package.\nSee the manual.\n", false},
  };
  for (const ProseCase& c : cases) {
    const std::vector<uint8_t> b = bytes_of(c.text);
    EXPECT_EQ(tarvok::reads_as_prose(b.data(), b.size()), c.prose) << c.what;
  }
  // Rows of numbers are data, whatever words sit between them; a table in C is program text.
  const std::string rows = "TUPLES\n0,2\n\"\"\nDATA\n0,0\n-1,0\nBOT\n0,2.7\n1,0\n\"x\"\n";
  const std::string table = "static const int t[] = {\n  0x01, 0x02,\n  0x03, 0x04,\n};\n";
  EXPECT_TRUE(tarvok::reads_as_numbers(bytes_of(rows).data(), rows.size()));
  EXPECT_FALSE(tarvok::reads_as_numbers(bytes_of(table).data(), table.size()));
  // An editor's help page opens with its tag, whatever language its examples are in.
  const std::vector<uint8_t> perl = fixture("Symbol.pm");
  ASSERT_FALSE(perl.empty());
  for (const auto& c : {std::make_pair("*symbol.txt*\tFor Vim version 9.0.\n", "text/plain"),
                        std::make_pair("*symbol*\tFor Vim version 9.0.\n", "text/x-perl")}) {
    std::vector<uint8_t> page = bytes_of(c.first);
    page.insert(page.end(), perl.begin(), perl.end());
    EXPECT_EQ(name_of(sniff(page, true).type), c.second) << c.first;
  }
  // A real header: thirty lines of licence over eight of C.
  const std::vector<uint8_t> header = fixture("licensed.h");
  ASSERT_FALSE(header.empty());
  EXPECT_FALSE(tarvok::reads_as_prose(header.data(), header.size()));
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
      {"fields longer than a block", "name,comment\n" + std::string(37, 'a') + "," +
                                         std::string(21, 'b') + "\nx,y\nz,w\n",
       "text/csv"},
      {"a record at the byte bound", "id,text\n1," + std::string(4000, 'x') + "\n2,b\n3,c\n",
       "text/csv"},
      {"a record past the byte bound", "id,text\n1," + std::string(4100, 'x') + "\n2,b\n3,c\n",
       "text/plain"},
      {"comment lines", "# made by hand\n# by me\nid,name\n1,a\n2,b\n", "text/csv"},
      {"C lines between commas", "// a, b\n// c, d\n#define X\nf(a, b)\ng(c, d)\n", "text/plain"},
      {"comment over ragged lines", "# notes\nfoo, bar\nbaz\nqux, quux, corge\n", "text/plain"},
      // the copyright format is declared on the first line, in its version 1.0
      {"copyright format", "Format: http://www.debian.org/doc/packaging-manuals/copyright-format/"
                           "1.0/\n\nFiles: *\nCopyright: 2020 A. Author\nLicense: MIT\n",
       "text/vnd.debian.copyright"},
      {"another version", "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/"
                          "2.0/\n\nFiles: *\nCopyright: 2020 A. Author\nLicense: MIT\n",
       "text/plain"},
      {"format further down", "Upstream-Name: demo\nFormat: https://www.debian.org/doc/"
                              "packaging-manuals/copyright-format/1.0/\n",
       "text/plain"},
      {"make variables", "CC ?= cc\nOBJS = a.o b.o\n\nprog: $(OBJS)\n\t$(CC) -o $@ $(OBJS)\n",
       "text/x-makefile"},
      {"records with tabbed lines", "Files: *\nCopyright:\n\t2005 A. Author\n\t2011 B. Author\n"
                                    "License: MIT\n",
       "text/plain"},
      // no table: recipe lines of a Makefile
      {"recipe lines are no table", "all:\n\tcc -o a a.c\n\trm -f a.o\n\tstrip a\n",
       "text/x-makefile"},
      // structured configuration
      {"nested yaml", "server:\n  host: example.org\n  ports:\n    - 80\n    - 443\n",
       "application/yaml"},
      {"flat headers", "From: a@example.org\nTo: b@example.org\nSubject: hello\n",
       "text/plain"},
      {"capitalised fields with a number", "Package: demo\nVersion: 1.0\nTitle: A demo\n",
       "text/plain"},
      {"flat map without a typed value", "name: demo\ncolour: blue\nsize: large\n",
       "text/plain"},
      {"flat map", "name: demo\nversion: \"1.0\"\nenabled: true\n", "application/yaml"},
      {"folded fields of a Debian control file", "Files: *\nCopyright:\n 2011 A. Author\n"
                                                 " 2012 B. Author\nLicense: X11\n",
       "text/plain"},
      {"scalar on the next line", "title: Notes\ndescription:\n  A few notes\n  on a page\n",
       "application/yaml"},
      {"rules indented by tabs, no YAML",
       "CC = cc\nall: a.o\n\t$(CC) -o a a.o\nclean:\n\trm -f a.o\nhelp:\n\techo help\n",
       "text/x-makefile"},
      {"toml table", "[package]\nname = \"demo\"\nversion = \"0.1.0\"\n", "application/toml"},
      {"ini section", "[core]\nname = demo\nbare = yes\n", "text/plain"},
      // a title between two rules of "=" is reStructuredText; rules around a table are not
      {"overlined title", "=============\nNEWS for demo\n=============\n\n1.0 (2021-01-01)\n"
                          "================\n\n- First release.\n",
       "text/x-rst"},
      {"titles underlined alone", "Credits\n*******\n\nPeople\n~~~~~~\n\nAnn and Bob.\n",
       "text/plain"},
      // GNU and TeX quotes are no code spans or literals
      {"quoted commands", "Building\n========\n\nRun `configure' and then `make'.\n"
                          "Type ``make install'' as root; see `INSTALL' and `README'.\n",
       "text/plain"},
      {"code spans", "Building\n========\n\nRun `configure` and then `make`.\n"
                     "Install with `make install`; see `INSTALL`.\n",
       "text/markdown"},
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
  // Rules of "=" around a table, wider than its cells, are no titles.
  const std::string table =
      "======================\nType   |   Class\n======================\nINT    |   Integer\n"
      "======================\n";
  EXPECT_EQ(tarvok::classify_shaped_text(bytes_of(table).data(), table.size()),
            tarvok::kTextNone);
}

// Random printable bytes are no program, on one long line or on many; minified code, balanced
// and with its blanks, is still named (dashboard.js above has long lines too).
TEST(ExtraText, RandomPrintableBytesAreNoProgram) {
  for (const size_t line : {size_t{0}, size_t{80}}) {
    std::vector<uint8_t> b;
    uint32_t x = 12345;
    while (b.size() < 65536) {
      x = x * 1103515245u + 12345u;
      b.push_back(line != 0 && b.size() % line == line - 1
                      ? '\n'
                      : static_cast<uint8_t>(' ' + (x >> 16) % 95));
    }
    EXPECT_TRUE(tarvok::looks_like_noise(b.data(), b.size())) << "line length " << line;
    EXPECT_EQ(name_of(sniff(b, true).type), "text/plain") << "line length " << line;
  }
  // Few blanks, but every bracket closes one that was opened.
  const std::string unit =
      "!function(e,t){\"object\"==typeof exports?module.exports=t():e.demo=t()}(this,function(){"
      "var n={};function r(e){return n[e]||(n[e]=e.split(\",\").map(function(t){return t.trim()"
      "}))}return{parse:r,version:\"1.0\"}});";
  std::string minified;
  while (minified.size() < 16384) minified += unit;
  EXPECT_FALSE(tarvok::looks_like_noise(bytes_of(minified).data(), minified.size()));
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

// Languages without a name of their own are told by the start of their lines, and the marks
// that open lines of the named languages (Tcl's set, C's pointer calls, JavaScript's let) and
// the code samples of a document are not taken for them.
TEST(ExtraText, MarksOfLanguagesWithoutAName) {
  struct MarkCase {
    const char* text;
    bool marked;
  };
  const MarkCase cases[] = {
      {"use std::fmt;\n\npub fn show(x: u8) -> String {\n    format!(\"{}\", x)\n}\n", true},
      {"use std::io;\nfn main() {\n    let mut n = 0;\n}\n", true},
      {"# distutils: language = c\n\ncdef extern from \"x.h\":\n    int f(int)\n", true},
      {"(* A list. *)\nlet rec length = function\n  | [] -> 0\n  | _ :: t -> 1 + length t\n",
       true},
      {"module std.format.spec;\n\nimport std.traits;\n", true},
      {"\" Vim compiler file\nif exists(\"current_compiler\")\n  finish\nendif\n"
       "let b:did = 1\nsetlocal errorformat=%f:%l\n",
       true},
      {"set linetype 1 lc rgb \"dark-violet\" lw 1\nset linetype 2 lc rgb \"#009e73\" lw 1\n",
       true},
      {"set title \"Energy\"\nset xrange [0:10]\nplot 'energy.dat' using 1:2\n", true},
      {"StartFontMetrics 4.1\nFontName NimbusSans-Bold\n", true},
      {"# demos\nreset\nload \"simple.dem\"\nreset\n", true},
      {"cmake_minimum_required(VERSION 3.8)\nproject(hello)\n", true},
      {"[Unit]\nDescription=Dispatcher\n\n[Service]\nType=dbus\n", true},
      {"(lang dune 3.0)\n(name re)\n", true},
      {"from cpython.object cimport PyObject\n", true},
      {"module atk.Util;\n\nprivate import glib.Str;\n", true},
      {"macro_rules! ident {\n    ($x:expr) => { $x };\n}\n", true},
      // named languages
      {"set x 10\nset y \"a b c\"\nset z [list 1 2 3]\nputs \"$x $y\"\n", false},
      {"set -e\nset -- a b c\nunset x\n", false},
      {"int main(void) {\n  (*fp)(x);\n  return 0;\n}\n", false},
      {"let total = 0;\nfunction add(x) { total += x; }\n", false},
      {"import os\n\ndef f(x):\n    return x**2\n", false},
      {"module Foo\n  def bar; end\nend\n", false},
      {"reset_all();\nreplot_graph(g);\n", false},
      {"cat > unit <<EOF\n[Unit]\nDescription=x\nEOF\n", false},
      // a document's samples
      {"# Crate\n\n```rust\nuse std::io;\nfn main() {\n    let mut n = 0;\n}\n```\n", false},
  };
  for (const MarkCase& c : cases) {
    const std::string s = c.text;
    EXPECT_EQ(tarvok::has_unnamed_language_marks(bytes_of(s).data(), s.size()), c.marked) << s;
  }
  // Marked text is never named a language or a document.
  const std::string cython =
      "# cython: language_level=3\n\n# Helpers for the tree\n\ncimport cython\n"
      "from libc.string cimport memcpy\n\ncdef class Node:\n    cdef object _doc\n\n"
      "    def __init__(self, doc):\n        self._doc = doc\n\n"
      "    def children(self):\n        return [c for c in self._doc if c is not None]\n\n"
      "def walk(node, depth=0):\n    for c in node.children():\n        yield c, depth ** 2\n";
  EXPECT_EQ(name_of(sniff(bytes_of(cython), true).type), "text/plain");
}

// One walk gives both the unnamed marks and the fenced block: a mark found first must not end
// the count of fences, nor two fences the search for marks; only unindented "```" lines fence.
TEST(ExtraText, ProgramMarksFromOneWalk) {
  struct WalkCase {
    const char* text;
    bool unnamed;
    bool fenced;
  };
  const WalkCase cases[] = {
      {"pub fn f() {}\n\n```\nx\n```\n", true, true},
      {"```\nx\n```\n\ncmake_minimum_required(VERSION 3.8)\n", true, true},
      {"```\nx\n```\n", false, true},
      {"pub fn f() {}\n  ```\nx\n  ```\n", true, false},
      {"~~~\npub fn f() {}\n~~~\n", false, false},
      {"int main(void) {\n  return 0;\n}\n", false, false},
  };
  for (const WalkCase& c : cases) {
    const std::string s = c.text;
    const tarvok::ProgramMarks m = tarvok::read_program_marks(bytes_of(s).data(), s.size(), true);
    EXPECT_EQ(m.unnamed, c.unnamed) << s;
    EXPECT_EQ(m.fenced, c.fenced) << s;
    EXPECT_EQ(tarvok::has_unnamed_language_marks(bytes_of(s).data(), s.size()), c.unnamed) << s;
  }
}

// C is C++ by the syntax C lacks, and "namespace" in a comment is an English word.
TEST(ExtraText, CppByItsSyntaxNotByItsWords) {
  const std::vector<uint8_t> c = fixture("rsa-sign.c");
  ASSERT_FALSE(c.empty());
  const std::string body(c.begin(), c.end());
  struct CppCase {
    const char* lead;
    const char* expected;
  };
  const CppCase cases[] = {
      {"/* The symbols share one namespace for all modules,\n * so each has a prefix. */\n",
       "text/x-c"},
      {"namespace demo {\nint answer();\n}\n", "text/x-c++"},
      {"namespace demo\n{\nint answer();\n}\n", "text/x-c++"},
      {"namespace fs = boost::filesystem;\n", "text/x-c++"},
  };
  for (const CppCase& k : cases) {
    EXPECT_EQ(name_of(sniff(bytes_of(k.lead + body), true).type), k.expected) << k.lead;
  }
  // A mark is found wherever it sits, also across the blocks the text is searched in.
  for (size_t pad = 0; pad < 40; pad++) {
    const std::string lead = "/*" + std::string(pad, 'x') + "*/ std::size_t n;\n";
    EXPECT_EQ(name_of(sniff(bytes_of(lead + body), true).type), "text/x-c++") << pad;
  }
}

// A Markdown document that is mostly a fenced code sample is the document, though its code alone
// would be named by its language.
TEST(ExtraText, MarkdownWithFencedCodeIsTheDocument) {
  struct Sample {
    const char* fixture;
    tarvok::TextKind code;
  };
  const Sample samples[] = {
      {"generic.go", tarvok::kTextGo},
      {"gridBase.R", tarvok::kTextR},
      {"util-number.tcl", tarvok::kTextTcl},
      {"run.sh", tarvok::kTextShell},
  };
  for (const Sample& k : samples) {
    const std::vector<uint8_t> code = fixture(k.fixture);
    ASSERT_FALSE(code.empty()) << k.fixture;
    const std::string doc = "# Helpers\n\nThe module, as the examples load it:\n\n```\n" +
                            std::string(code.begin(), code.end()) +
                            "```\n\nSee the [manual](manual.md) for `split` and `trim`.\n";
    EXPECT_EQ(tarvok::classify_program_text(bytes_of(doc).data(), doc.size(), false), k.code)
        << k.fixture;
    EXPECT_EQ(name_of(sniff(bytes_of(doc), true).type), "text/markdown") << k.fixture;
  }
}
