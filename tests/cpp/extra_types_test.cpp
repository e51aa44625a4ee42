// Built-in extra types in the tree, and the extra rules' step switched on and off.
#include <gtest/gtest.h>

#include <cstring>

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
