#include "engine/can_decide.h"
#include "engine/plan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/type_ids.h"
#include "extra/extra.h"
#include "test_support.h"

namespace types = tarvok::types;
using test::Bytes;

namespace {
const Bytes kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

Bytes be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

Bytes png_chunk(const char* type, uint32_t length) {
  return test::concat({be32(length), test::bytes(type), Bytes(length + 4, 0x11)});
}

// A PNG: signature, IHDR, an optional chunk, then IDAT; `idat_at` receives where the IDAT
// chunk header ends.
Bytes png_file(const char* extra_chunk, size_t* idat_header_end) {
  Bytes out = test::concat({kPngSignature, png_chunk("IHDR", 13)});
  if (extra_chunk) out = test::concat({out, png_chunk(extra_chunk, 8)});
  *idat_header_end = out.size() + 8;
  return test::concat({out, png_chunk("IDAT", 40), png_chunk("IEND", 0)});
}

// Sniffs the first `have` bytes as a stream would and asks for the decision.
int decide(const Bytes& b, size_t have, uint64_t total, const SniffOptions& o) {
  SniffOptions opts = o;
  opts.partial = total != 0 && have >= total ? 0 : 1;
  SniffResult r;
  tarvok_sniff(b.data(), have, &opts, &r);
  return tarvok_can_decide(b.data(), have, total, &opts, &r);
}

// The shortest prefix on which the decision says final, or SIZE_MAX.
size_t first_final(const Bytes& b, uint64_t total, const SniffOptions& o) {
  for (size_t k = 0; k <= b.size(); k++) {
    if (decide(b, k, total, o)) return k;
  }
  return SIZE_MAX;
}

bool same_answer(const SniffResult& a, const SniffResult& b) {
  return a.type == b.type && a.confidence == b.confidence && a.charset == b.charset &&
         (a.charset != kCharsetNamed || std::strcmp(a.charset_name, b.charset_name) == 0) &&
         a.newline == b.newline && a.encrypted == b.encrypted &&
         std::strncmp(a.interpreter, b.interpreter, kInterpreterSize) == 0;
}

std::string describe(const SniffResult& r) {
  return test::type_name(r.type) + " conf=" + std::to_string(r.confidence) +
         " cs=" + std::to_string(r.charset) + " nl=" + std::to_string(r.newline) +
         " enc=" + std::to_string(r.encrypted) +
         " interp=" + std::string(r.interpreter, strnlen(r.interpreter, kInterpreterSize));
}

SniffOptions with_flags(int context, const char* supplied, int apache, int no_sniff) {
  SniffOptions o = test::options_for(context, supplied);
  o.check_apache_bug = apache;
  o.no_sniff = no_sniff;
  return o;
}

SniffOptions with_extra(int context) {
  SniffOptions o = test::options_for(context);
  o.extra = 1;
  return o;
}

// What a stream made of `b`, pushed `chunk` bytes at a time and closed, answered.
struct StreamRun {
  bool answered = false;
  SniffResult answer{};
  uint64_t decided_at = 0;  // as StreamDecision::decided_at
  uint64_t answered_with = 0;  // the bytes in when it answered
  size_t looks = 0;         // looks that sniffed (not cut short by the wait)
};

StreamRun run_stream(const Bytes& b, size_t chunk, const StreamLimits& limits,
                     const SniffOptions& options) {
  StreamRun run;
  StreamState state{};
  const uint64_t bound = tarvok_stream_bound(&limits);
  const uint64_t end = bound != 0 && bound < b.size() ? bound : b.size();
  uint64_t filled = 0;
  bool at_end = false;
  for (;;) {
    // The reader's last piece: the stream is told once it holds what it keeps and the data has
    // ended, or a push more after it stopped keeping bytes.
    const bool final = at_end || (filled >= end && end == b.size());
    at_end = filled >= end;
    const uint64_t wait = state.wait_until;
    SniffResult r;
    const StreamDecision d =
        tarvok_stream_decide(b.data(), filled, final ? 1 : 0, &limits, &options, &state, &r);
    if (d.answered || wait <= filled || final) run.looks++;
    if (d.answered) {
      run.answered = true;
      run.answer = r;
      run.decided_at = d.decided_at;
      run.answered_with = filled;
      return run;
    }
    if (final) return run;
    filled = std::min<uint64_t>(end, filled + chunk);
  }
}

// The sniff of the first `n` bytes as a prefix (the whole of b when n is 0).
SniffResult as_prefix(const Bytes& b, uint64_t n, const SniffOptions& options) {
  if (n == 0) return test::sniff(b, options);
  SniffOptions o = options;
  o.partial = 1;
  return test::sniff(Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)), o);
}

struct FirstFinalCase {
  const char* what;
  Bytes data;
  SniffOptions options;
  uint64_t total;
  size_t expected;  // SIZE_MAX: never before the end
};
}  // namespace

TEST(CanDecide, WhereEachStreamFirstSettles) {
  size_t png_idat = 0;
  const Bytes png = png_file("tEXt", &png_idat);
  Bytes gif = test::concat({test::bytes("GIF89a"), Bytes(40, 0x01)});
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
  Bytes zip = test::concat({test::lit("PK\x03\x04"), Bytes(300, 0x00)});
  Bytes ole2 = test::concat({{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, Bytes(300, 0)});
  Bytes matroska = test::concat({{0x1A, 0x45, 0xDF, 0xA3}, Bytes(300, 0x01)});
  Bytes gzip = test::concat({{0x1F, 0x8B, 0x08}, Bytes(300, 0x00)});
  Bytes mp4 = test::concat(
      {be32(24), test::bytes("ftypisom"), be32(0), test::bytes("isommp41"), Bytes(30, 0x00)});
  Bytes text = test::bytes("plain words, no binary bytes at all\n");
  Bytes woff = test::concat({test::bytes("wOFF"), Bytes(60, 0x00)});
  const FirstFinalCase cases[] = {
      {"gif once its signature is in", gif, with_flags(0, nullptr, 0, 0), 0, 6},
      {"png at the first IDAT chunk header", png, with_flags(0, nullptr, 0, 0), 0, png_idat},
      {"jpeg once byte 3 is in", jpeg, with_flags(0, nullptr, 0, 0), 0, 4},
      {"zip waits for the end in context 0", zip, with_flags(0, nullptr, 0, 0), 0, SIZE_MAX},
      {"zip in context 1 once the mp4 test has byte 4", zip, with_flags(1, nullptr, 0, 0), 0, 5},
      {"ole2 waits for the end", ole2, with_flags(0, nullptr, 0, 0), 0, SIZE_MAX},
      {"matroska waits for the end", matroska, with_flags(0, nullptr, 0, 0), 0, SIZE_MAX},
      {"gzip waits for the end", gzip, with_flags(0, nullptr, 0, 0), 0, SIZE_MAX},
      {"mp4 once the ftyp box is whole", mp4, with_flags(0, nullptr, 0, 0), 0, 24},
      {"mp4 in context 1", mp4, with_flags(1, nullptr, 0, 0), 0, 24},
      {"text never before the end", text, with_flags(0, nullptr, 0, 0), 0, SIZE_MAX},
      {"text with a declared total at the total", text, with_flags(0, nullptr, 0, 0), text.size(),
       text.size()},
      {"supplied text/html waits for the end", gif, with_flags(0, "text/html", 0, 0), 0, SIZE_MAX},
      {"supplied application/pdf stands at once", gif, with_flags(0, "application/pdf", 0, 0), 0,
       0},
      {"apache bug: the third byte settles",
       {0x00, 0xFF, 0x41, 0x42},
       with_flags(1, "text/plain", 1, 0),
       0,
       3},
      {"no_sniff: a supplied image stands at once", gif, with_flags(1, "image/png", 0, 1), 0, 0},
      {"supplied image/png over gif bytes", gif, with_flags(0, "image/png", 0, 0), 0, 6},
      // The Embedded OpenType row comes first; its byte 34 settles it.
      {"font context", woff, with_flags(4, nullptr, 0, 0), 0, 35},
      {"a context above 4 is the font context", woff, with_flags(9, nullptr, 0, 0), 0, 35},
      {"a negative context is the font context", woff, with_flags(-1, nullptr, 0, 0), 0, 35},
  };
  for (const FirstFinalCase& c : cases) {
    EXPECT_EQ(first_final(c.data, c.total, c.options), c.expected) << c.what;
  }
}

TEST(CanDecide, ShortPrefixesStayOpen) {
  const SniffOptions ctx0 = test::options_for(0);
  EXPECT_EQ(decide({0x00, 0x00}, 2, 0, ctx0), 0);  // the icon rows are still open
  EXPECT_EQ(decide(test::bytes("ab"), 2, 0, ctx0), 0);
  EXPECT_EQ(decide({0x00, 0xFF}, 2, 0, with_flags(1, "text/plain", 1, 0)), 0);
  // Every declared byte in settles anything, text included.
  EXPECT_EQ(decide(test::bytes("ab"), 2, 2, ctx0), 1);
}

TEST(CanDecide, AnswerOfTheProbesDecides) {
  const SniffOptions ctx0 = test::options_for(0);
  // An animated PNG is named as soon as its control chunk header shows: no need to wait for the
  // image data then.
  size_t idat = 0;
  const Bytes apng = png_file("acTL", &idat);
  const size_t actl_header_end = kPngSignature.size() + 25 + 8;
  EXPECT_EQ(first_final(apng, 0, ctx0), actl_header_end);
  EXPECT_EQ(test::sniff(Bytes(apng.begin(), apng.begin() + actl_header_end), ctx0).type,
            types::image_apng);

  // Ogg waits while the probe has named no codec, and settles once it has.
  Bytes page = test::concat({test::lit("OggS\0\x02"),
                             Bytes(20, 0x00),
                             {0x01, 19},
                             test::bytes("OpusHead"),
                             Bytes(11, 0x01)});
  const size_t codec_named = 27 + 1 + 8;
  EXPECT_EQ(test::sniff(Bytes(page.begin(), page.begin() + codec_named - 1), ctx0).type,
            types::application_ogg);
  EXPECT_EQ(first_final(page, 0, ctx0), codec_named);
  EXPECT_EQ(test::sniff(Bytes(page.begin(), page.begin() + codec_named), ctx0).type,
            types::audio_opus);
}

// Ogg pages that never name a codec: the probe's answer is final after its page limit or at a
// broken page, for Ogg and for a registered kind of it; only a cut page waits.
TEST(CanDecide, OggWithoutACodecSettlesAtThePageLimit) {
  const Bytes page = test::concat({test::lit("OggS\0\x02"), Bytes(20, 0x00), {0x01, 10},
                                   Bytes(10, 0x00)});
  const size_t page_size = page.size();
  const Bytes four_pages = test::concat({page, page, page, page, Bytes(50, 0x00)});
  const Bytes broken = test::concat({page, test::bytes("OggX"), Bytes(50, 0x00)});
  const uint8_t mark[4] = {'O', 'g', 'g', 'S'};
  const SniffOptions ctx0 = test::options_for(0);
  for (bool registered : {false, true}) {
    TypeId child = tarvok::kNoType;
    if (registered) {
      child = tarvok_reg_add("audio/x-tarvok-ogg-child", types::application_ogg, 1, 0, mark,
                             nullptr, 4);
      ASSERT_GE(child, tarvok::kCatalogueSize);
    }
    const TypeId expected = registered ? child : types::application_ogg;
    EXPECT_EQ(first_final(four_pages, 0, ctx0), 4 * page_size) << registered;
    EXPECT_EQ(test::sniff(four_pages, ctx0).type, expected);
    EXPECT_EQ(first_final(broken, 0, ctx0), page_size + 4) << registered;
    // A cut payload could still open with a codec header.
    EXPECT_EQ(decide(page, page_size - 1, 0, ctx0), 0);
    if (registered) tarvok_reg_remove(child);
  }
}

// Cases where a longer prefix changes the answer although the literal rules would already call
// it final; the decision must wait for them.
TEST(CanDecide, LaterBytesThatStillChangeTheAnswer) {
  struct Case {
    const char* what;
    Bytes data;
    SniffOptions options;
    TypeId whole;
  };
  Bytes short_box = test::concat({be32(8), test::bytes("ftypmp42"), Bytes(8, 0x00)});
  Bytes padded_webm = {0x1A, 0x45, 0xDF, 0xA3, 0x42, 0x82, 0x88};
  padded_webm.resize(100, 0x00);
  padded_webm = test::concat({padded_webm, test::bytes("webm"), Bytes(4, 0x00)});
  // A DocType element right behind a zero DocType value, then zero padding before "webm".
  Bytes second_doc_type = {0x1A, 0x45, 0xDF, 0xA3, 0x42, 0x82, 0x81, 0x00, 0x42, 0x82, 0x88};
  second_doc_type.resize(100, 0x00);
  second_doc_type = test::concat({second_doc_type, test::bytes("webm"), Bytes(4, 0x00)});
  Bytes mp3 = {0xFF, 0xFB, 0x90, 0x00};
  mp3.resize(417, 0x00);
  mp3 = test::concat({mp3, {0xFF, 0xFB, 0x90, 0x00}, Bytes(10, 0x00)});
  const Case cases[] = {
      {"an ftyp box of 8 bytes is still mp4 at 12", short_box, test::options_for(1),
       types::video_mp4},
      {"same in the audio and video context", short_box, test::options_for(3), types::video_mp4},
      {"same for a supplied video type", short_box, test::options_for(1, "video/x-foo"),
       types::video_mp4},
      {"webm whose doc type follows zero padding", padded_webm, test::options_for(1),
       types::video_webm},
      {"webm whose second doc type follows zero padding", second_doc_type, test::options_for(1),
       types::video_webm},
      {"mp3 once the second frame header is in", mp3, test::options_for(1), types::audio_mpeg},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(test::sniff(c.data, c.options).type, c.whole) << c.what;
    size_t k = first_final(c.data, 0, c.options);
    ASSERT_LT(k, c.data.size()) << c.what;
    SniffOptions o = c.options;
    o.partial = 1;
    Bytes prefix(c.data.begin(), c.data.begin() + k);
    EXPECT_EQ(test::sniff(prefix, o).type, c.whole) << c.what << " decided at " << k;
  }
}

// An ftyp box that claims fewer than 12 bytes: sizes 0, 4 and 8 can still be MP4 at 12 bytes,
// any other size never (the check wants a multiple of 4), so those settle at once.
TEST(CanDecide, ShortFtypBoxes) {
  const SniffOptions ctx1 = test::options_for(1);
  for (uint32_t size = 0; size < 12; size++) {
    const Bytes b = test::concat({be32(size), test::bytes("ftypmp42"), Bytes(8, 0x00)});
    const size_t expected = size % 4 == 0 ? 12 : 8;
    EXPECT_EQ(first_final(b, 0, ctx1), expected) << "box size " << size;
  }
}

// A WebM answer from the audio and video check is no Matroska signature answer: a registered
// kind of it settles the stream once its bytes are in, however the bytes were pushed.
TEST(CanDecide, WebmWithRegisteredChildDoesNotWaitForTheEnd) {
  constexpr uint32_t kAt = 2000;
  Bytes b = {0x1A, 0x45, 0xDF, 0xA3, 0x42, 0x82, 0x84, 'w', 'e', 'b', 'm'};
  b.resize(3000, 0x00);
  const uint8_t mark[4] = {'M', 'A', 'R', 'K'};
  std::memcpy(b.data() + kAt, mark, sizeof mark);
  TypeId child = tarvok_reg_add("video/x-marked", types::video_webm, 1, kAt, mark, nullptr, 4);
  ASSERT_GE(child, tarvok::kCatalogueSize);
  const SniffOptions ctx0 = test::options_for(0);
  for (size_t chunk : {size_t{1}, size_t{512}, size_t{3000}}) {
    size_t decided_at = 0;
    SniffResult r;
    for (size_t filled = chunk; filled <= b.size() && decided_at == 0; filled += chunk) {
      if (tarvok::stream_sniff(b.data(), filled, 0, false, ctx0, &r)) {
        decided_at = filled;
      } else {
        ASSERT_EQ(tarvok::stream_wait_until(b.data(), filled, ctx0, r), 0u)
            << "chunk " << chunk << " at " << filled;
      }
    }
    EXPECT_EQ(r.type, child) << "chunk " << chunk;
    EXPECT_LE(decided_at, ((kAt + 4 + chunk - 1) / chunk) * chunk) << "chunk " << chunk;
  }
  // A Matroska signature answer does wait: its probe reads the whole resource.
  Bytes mkv = {0x1A, 0x45, 0xDF, 0xA3, 0x42, 0x82, 0x88, 'm', 'a', 't', 'r', 'o', 's', 'k', 'a'};
  mkv.resize(3000, 0x00);
  SniffResult m;
  ASSERT_FALSE(tarvok::stream_sniff(mkv.data(), mkv.size(), 0, false, ctx0, &m));
  EXPECT_EQ(tarvok::stream_wait_until(mkv.data(), mkv.size(), ctx0, m), tarvok::kStreamEnd);
  tarvok_reg_remove(child);
}

TEST(CanDecide, RegisteredSignaturesFurtherOn) {
  Bytes binary(1000, 0x01);
  const SniffOptions ctx0 = test::options_for(0);
  // Without registrations, a declared 1000-byte binary settles once the HDF5 row at 512 fails on
  // its first byte.
  EXPECT_EQ(first_final(binary, 1000, ctx0), 513u);

  const uint8_t far[4] = {0x01, 0x01, 0x01, 0x01};
  TypeId id =
      tarvok_reg_add("application/x-far", types::application_octet_stream, 1, 600, far, nullptr, 4);
  ASSERT_GE(id, tarvok::kCatalogueSize);
  EXPECT_EQ(first_final(binary, 1000, ctx0), 604u);
  EXPECT_EQ(first_final(Bytes(binary.begin(), binary.begin() + 550), 550, ctx0), 513u);
  tarvok_reg_remove(id);

  // A chain: parent under octet-stream, then two children under it; the earlier slot, whose
  // pattern lies further on, wins once it is in.
  const uint8_t near[2] = {0x01, 0x01};
  TypeId parent = tarvok_reg_add("application/x-chain", types::application_octet_stream, 1, 0, near,
                                 nullptr, 2);
  TypeId late = tarvok_reg_add("application/x-chain-late", parent, 1, 700, far, nullptr, 4);
  TypeId early = tarvok_reg_add("application/x-chain-early", parent, 1, 0, near, nullptr, 2);
  ASSERT_GE(early, tarvok::kCatalogueSize);
  SniffResult whole = test::sniff(binary, ctx0);
  EXPECT_EQ(whole.type, late);
  size_t k = first_final(binary, 1000, ctx0);
  EXPECT_GE(k, 704u);
  SniffOptions partial = ctx0;
  partial.partial = 1;
  EXPECT_EQ(test::sniff(Bytes(binary.begin(), binary.begin() + k), partial).type, late);
  tarvok_reg_remove(early);
  tarvok_reg_remove(late);
  tarvok_reg_remove(parent);
}

// Once every declared byte is in, the buffer is the whole resource: it is sniffed as such, not
// as a prefix (a cut UTF-8 sequence at the end is then no longer taken for UTF-8).
TEST(CanDecide, StreamWithEveryDeclaredByteIsWhole) {
  const Bytes text = test::lit("caf\xC3\xA9 au lait \xE2\x82");
  const SniffOptions ctx0 = test::options_for(0);
  SniffOptions as_prefix = ctx0;
  as_prefix.partial = 1;
  const SniffResult whole = test::sniff(text, ctx0);
  ASSERT_NE(test::sniff(text, as_prefix).charset, whole.charset);
  SniffResult r;
  ASSERT_TRUE(tarvok::stream_sniff(text.data(), text.size(), text.size(), false, ctx0, &r));
  EXPECT_TRUE(same_answer(r, whole)) << describe(r) << " vs " << describe(whole);
  // Without a total the same bytes stay open: more may come.
  EXPECT_FALSE(tarvok::stream_sniff(text.data(), text.size(), 0, false, ctx0, &r));
  EXPECT_EQ(tarvok::stream_wait_until(text.data(), tarvok::kHeaderSize, ctx0, r), tarvok::kStreamEnd);
  EXPECT_EQ(tarvok::stream_wait_until(text.data(), tarvok::kHeaderSize - 1, ctx0, r), 0u);
}

// With the extra rules, text is answered once their reach is in, as that prefix's answer;
// without them it waits for the end. Linear: a stream re-sniffs nothing before the reach.
TEST(CanDecide, TextSettlesAtTheReachOfTheExtraRules) {
  Bytes text;
  while (text.size() < 3 * tarvok::kExtraReach) {
    const Bytes line = test::bytes("def answer(x):\n    return x * 42\n\n");
    text.insert(text.end(), line.begin(), line.end());
  }
  SniffOptions with_extra = test::options_for(0);
  with_extra.extra = 1;
  const SniffOptions without = test::options_for(0);
  SniffResult r;
  for (size_t filled : {size_t{4096}, static_cast<size_t>(tarvok::kExtraReach) - 1}) {
    EXPECT_FALSE(tarvok::stream_sniff(text.data(), filled, 0, false, with_extra, &r)) << filled;
    EXPECT_EQ(tarvok::stream_wait_until(text.data(), filled, with_extra, r), tarvok::kExtraReach);
  }
  ASSERT_TRUE(tarvok::stream_sniff(text.data(), tarvok::kExtraReach, 0, false, with_extra, &r));
  SniffOptions prefix = with_extra;
  prefix.partial = 1;
  const Bytes head(text.begin(), text.begin() + tarvok::kExtraReach);
  EXPECT_TRUE(same_answer(r, test::sniff(head, prefix)));
  const TypeId answered = r.type;
  EXPECT_FALSE(tarvok::stream_sniff(text.data(), text.size(), 0, false, without, &r));
  EXPECT_EQ(tarvok::stream_wait_until(text.data(), text.size(), without, r), tarvok::kStreamEnd);
  // A registered signature beyond the reach keeps the stream open until its bytes are in.
  const uint8_t mark[2] = {'d', 'e'};
  const uint32_t at = 2 * tarvok::kExtraReach;
  const TypeId late = tarvok_reg_add("text/x-late-mark", answered, 1, at, mark,
                                     nullptr, 2);
  ASSERT_GE(late, tarvok::kCatalogueSize);
  EXPECT_FALSE(tarvok::stream_sniff(text.data(), tarvok::kExtraReach, 0, false, with_extra, &r));
  tarvok_reg_remove(late);
}

// The stream's promise: with the total declared (and within the cap) an answer is the whole's;
// an answer on a prefix that the rest could still change names that prefix. The first two are
// content whose bytes after the reach of the extra rules change the answer.
TEST(StreamDecide, EarlyAnswersAreTheWholesOrNameTheirPrefix) {
  constexpr uint64_t kReach = tarvok::kExtraReach;
  Bytes latin(72006, 'a');
  for (size_t i = 80; i < latin.size(); i += 80) latin[i] = '\n';
  latin[kReach + 100] = 0xE9;
  Bytes json = test::bytes("[");
  while (json.size() < 70000) {
    const Bytes item = test::bytes("{\"id\": 12345, \"name\": \"entry\"},\n");
    json.insert(json.end(), item.begin(), item.end());
  }
  json.back() = '!';  // junk at the end: no longer JSON
  const Bytes gif = test::concat({test::bytes("GIF89a"), Bytes(5000, 0x01)});
  Bytes text(9000, 'x');
  const TypeId gif_id = types::image_gif;
  const SniffOptions extra = with_extra(0);
  const SniffOptions plain = test::options_for(0);
  struct Case {
    const char* what;
    const Bytes& data;
    SniffOptions options;
    uint64_t total;  // 1: the data's length
    uint64_t cap;
    bool hold_gif;
    uint64_t answered_with;  // bytes in when the stream answers (0: the data's length)
    uint64_t decided_at;     // 1: the bytes in when it answered
  };
  const Case cases[] = {
      {"latin-1 after the reach, total declared: waits", latin, extra, 1, 0, false, 0, 0},
      {"the same within a larger cap", latin, extra, 1, 4 << 20, false, 0, 0},
      {"no total: the reach answers its prefix", latin, extra, 0, 0, false, kReach, 1},
      {"a total beyond the cap: the reach answers", latin, extra, 1, 70000, false, kReach, 1},
      {"json cut by junk, total declared: waits", json, extra, 1, 0, false, 0, 0},
      {"json without a total: the reach answers", json, extra, 0, 0, false, kReach, 1},
      {"without the extra rules text waits", latin, plain, 0, 0, false, 0, 0},
      {"text at the cap is a prefix", text, plain, 0, 4096, false, 4096, 1},
      {"gif settles early: the whole's answer", gif, plain, 0, 0, false, 512, 0},
      {"gif at a cap past its signature: the whole's", gif, plain, 0, 100, false, 100, 0},
      {"a held gif waits for the end", gif, plain, 0, 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    const uint64_t total = c.total == 1 ? c.data.size() : c.total;
    const StreamLimits limits = {total, c.cap, c.hold_gif ? &gif_id : nullptr,
                                 c.hold_gif ? 1u : 0u};
    const StreamRun run = run_stream(c.data, 512, limits, c.options);
    ASSERT_TRUE(run.answered) << c.what;
    const uint64_t with = c.answered_with != 0 ? c.answered_with : c.data.size();
    EXPECT_EQ(run.answered_with, with) << c.what;
    EXPECT_EQ(run.decided_at, c.decided_at == 1 ? with : c.decided_at) << c.what;
    EXPECT_TRUE(same_answer(run.answer, as_prefix(c.data, run.decided_at, c.options)))
        << c.what << ": " << describe(run.answer);
  }
  // The promise has teeth: the prefix answers of the first two differ from the whole's.
  SniffOptions prefix = extra;
  prefix.partial = 1;
  const Bytes latin_head(latin.begin(), latin.begin() + kReach);
  EXPECT_NE(test::sniff(latin_head, prefix).charset, test::sniff(latin, extra).charset);
  const Bytes json_head(json.begin(), json.begin() + kReach);
  EXPECT_NE(test::sniff(json_head, prefix).type, test::sniff(json, extra).type);
}

// Looks before the bound a stream can only wait for are skipped: text with a declared total is
// sniffed a few times, not once per piece.
TEST(StreamDecide, WaitingStreamsDoNotLookAgain) {
  const Bytes text(200000, 'a');
  const StreamLimits limits = {text.size(), 0, nullptr, 0};
  const StreamRun run = run_stream(text, 100, limits, with_extra(0));
  ASSERT_TRUE(run.answered);
  EXPECT_LE(run.looks, 20u);
  EXPECT_EQ(tarvok_stream_bound(&limits), text.size());
  const StreamLimits capped = {text.size(), 4096, nullptr, 0};
  EXPECT_EQ(tarvok_stream_bound(&capped), 4096u);
  const StreamLimits moot = {1000, 4096, nullptr, 0};
  EXPECT_EQ(tarvok_stream_bound(&moot), 1000u);
}

// The signature groups a sniff consults under each set of options, read from its plan.
TEST(CanDecide, PlanGroupsFollowTheOptions) {
  struct Case {
    SniffOptions options;
    const char* groups;  // '1' where in play, groups 0 to 6
    bool audio_video;
  };
  const Case cases[] = {
      {with_flags(0, nullptr, 0, 0), "1111011", true},
      {with_flags(1, nullptr, 0, 0), "1111010", true},
      {with_flags(0, "*/*", 0, 1), "0111011", true},
      {with_flags(0, "image/png", 0, 1), "0000000", false},
      {with_flags(0, "text/plain", 1, 0), "0000001", false},
      {with_flags(1, "text/plain", 1, 0), "0000000", false},
      {with_flags(1, "image/gif", 0, 0), "0010000", false},
      {with_flags(1, "audio/mpeg", 0, 0), "0001000", true},
      {with_flags(1, "application/ogg", 0, 0), "0001000", true},
      {with_flags(1, "application/pdf", 0, 0), "0000000", false},
      {with_flags(2, nullptr, 0, 0), "0010000", false},
      {with_flags(3, nullptr, 0, 0), "0001000", true},
      {with_flags(4, nullptr, 0, 0), "0000100", false},
      {with_flags(5, nullptr, 0, 0), "0000100", false},
  };
  using tarvok::Step;
  for (const Case& c : cases) {
    const tarvok::SniffPlan plan = tarvok::sniff_plan(&c.options);
    std::string got(7, '0');
    bool audio_video = false;
    for (int i = 0; i < plan.count; i++) {
      const tarvok::PlanStep& s = plan.steps[i];
      if (s.step == Step::kGroup || s.step == Step::kExtensionRows) got[s.group] = '1';
      if (s.step == Step::kAudioVideo) got[3] = '1', audio_video = true;
    }
    EXPECT_EQ(got, c.groups) << "context " << c.options.context << " "
                             << (c.options.supplied_type ? c.options.supplied_type : "-");
    EXPECT_EQ(audio_video, c.audio_video);
  }
}

// The prefixes the corpus check looks at. Every prefix where the table, the audio and video
// checks and the header look (the first 2048 bytes, the bytes around the end of every row),
// the last 128, and 512 spread evenly over the rest; TARVOK_EVERY_PREFIX=1 takes all of them.
std::vector<size_t> prefixes_to_check(size_t n) {
  constexpr size_t kDenseHead = 2048;
  constexpr size_t kDenseTail = 128;
  constexpr size_t kSpread = 512;
  constexpr size_t kRowWindow = 8;
  const char* every = std::getenv("TARVOK_EVERY_PREFIX");
  std::vector<bool> take(n, every != nullptr && std::string(every) == "1");
  for (size_t k = 0; k < n && k < kDenseHead; k++) take[k] = true;
  for (size_t k = n > kDenseTail ? n - kDenseTail : 0; k < n; k++) take[k] = true;
  for (int32_t i = 0; i < tarvok_n_sigs; i++) {
    size_t end = tarvok_sigs[i].offset + tarvok_sigs[i].length;
    size_t from = tarvok_sigs[i].offset > kRowWindow ? tarvok_sigs[i].offset - kRowWindow : 0;
    for (size_t k = from; k < n && k <= end + kRowWindow; k++) take[k] = true;
  }
  const size_t step = n / kSpread + 1;
  for (size_t k = 0; k < n; k += step) take[k] = true;
  std::vector<size_t> out;
  for (size_t k = 0; k < n; k++) {
    if (take[k]) out.push_back(k);
  }
  return out;
}

// Over the prefixes of every corpus file: once the decision says final, no longer prefix and
// not the whole file gives another answer.
TEST(CanDecideCorpus, FinalMeansNoLongerPrefixDiffers) {
  TARVOK_REQUIRE_CORPUS();
  size_t files = 0, prefixes = 0, decided_early = 0;
  for (const test::TruthRow& row : test::truth_rows()) {
    const Bytes b = test::read_file(test::corpus_dir() + "/" + row.file);
    const std::vector<size_t> ks = prefixes_to_check(b.size());
    files++;
    for (int context : {0, 1}) {
      const SniffOptions whole_options = test::options_for(context);
      const SniffResult whole = test::sniff(b, whole_options);
      for (uint64_t total : {uint64_t{0}, static_cast<uint64_t>(b.size())}) {
        SniffOptions o = whole_options;
        o.partial = 1;
        bool decided = false;
        SniffResult first{};
        size_t decided_at = 0;
        for (size_t k : ks) {
          SniffResult r;
          tarvok_sniff(b.data(), k, &o, &r);
          prefixes++;
          if (decided) {
            ASSERT_TRUE(same_answer(r, first))
                << row.file << " context " << context << " total " << total << ": final at "
                << decided_at << " as " << describe(first) << ", at " << k << " " << describe(r);
            continue;
          }
          if (tarvok_can_decide(b.data(), k, total, &o, &r)) {
            decided = true;
            first = r;
            decided_at = k;
            decided_early++;
          }
        }
        if (decided) {
          EXPECT_TRUE(same_answer(whole, first))
              << row.file << " context " << context << " total " << total << ": final at "
              << decided_at << " as " << describe(first) << ", whole file " << describe(whole);
        }
      }
    }
  }
  std::printf("[ figures  ] %zu files, %zu prefixes sniffed, %zu early decisions\n", files,
              prefixes, decided_early);
}

// A stream pushed in chunks, then closed, answers what a sniff of the whole file answers, with
// the extra rules on: early only when the rest cannot change it, or, without a declared total,
// as the answer of the prefix it names.
TEST(CanDecideCorpus, ChunkedStreamMatchesWholeSniff) {
  TARVOK_REQUIRE_CORPUS();
  size_t runs = 0, looks = 0;
  for (const SniffOptions& base : {test::options_for(0), with_extra(0)}) {
    for (const test::TruthRow& row : test::truth_rows()) {
      const Bytes b = test::read_file(test::corpus_dir() + "/" + row.file);
      const SniffResult whole = test::sniff(b, base);
      for (size_t chunk : {size_t{1}, size_t{7}, size_t{512}}) {
        for (uint64_t total : {uint64_t{0}, static_cast<uint64_t>(b.size())}) {
          const StreamLimits limits = {total, 0, nullptr, 0};
          const StreamRun run = run_stream(b, chunk, limits, base);
          runs++;
          looks += run.looks;
          const std::string what = row.file + " extra " + std::to_string(base.extra) +
                                   " chunk " + std::to_string(chunk) + " total " +
                                   std::to_string(total);
          ASSERT_TRUE(run.answered) << what;
          EXPECT_TRUE(same_answer(run.answer, as_prefix(b, run.decided_at, base)))
              << what << ": stream " << describe(run.answer) << " decided at "
              << run.decided_at << ", whole " << describe(whole);
          if (total != 0) {
            EXPECT_EQ(run.decided_at, 0u) << what;
          }
        }
      }
    }
  }
  std::printf("[ figures  ] %zu stream runs, %zu looks\n", runs, looks);
}

// Corpus text grown past the reach of the extra rules, then given a Latin-1 letter and junk at
// its end: the bytes after the reach change the answer, and a stream with the total declared
// must still answer as the whole does.
TEST(CanDecideCorpus, TextChangedAfterTheReachKeepsThePromise) {
  TARVOK_REQUIRE_CORPUS();
  const SniffOptions extra = with_extra(0);
  size_t mutants = 0, changed = 0;
  for (const test::TruthRow& row : test::truth_rows()) {
    const Bytes b = test::read_file(test::corpus_dir() + "/" + row.file);
    if (b.empty() || !tarvok_type_is(test::sniff(b, extra).type, types::text_plain)) continue;
    Bytes mutant;
    while (mutant.size() <= tarvok::kExtraReach) mutant.insert(mutant.end(), b.begin(), b.end());
    const Bytes tail = test::lit("\xE9}!");
    mutant.insert(mutant.end(), tail.begin(), tail.end());
    const SniffResult whole = test::sniff(mutant, extra);
    mutants++;
    if (!same_answer(as_prefix(mutant, tarvok::kExtraReach, extra), whole)) changed++;
    for (uint64_t total : {uint64_t{0}, static_cast<uint64_t>(mutant.size())}) {
      const StreamLimits limits = {total, 0, nullptr, 0};
      const StreamRun run = run_stream(mutant, 4096, limits, extra);
      ASSERT_TRUE(run.answered) << row.file;
      EXPECT_TRUE(same_answer(run.answer, as_prefix(mutant, run.decided_at, extra)))
          << row.file << " total " << total << ": " << describe(run.answer);
      EXPECT_EQ(run.decided_at, total != 0 ? 0u : tarvok::kExtraReach) << row.file;
    }
  }
  EXPECT_GT(changed, 0u);
  std::printf("[ figures  ] %zu mutated text files, %zu whose prefix answer differs\n", mutants,
              changed);
}
