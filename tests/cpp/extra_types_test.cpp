// Built-in extra types in the tree, and the extra rules' step switched on and off.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "extra/extra.h"
#include "tarvok.h"
#include "test_support.h"

namespace types = tarvok::types;

TEST(ExtraTypes, LookupNameAndParentRoundTripAfterTheRegistry) {
  for (TypeId id = tarvok::kExtraFirst; id < tarvok::kTypeIdLimit; id++) {
    const char* name = tarvok_type_name(id);
    ASSERT_NE(name, nullptr) << id;
    EXPECT_EQ(tarvok_type_lookup(name), id) << name;
    // Text names hang below text/plain, the others below the root.
    if (std::strncmp(name, "text/", 5) == 0) {
      EXPECT_TRUE(tarvok_type_is(id, types::text_plain)) << name;
    }
    EXPECT_TRUE(tarvok_type_is(id, types::application_octet_stream)) << name;
  }
  EXPECT_EQ(tarvok_type_name(tarvok::kTypeIdLimit), nullptr);
  EXPECT_EQ(tarvok_type_parent(tarvok::kTypeIdLimit), tarvok::kNoType);
  EXPECT_EQ(tarvok_type_lookup("text/x-ruby"), types::text_x_ruby);
  EXPECT_TRUE(tarvok_type_is(types::text_x_c_plus__plus_, types::text_x_c));
  EXPECT_FALSE(tarvok_type_is(types::application_x_terminfo, types::text_plain));
}

TEST(ExtraTypes, RegistryKeepsItsNumberingAndCannotRemoveAnExtraType) {
  TypeId reg = tarvok_reg_add("application/x-extra-probe", types::application_octet_stream, 0, 0,
                              nullptr, nullptr, 0);
  ASSERT_GE(reg, tarvok::kCatalogueSize);
  ASSERT_LT(reg, tarvok::kExtraFirst);
  tarvok_reg_remove(types::text_x_ruby);  // outside the registry: nothing happens
  EXPECT_EQ(tarvok_type_lookup("text/x-ruby"), types::text_x_ruby);
  tarvok_reg_remove(reg);
}

namespace {
SniffResult sniff(const test::Bytes& b, int32_t extra, const char* supplied = nullptr,
                  int32_t context = 0) {
  SniffOptions o = tarvok::default_options();
  o.supplied_type = supplied;
  o.supplied_id = supplied ? tarvok_type_lookup(supplied) : -1;
  o.context = context;
  o.extra = extra;
  SniffResult r;
  tarvok_sniff(b.data(), b.size(), &o, &r);
  return r;
}
}  // namespace

TEST(ExtraRules, OnlyInTheExtendedContextAndNeverOverASuppliedType) {
  const test::Bytes script = test::bytes("#!/usr/bin/env ruby\nputs 1\n");
  EXPECT_EQ(sniff(script, 0).type, types::text_plain);
  EXPECT_EQ(sniff(script, 1).type, types::text_x_ruby);
  EXPECT_EQ(sniff(script, 1).confidence, kConfidenceProbable);
  EXPECT_EQ(sniff(script, 1, nullptr, 1).type, types::text_plain);  // standard browsing
  EXPECT_EQ(sniff(script, 1, "text/plain").type, tarvok::kSuppliedStands);
  EXPECT_STREQ(sniff(script, 1).interpreter, "ruby");
}

// A server's text/plain checked for the apache bug answers text/plain or binary, never a guess:
// markup served as plain text must not come back as a type a browser would render.
TEST(ExtraRules, ApacheBugCheckKeepsItsAnswer) {
  SniffOptions o = tarvok::default_options();
  o.supplied_type = "text/plain";
  o.supplied_id = tarvok_type_lookup("text/plain");
  o.check_apache_bug = 1;
  o.extra = 1;
  const test::Bytes cases[] = {test::bytes("<footer><p>fine print</p></footer>\n"),
                               test::bytes("#!/usr/bin/env ruby\nputs 1\n")};
  for (const test::Bytes& b : cases) {
    SniffResult r;
    tarvok_sniff(b.data(), b.size(), &o, &r);
    EXPECT_EQ(r.type, types::text_plain);
  }
  EXPECT_EQ(sniff(cases[1], 1, "unknown/unknown").type, types::text_x_ruby);
}

TEST(ExtraRules, WhatMayReplaceThePublishedAnswer) {
  struct Case {
    TypeId answer, published;
    bool may;
  };
  const Case cases[] = {
      {types::text_x_ruby, types::text_plain, true},
      {types::application_x_terminfo, types::application_octet_stream, true},
      {types::text_x_ruby, types::image_png, false},           // another branch
      {types::text_plain, types::text_x_python, false},       // more general
      {types::text_x_ruby, types::text_x_ruby, false},        // nothing new
      {types::image_x_xbitmap, types::text_plain, true},      // text filed outside text/plain
      {types::application_xml_dtd, types::text_html, true},   // a DTD opening with a comment
      {types::image_x_xbitmap, types::image_png, false},      // only for text
      {types::image_png, types::text_plain, false},           // no text format
      {tarvok::kNoType, types::text_plain, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tarvok::extra_may_answer(c.answer, c.published), c.may)
        << test::type_name(c.answer) << " for " << test::type_name(c.published);
  }
}

// With no-sniff and no supplied type, neither the text classifier nor the extra rules may turn
// content into something a browser renders or runs; without no-sniff they do.
TEST(ExtraRules, NoSniffNeverNamesWhatABrowserRendersOrRuns) {
  const char* const kFixtures[] = {"fragment.html", "dashboard.js", "style.css", "document.xml"};
  std::vector<test::Bytes> cases;
  for (const char* name : kFixtures) {
    cases.push_back(
        test::read_file(std::string(TARVOK_SOURCE_DIR) + "/tests/fixtures/extra/text/" + name));
    ASSERT_FALSE(cases.back().empty()) << name;
  }
  cases.push_back(test::bytes("<!DOCTYPE html><html><body>hi</body></html>\n"));
  cases.push_back(test::bytes("<svg xmlns=\"http://www.w3.org/2000/svg\"><script/></svg>\n"));
  cases.push_back(test::bytes("#!/usr/bin/env node\nconsole.log(1);\n"));
  cases.push_back(test::bytes("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n"));
  int rendered_when_sniffing = 0;
  for (const test::Bytes& b : cases) {
    for (int32_t extra : {0, 1}) {
      SniffOptions o;
      std::memset(&o, 0, sizeof o);
      o.supplied_id = -1;
      o.extra = extra;
      SniffResult r;
      tarvok_sniff(b.data(), b.size(), &o, &r);
      rendered_when_sniffing += tarvok::browser_renders_or_runs(r.type) ? 1 : 0;
      o.no_sniff = 1;
      tarvok_sniff(b.data(), b.size(), &o, &r);
      EXPECT_FALSE(tarvok::browser_renders_or_runs(r.type))
          << test::type_name(r.type) << " from " << std::string(b.begin(), b.begin() + 20);
    }
  }
  EXPECT_GE(rendered_when_sniffing, static_cast<int>(cases.size()));
}

// A supplied name that only the extra rules bring is unknown to the published rules: not text,
// and a stream with it settles at once.
TEST(ExtraRules, ExtraNamesAreUnknownWithoutTheExtraRules) {
  const test::Bytes b = test::bytes("Write-Host 'caf\xc3\xa9'\r\n");
  for (const char* supplied : {"application/x-powershell", "image/x-xfig"}) {
    for (int32_t extra : {0, 1}) {
      SniffOptions o;
      std::memset(&o, 0, sizeof o);
      o.supplied_type = supplied;
      o.supplied_id = tarvok_type_lookup(supplied);
      o.extra = extra;
      o.partial = 1;
      ASSERT_GE(o.supplied_id, tarvok::kExtraFirst) << supplied;
      const bool text = extra == 1 && tarvok_type_is(o.supplied_id, types::text_plain);
      SniffResult r;
      tarvok_sniff(b.data(), b.size(), &o, &r);
      ASSERT_EQ(r.type, tarvok::kSuppliedStands);
      EXPECT_EQ(tarvok::supplied_is_text(o), text) << supplied << " extra " << extra;
      EXPECT_EQ(r.charset != kCharsetUnknown, text) << supplied << " extra " << extra;
      EXPECT_EQ(tarvok_can_decide(b.data(), b.size(), 0, &o, &r), text ? 0 : 1)
          << supplied << " extra " << extra;
    }
  }
}

// Registered signatures run after the extra rules, so a type registered under one of their
// answers applies.
TEST(ExtraRules, RegisteredUnderAnExtraAnswerApplies) {
  const test::Bytes b = test::bytes("#!/usr/bin/env ruby\n# frozen: yes\nputs 1\n");
  const uint8_t mark[] = {'#', ' ', 'f', 'r', 'o', 'z', 'e', 'n'};
  const TypeId child =
      tarvok_reg_add("text/x-frozen-ruby", types::text_x_ruby, 1, 20, mark, nullptr, sizeof mark);
  ASSERT_GE(child, tarvok::kCatalogueSize);
  EXPECT_EQ(sniff(b, 1).type, child);
  EXPECT_EQ(sniff(b, 1).confidence, kConfidenceDefinite);
  EXPECT_EQ(sniff(b, 0).type, types::text_plain);
  tarvok_reg_remove(child);
  EXPECT_EQ(sniff(b, 1).type, types::text_x_ruby);
}
