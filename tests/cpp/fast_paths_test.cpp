// The fast scans must answer exactly as the plain byte-at-a-time walks they replace. Each walk
// here is written the simple way and compared with the library over many random inputs built
// from the bytes that matter.
#include <random>
#include <string>
#include <vector>

#include "archive_builders.h"
#include "catalogue/type_ids.h"
#include "engine/engine.h"
#include "test_support.h"
#include "text/encoding_detect.h"
#include "text/text_scan.h"
#include "text/wide_units.h"

namespace {
// Newline style by walking byte by byte: a CR that is the last byte stops the walk uncounted;
// CR LF is one break; a lone CR or LF is its own kind.
int32_t walk_newline_style(const test::Bytes& b) {
  bool lf = false, crlf = false, cr = false;
  for (size_t i = 0; i < b.size(); i++) {
    if (b[i] == '\n') {
      lf = true;
    } else if (b[i] == '\r') {
      if (i + 1 == b.size()) break;
      if (b[i + 1] == '\n') {
        crlf = true;
        i++;
      } else {
        cr = true;
      }
    }
  }
  int kinds = int{lf} + int{crlf} + int{cr};
  if (kinds == 0) return kNewlineUnknown;
  if (kinds > 1) return kNewlineMixed;
  return lf ? kNewlineLf : (crlf ? kNewlineCrlf : kNewlineCr);
}

test::Bytes random_bytes(std::mt19937& rng, const std::string& alphabet, size_t max_len) {
  size_t len = std::uniform_int_distribution<size_t>(0, max_len)(rng);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  test::Bytes b(len);
  for (uint8_t& c : b) c = static_cast<uint8_t>(alphabet[pick(rng)]);
  return b;
}

// Charset kind without declarations: byte order mark, then UTF-8 validity checked byte by byte
// by the Unicode table of well-formed sequences, then windows-1252 when a byte is in 80-9F.
int32_t walk_charset(const test::Bytes& b, bool partial) {
  size_t n = b.size();
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return kCharsetUtf8;
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return kCharsetUtf16Be;
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return kCharsetUtf16Le;
  bool valid = true;
  for (size_t i = 0; i < n && valid;) {
    uint8_t c = b[i];
    size_t need = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (need == 0) {
      valid = false;
      break;
    }
    uint8_t lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    uint8_t hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    for (size_t k = 1; k < need; k++) {
      if (i + k >= n) {
        valid = partial;
        break;
      }
      uint8_t d = b[i + k];
      if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF)) {
        valid = false;
        break;
      }
    }
    if (!valid || i + need > n) break;
    i += need;
  }
  if (valid) return kCharsetUtf8;
  for (uint8_t c : b) {
    if (c >= 0x80 && c <= 0x9F) return kCharsetWindows1252;
  }
  return kCharsetIso88591;
}

TEST(FastPaths, CharsetMatchesTheByteWalk) {
  std::mt19937 rng(7);
  // ASCII runs long enough for word-at-a-time steps, and the bytes at every range boundary.
  const std::string ascii = "abcdefgh";
  const std::string edges("\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xEC"
                          "\xED\xEE\xEF\xF0\xF1\xF3\xF4\xF5\xFF\xBB\xFE",
                          25);
  for (int i = 0; i < 200000; i++) {
    const std::string alphabet = i % 4 == 0 ? edges : ascii + ascii + ascii + edges;
    test::Bytes b = random_bytes(rng, alphabet, i % 3 ? 20 : 200);
    for (int partial = 0; partial < 2; partial++) {
      SniffResult r;
      std::memset(&r, 0, sizeof r);
      tarvok_charset(b.data(), b.size(), partial, 0, 0, &r);
      ASSERT_EQ(r.charset, walk_charset(b, partial != 0))
          << "partial " << partial << " length " << b.size();
    }
  }
}

TEST(FastPaths, NewlineStyleMatchesTheByteWalk) {
  std::mt19937 rng(20240611);
  // Few letters between breaks, and long runs of text with rare breaks.
  const std::string dense = "a\r\n";
  const std::string sparse = std::string(30, 'x') + "\r\n";
  for (int i = 0; i < 200000; i++) {
    test::Bytes b = random_bytes(rng, i % 2 ? dense : sparse, i % 3 ? 12 : 300);
    ASSERT_EQ(tarvok_newline_style(b.data(), b.size()), walk_newline_style(b))
        << std::string(b.begin(), b.end());
  }
}
bool walk_binary_bytes(const test::Bytes& b) {
  for (uint8_t c : b) {
    if (c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F)) return true;
  }
  return false;
}

TEST(FastPaths, BinaryByteTestMatchesTheByteWalk) {
  std::mt19937 rng(11);
  std::string text = "text with some words, ";
  std::string controls;
  for (int c = 0; c < 0x21; c++) controls.push_back(static_cast<char>(c));
  controls += "\x7F\x80\x9F\xA0\xFF";
  for (int i = 0; i < 100000; i++) {
    // Mostly text with a rare control byte, or control bytes throughout.
    std::string alphabet = i % 2 ? text + text + text + controls.substr(i % 33, 1) + "\n\t\r"
                                 : controls;
    test::Bytes b = random_bytes(rng, alphabet, i % 3 ? 24 : 400);
    ASSERT_EQ(tarvok::has_binary_bytes(b.data(), b.size()), walk_binary_bytes(b))
        << std::string(b.begin(), b.end());
  }
}

// The one pass over text, the portable pass and the three walks it replaces agree on `b`.
void expect_text_pass_matches_walks(const test::Bytes& b, int i) {
  for (int partial = 0; partial < 2; partial++) {
    const tarvok::TextScan scan = tarvok::scan_text(b.data(), b.size(), partial != 0);
    ASSERT_EQ(scan.binary, walk_binary_bytes(b)) << i;
    const tarvok::TextScan portable = tarvok::scan_text_portable(b.data(), b.size(), partial != 0);
    ASSERT_EQ(std::memcmp(&scan, &portable, sizeof scan), 0) << i;
    if (scan.binary) continue;
    SniffResult r;
    std::memset(&r, 0, sizeof r);
    tarvok::finish_text(b.data(), b.size(), partial != 0, false, false, &r);
    ASSERT_EQ(r.charset, walk_charset(b, partial != 0)) << i << " partial " << partial;
    ASSERT_EQ(r.newline, walk_newline_style(b)) << i;
  }
}

// The one pass over text against the three walks it replaces, over inputs long enough to cross
// several blocks, with the bytes that end a block's fast step at every place.
TEST(FastPaths, OneTextPassMatchesTheThreeWalks) {
  std::mt19937 rng(18);
  const std::string plain = "the quick brown fox ";
  const std::string special =
      "\r\n\t\x0C\x1B\x01\x7F\x80\x9F\xA0\xBF\xC2\xC3\xDF\xE0\xE2\xED\xEF\xF0\xF4\xF5\xFF\xA9\x82";
  for (int i = 0; i < 100000; i++) {
    std::string alphabet = plain + plain + plain;
    // A few special bytes among the text, or special bytes throughout.
    if (i % 5 == 0) {
      alphabet = special;
    } else {
      for (int k = 0; k < 1 + i % 4; k++) alphabet += special[(i / 5 + 7 * k) % special.size()];
    }
    test::Bytes b = random_bytes(rng, alphabet, i % 3 ? 40 : 300);
    b.insert(b.begin(), 'x');  // no byte order mark: the charset comes from the bytes alone
    expect_text_pass_matches_walks(b, i);
  }
}

// Mostly well-formed UTF-8 (every sequence length, the leads whose second byte has a narrower
// range, C1 characters, line breaks) with a fault now and then: the blocks that are settled a
// sequence at a time, and sequences cut by a block's end or the text's.
TEST(FastPaths, OneTextPassMatchesTheWalksOnUtf8) {
  std::mt19937 rng(34);
  const std::vector<std::string> pieces = {
      "a", "e ", "\xD0\xB1", "\xC2\x85", "\xC2\xA0", "\xDF\xBF", "\xE0\xA0\x80",
      "\xE2\x82\xAC", "\xED\x9F\xBF", "\xEF\xBF\xBD", "\xF0\x90\x80\x80",
      "\xF4\x8F\xBF\xBF", "\xF3\xA0\x81\x81", "\r\n", "\n", "\r", "\t"};
  // Faults: a lone continuation, an overlong lead, a narrow second byte out of range, a lead
  // without its continuation, a byte beyond F4, a binary byte.
  const std::vector<std::string> faults = {"\x80", "\xC0\x80", "\xE0\x9F\x80", "\xED\xA0\x80",
                                           "\xF0\x8F\x80\x80", "\xF4\x90\x80\x80", "\xE2\x82",
                                           "\xF5", "\x01"};
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<size_t> fault(0, faults.size() - 1);
  for (int i = 0; i < 50000; i++) {
    std::string text = "x";
    const size_t count = std::uniform_int_distribution<size_t>(0, i % 3 ? 30 : 150)(rng);
    for (size_t k = 0; k < count; k++) text += pieces[piece(rng)];
    if (i % 4 == 0) text.insert(std::uniform_int_distribution<size_t>(1, text.size())(rng),
                                faults[fault(rng)]);
    // Cut anywhere, so sequences end cut off, too.
    if (i % 7 == 0) text.resize(std::uniform_int_distribution<size_t>(1, text.size())(rng));
    expect_text_pass_matches_walks(test::Bytes(text.begin(), text.end()), i);
  }
}

// Text that is all bytes from 80 up, all line breaks or all UTF-8 goes through whole blocks: the
// bytes looked at one by one stay a handful (the tail after the last block, one fault) however
// long the text.
TEST(FastPaths, TextPassLooksAtFewBytesOneByOne) {
#if !(defined(__SSE2__) || defined(_M_X64))
  GTEST_SKIP() << "the word step leaves every byte from 80 up to the byte loop";
#endif
  constexpr size_t kLength = 65536;
  const auto repeat = [](const std::string& unit) {
    std::string s;
    while (s.size() + unit.size() <= kLength) s += unit;
    return test::Bytes(s.begin(), s.end());
  };
  test::Bytes stray = repeat("plain ASCII text ");
  stray[kLength / 2] = 0xE9;
  const struct {
    const char* name;
    test::Bytes bytes;
  } cases[] = {
      {"FF bytes", test::Bytes(kLength, 0xFF)},
      {"CRLF lines", repeat("a line of text\r\n")},
      {"CR lines", repeat("a line\r")},
      {"Cyrillic UTF-8", repeat("\xD0\x91\xD1\x8A\xD0\xBB\xD0\xB3\xD0\xB0\xD1\x80\xD1\x81\xD0\xBA\xD0\xB8 ")},
      {"CJK UTF-8 lines", repeat("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n")},
      {"emoji UTF-8", repeat("\xF0\x9F\x98\x80 ")},
      {"Latin-1 text", repeat("caf\xE9 cr\xE8me ")},
      {"one stray byte", stray},
  };
  for (const auto& c : cases) {
    const uint64_t steps = tarvok::scan_text_byte_steps(c.bytes.data(), c.bytes.size(), false);
    EXPECT_LE(steps, 32u) << c.name;
  }
}

// UTF-16 units walked one by one: whether each is a character, the count below 100 and whether
// the last is a high surrogate still waiting for its low one.
bool walk_utf16_units(const test::Bytes& b, uint64_t start, uint64_t end, bool big,
                      uint64_t* narrow, bool* waiting) {
  *narrow = 0;
  *waiting = false;
  for (uint64_t i = start; i + 2 <= end; i += 2) {
    const uint32_t v = big ? (b[i] << 8) | b[i + 1] : (b[i + 1] << 8) | b[i];
    const bool control = v < 0x20 && v != 0x09 && v != 0x0A && v != 0x0C && v != 0x0D;
    if (control || v >= 0xFFFE) return false;
    const bool low = v >= 0xDC00 && v <= 0xDFFF;
    if (low != *waiting) return false;
    *waiting = v >= 0xD800 && v <= 0xDBFF;
    if (v < 0x100) (*narrow)++;
  }
  return true;
}

// The blocks of UTF-16 units checked at once against the unit walk, over text of ASCII, Latin-1,
// other characters, surrogates paired and stray (across a block's end too) and the units that
// are no characters; and every whole block is checked, so the unit loop gets at most the tail.
TEST(FastPaths, Utf16BlocksMatchTheUnitWalk) {
  std::mt19937 rng(16);
  const std::vector<uint32_t> units = {'a', ' ', '\n', '\r', '\t', 0xE9, 0x4E2D, 0x0430, 0xFF21,
                                       0xD83D, 0xDE00, 0, 0x01, 0x1F, 0xFFFE, 0xFFFF, 0x2028};
  std::uniform_int_distribution<size_t> pick(0, units.size() - 1);
  for (int i = 0; i < 50000; i++) {
    const bool big = i % 2 != 0;
    test::Bytes b;
    const size_t count = std::uniform_int_distribution<size_t>(0, i % 3 ? 20 : 120)(rng);
    for (size_t k = 0; k < count; k++) {
      // Mostly text, so that runs get long enough to reach a fault late.
      uint32_t u = i % 5 == 0 ? units[pick(rng)] : units[pick(rng) % 9];
      if (u == 0xD83D && i % 5 != 0) {
        for (uint32_t w : {0xD83Du, 0xDE00u}) {
          b.push_back(static_cast<uint8_t>(big ? w >> 8 : w));
          b.push_back(static_cast<uint8_t>(big ? w : w >> 8));
        }
        continue;
      }
      b.push_back(static_cast<uint8_t>(big ? u >> 8 : u));
      b.push_back(static_cast<uint8_t>(big ? u : u >> 8));
    }
    if (i % 7 == 0 && !b.empty()) b.pop_back();
    const uint64_t start = i % 11 == 0 ? 2 : 0;
    if (b.size() < start) continue;
    const uint64_t blocks_end = start + (b.size() - start) / 16 * 16;
    const tarvok::WideRun run = tarvok::check_utf16_blocks(b.data(), b.size(), start, big);
    uint64_t narrow;
    bool waiting;
    const bool ok = walk_utf16_units(b, start, blocks_end, big, &narrow, &waiting);
    ASSERT_EQ(run.ok, ok) << i;
    if (!ok) continue;
#if defined(__SSE2__) || defined(_M_X64)
    ASSERT_EQ(run.end, blocks_end) << i;
#endif
    walk_utf16_units(b, start, run.end, big, &narrow, &waiting);
    ASSERT_EQ(run.narrow, narrow) << i;
    ASSERT_EQ(run.high_surrogate, waiting) << i;
  }
}

// The newline style of UTF-16 text, whose blocks without a break are stepped over, against a
// walk over its units: a CR that is the last unit stops the walk uncounted.
TEST(FastPaths, Utf16NewlineStyleMatchesTheUnitWalk) {
  std::mt19937 rng(1016);
  const std::vector<uint32_t> units = {'a', 'b', ' ', '\n', '\r', 0x0D0A, 0x0A0D, 0x4E2D};
  std::uniform_int_distribution<size_t> pick(0, units.size() - 1);
  for (int i = 0; i < 50000; i++) {
    const bool big = i % 2 != 0;
    test::Bytes b;
    const size_t count = std::uniform_int_distribution<size_t>(0, i % 3 ? 24 : 200)(rng);
    std::vector<uint32_t> text;
    for (size_t k = 0; k < count; k++) {
      // Breaks rare in most inputs, so that whole blocks go without one.
      const uint32_t u = i % 4 == 0 || k % 13 == 0 ? units[pick(rng)] : 'a';
      text.push_back(u);
      b.push_back(static_cast<uint8_t>(big ? u >> 8 : u));
      b.push_back(static_cast<uint8_t>(big ? u : u >> 8));
    }
    bool lf = false, crlf = false, cr = false;
    for (size_t k = 0; k < text.size(); k++) {
      if (text[k] == '\n') {
        lf = true;
      } else if (text[k] == '\r') {
        if (k + 1 == text.size()) break;
        if (text[k + 1] == '\n') {
          crlf = true;
          k++;
        } else {
          cr = true;
        }
      }
    }
    const int kinds = int{lf} + int{crlf} + int{cr};
    const int32_t expected = kinds == 0   ? kNewlineUnknown
                             : kinds > 1  ? kNewlineMixed
                             : lf         ? kNewlineLf
                             : crlf       ? kNewlineCrlf
                                          : kNewlineCr;
    const auto kind = big ? tarvok::WideText::kUtf16Be : tarvok::WideText::kUtf16Le;
    ASSERT_EQ(tarvok::wide_newline_style(b.data(), b.size(), kind), expected) << i;
  }
}

// The first enabled row of the group that matches, walking the whole table.
TypeId walk_group(uint8_t group, const uint8_t* data, uint64_t len) {
  for (int32_t i = 0; i < tarvok_n_sigs; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    if (row.group == group && row.disabled < 0 && tarvok_match_row(&row, data, len)) {
      return row.type;
    }
  }
  return -1;
}

TEST(FastPaths, GroupScanMatchesTheTableWalk) {
  TARVOK_REQUIRE_CORPUS();
  std::vector<test::Bytes> inputs;
  for (const test::TruthRow& row : test::truth_rows()) {
    test::Bytes b = test::read_file(test::corpus_dir() + "/" + row.file);
    inputs.push_back(b);
    if (b.size() > 16) inputs.push_back(test::Bytes(b.begin(), b.begin() + 16));
  }
  // Each row's own pattern, so that every row is seen to match somewhere.
  for (int32_t i = 0; i < tarvok_n_sigs; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    test::Bytes b(row.offset + row.length + 600, 0x20);
    std::copy(row.pattern, row.pattern + row.length, b.begin() + row.offset);
    inputs.push_back(b);
    // After leading whitespace, and cut short by one byte.
    test::Bytes spaced = test::concat({test::bytes(" \t\r\n"), b});
    inputs.push_back(spaced);
    if (row.offset + row.length > 0) {
      inputs.push_back(test::Bytes(b.begin(), b.begin() + row.offset + row.length - 1));
    }
  }
  int hits = 0;
  for (const test::Bytes& b : inputs) {
    for (int group = 0; group < 9; group++) {
      uint8_t g = static_cast<uint8_t>(group);
      TypeId expect = walk_group(g, b.data(), b.size());
      ASSERT_EQ(tarvok::scan_group(g, b.data(), b.size()), expect) << "group " << group;
      hits += expect >= 0;
    }
  }
  EXPECT_GT(hits, tarvok_n_sigs);
}
// The content types the ZIP probe looks for in "[Content_Types].xml", in the probe's order.
struct ContentTypeRow {
  const char* text;
  TypeId type;
};
namespace types = tarvok::types;
const ContentTypeRow kContentTypeRows[] = {
    {"wordprocessingml.template.main+xml",
     types::application_vnd_openxmlformats_officedocument_wordprocessingml_template},
    {"ms-word.template.macroEnabledTemplate.main+xml",
     types::application_vnd_ms_word_template_macroenabled_12},
    {"ms-word.document.macroEnabled.main+xml",
     types::application_vnd_ms_word_document_macroenabled_12},
    {"spreadsheetml.template.main+xml",
     types::application_vnd_openxmlformats_officedocument_spreadsheetml_template},
    {"ms-excel.template.macroEnabled.main+xml",
     types::application_vnd_ms_excel_template_macroenabled_12},
    {"ms-excel.sheet.macroEnabled.main+xml", types::application_vnd_ms_excel_sheet_macroenabled_12},
    {"presentationml.template.main+xml",
     types::application_vnd_openxmlformats_officedocument_presentationml_template},
    {"ms-powerpoint.template.macroEnabled.main+xml",
     types::application_vnd_ms_powerpoint_template_macroenabled_12},
    {"presentationml.slideshow.main+xml",
     types::application_vnd_openxmlformats_officedocument_presentationml_slideshow},
    {"ms-powerpoint.slideshow.macroEnabled.main+xml",
     types::application_vnd_ms_powerpoint_slideshow_macroenabled_12},
    {"ms-powerpoint.presentation.macroEnabled.main+xml",
     types::application_vnd_ms_powerpoint_presentation_macroenabled_12},
};

TEST(FastPaths, ContentTypeSearchMatchesAPlainSearch) {
  constexpr size_t kSearched = 8192;  // decoded bytes of "[Content_Types].xml" the probe reads
  const std::string name = "[Content_Types].xml";
  const size_t data_start = 30 + name.size();  // the entry comes first, with no extra field
  std::mt19937 rng(3);
  const std::string filler = "abcdeilmnoprstx.+ \"<>/=";
  for (int i = 0; i < 3000; i++) {
    // Random text with rows (or their near misses) dropped in, some across the searched limit.
    std::string text;
    size_t target = std::uniform_int_distribution<size_t>(0, 9000)(rng);
    while (text.size() < target) {
      if (rng() % 8 == 0) {
        std::string row = kContentTypeRows[rng() % 11].text;
        if (rng() % 3 == 0) row.erase(rng() % row.size(), 1);
        // Now and then the row ends just before, at or just after the end of the searched bytes.
        if (rng() % 4 == 0 && text.size() + row.size() + 2 < kSearched) {
          text.resize(kSearched - row.size() + rng() % 5 - 2, 'x');
        }
        text += row;
      } else {
        text += filler[rng() % filler.size()];
      }
    }
    test::Bytes zip = test::zip_archive({test::zip_entry(name, text), test::zip_entry("word/x")});
    ASSERT_EQ(std::string(zip.begin() + data_start, zip.begin() + data_start + text.size()), text);
    const std::string searched(zip.begin() + data_start,
                               zip.begin() + std::min(zip.size(), data_start + kSearched));
    TypeId expect = types::application_vnd_openxmlformats_officedocument_wordprocessingml_document;
    for (const ContentTypeRow& row : kContentTypeRows) {
      if (searched.find(row.text) != std::string::npos) {
        expect = row.type;
        break;
      }
    }
    int32_t encrypted = 0;
    ASSERT_EQ(tarvok_read_zip(zip.data(), zip.size(), 1, nullptr, 0, 0, &encrypted), expect)
        << "case " << i;
  }
}
}  // namespace
