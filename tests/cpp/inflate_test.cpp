// The DEFLATE decoder: exact output, clean prefixes of cut or damaged streams, the capacity stop,
// and gzip completeness.
#include <algorithm>
#include <cstring>

#include "archive_builders.h"
#include "reference_inflate.h"
#include "test_support.h"

using test::BitWriter;
using test::Bytes;
using test::Op;

namespace {

// Decodes into a buffer of cap bytes and trims it to the count returned. Output beyond cap is cut
// without notice, so a caller that compares whole outputs needs a cap at least as large as the
// expected size; the default is 1048576 bytes.
Bytes inflate_all(const Bytes& src, uint64_t cap = 1 << 20) {
  Bytes out(cap);
  uint64_t n = tarvok_inflate(src.data(), src.size(), out.data(), cap);
  // Checked before the resize, which would otherwise pad a count that is too large with zeros and
  // hide it.
  EXPECT_LE(n, cap);
  out.resize(n);
  return out;
}

// Pseudo-text with plenty of repeats, so compressors use matches of many lengths and distances.
Bytes sample_text(size_t n, uint32_t seed = 7) {
  static const char* words[] = {"tarvok ", "sniffs ",   "media ", "types ", "from ",      "bytes, ",
                                "zip ",    "archives ", "and ",   "gzip ",  "members.\n", "the "};
  Bytes out;
  while (out.size() < n) {
    // A fixed seed makes the text the same on every run, and the unsigned product is meant to
    // wrap. The word is picked from the upper bits because the low bits of such a generator repeat
    // after short periods.
    seed = seed * 1103515245u + 12345u;
    const char* w = words[(seed >> 16) % 12];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(n);
  return out;
}

Bytes random_bytes(size_t n, uint32_t seed = 99) {
  Bytes out(n);
  for (auto& b : out) {
    seed = seed * 1664525u + 1013904223u;
    // Takes the top byte, the best mixed part of the state, so the data offers a compressor few
    // repeats.
    b = static_cast<uint8_t>(seed >> 24);
  }
  return out;
}

bool is_prefix(const Bytes& part, const Bytes& whole) {
  // The size test must come first: std::equal reads as many bytes from whole as part holds and
  // does not check where whole ends.
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// A stream of all three block kinds: stored, fixed with overlapping matches, dynamic.
Bytes mixed_blocks_stream(Bytes* expected) {
  BitWriter w;
  test::stored_block(w, test::bytes("abc"), false);
  std::vector<Op> fixed = test::literals("xyz");
  // An op with one value is a literal; with two it is a length and a distance. Here the length 10
  // exceeds the distance 3, so the copy reads bytes that it has itself just written.
  fixed.push_back({10, 3});   // "xyzxyzxyzx"
  fixed.push_back({258, 1});  // a run of 258 "x"
  test::fixed_block(w, fixed, false);
  std::vector<uint8_t> lit(258, 0), dist(2, 0);
  // Four literal codes of two bits (4/4) and two distance codes of one bit (2/2) fill their code
  // spaces exactly, so neither table is rejected as incomplete. After "pq", the match {3, 2} adds
  // "pqp" and {3, 1} adds "ppp".
  lit['p'] = 2;
  lit['q'] = 2;
  lit[256] = 2;
  lit[257] = 2;  // length 3
  dist[0] = 1;
  dist[1] = 1;
  test::dynamic_header(w, true, lit, dist);
  test::dynamic_symbols(w, lit, dist, {{'p'}, {'q'}, {3, 2}, {3, 1}});
  *expected = test::bytes("abcxyzxyzxyzxyzx" + std::string(258, 'x') + "pqpqpppp");
  return w.finish();
}

struct NamedStream {
  const char* name;
  Bytes raw;
};

std::vector<NamedStream> streams_of_every_kind() {
  // Needed only as an output argument. The tests that use these streams get the full output by
  // decoding them.
  Bytes mixed_expected;
  // Keep these small: the cut test decodes every prefix of each stream with two decoders, so its
  // cost grows with the square of the stream size.
  return {
      {"dynamic", test::deflate_raw(sample_text(3000))},
      {"fixed", test::deflate_raw(sample_text(3000, 11), 9, Z_FIXED)},
      {"stored", test::deflate_raw(sample_text(600), 0)},
      {"random", test::deflate_raw(random_bytes(700))},
      {"mixed", mixed_blocks_stream(&mixed_expected)},
  };
}

TEST(Inflate, DecodesEveryBlockKindExactly) {
  const Bytes text = sample_text(200000);  // well past the 32 KiB window
  // 450000 bytes in total, below the capacity of 1048576, so a correct decode is not cut short.
  // The second copy of the text starts 250000 bytes after the first, out of reach of a 32768-byte
  // window.
  const Bytes data = test::concat({text, random_bytes(50000), text});
  EXPECT_EQ(inflate_all(test::deflate_raw(data), 1 << 20), data);
  EXPECT_EQ(inflate_all(test::deflate_raw(data, 1, Z_FIXED), 1 << 20), data);
  EXPECT_EQ(inflate_all(test::deflate_raw(data, 0), 1 << 20), data);
  Bytes expected;
  EXPECT_EQ(inflate_all(mixed_blocks_stream(&expected)), expected);
  // The first block of each zlib stream is the kind the test means it to be.
  EXPECT_EQ((test::deflate_raw(text)[0] >> 1) & 3, 2);
  // Bit 0 of the first byte is the final-block flag and the next two bits are the block type, so
  // the shift and mask give 0 for stored, 1 for fixed and 2 for dynamic.
  EXPECT_EQ((test::deflate_raw(text, 9, Z_FIXED)[0] >> 1) & 3, 1);
  EXPECT_EQ((test::deflate_raw(text, 0)[0] >> 1) & 3, 0);
}

// Cut anywhere, the output is a prefix of the full output, and as long as the input allows.
TEST(Inflate, CutStreamYieldsTheLongestCleanPrefix) {
  for (const NamedStream& s : streams_of_every_kind()) {
    SCOPED_TRACE(s.name);
    const Bytes full = inflate_all(s.raw);
    // The full output is checked against the reference decoder first, because each shorter output
    // below is judged as a prefix of it.
    ASSERT_EQ(full, test::inflate_reference(s.raw));
    for (size_t cut = 0; cut <= s.raw.size(); ++cut) {
      Bytes part(s.raw.begin(), s.raw.begin() + cut);
      // One byte of spare capacity keeps the cap from hiding a decoder that writes too much.
      Bytes got = inflate_all(part, full.size() + 1);
      ASSERT_TRUE(is_prefix(got, full)) << "cut " << cut;
      // The prefix check catches wrong or surplus bytes; this one catches a decoder that stops
      // earlier than the cut input requires.
      ASSERT_EQ(got.size(), test::inflate_reference(part).size()) << "cut " << cut;
    }
  }
}

TEST(Inflate, CapacityStopsExactlyThere) {
  for (const NamedStream& s : streams_of_every_kind()) {
    SCOPED_TRACE(s.name);
    const Bytes full = inflate_all(s.raw);
    // The shortest output is the mixed one, 3 + 13 + 258 + 8 = 282 bytes, so 257 still cuts each
    // stream. In the mixed stream it falls inside the 258-byte match, which covers offsets 16 to
    // 273. The last three caps surround the full size.
    for (uint64_t cap : {uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{16}, uint64_t{257},
                         full.size() - 1, full.size(), full.size() + 1}) {
      // Eight guard bytes follow the capacity, and they must still hold 0xEE after the call.
      Bytes dst(cap + 8, 0xEE);
      uint64_t n = tarvok_inflate(s.raw.data(), s.raw.size(), dst.data(), cap);
      ASSERT_EQ(n, std::min<uint64_t>(cap, full.size())) << "cap " << cap;
      ASSERT_TRUE(std::equal(dst.begin(), dst.begin() + n, full.begin())) << "cap " << cap;
      ASSERT_TRUE(std::all_of(dst.begin() + cap, dst.end(), [](uint8_t b) { return b == 0xEE; }))
          << "wrote past cap " << cap;
    }
  }
}

TEST(Inflate, EmptyCapacityOrInput) {
  Bytes raw = test::deflate_raw(test::bytes("hello"));
  uint8_t dst[8];
  EXPECT_EQ(tarvok_inflate(raw.data(), raw.size(), dst, 0), 0u);
  EXPECT_EQ(tarvok_inflate(raw.data(), 0, dst, sizeof dst), 0u);
  // A null source is accepted when its length is 0.
  EXPECT_EQ(tarvok_inflate(nullptr, 0, dst, sizeof dst), 0u);
}

TEST(Inflate, StoredBlockOfThreeBytes) {
  BitWriter w;
  test::stored_block(w, test::bytes("abc"), true);
  Bytes raw = w.finish();
  EXPECT_EQ(inflate_all(raw), test::bytes("abc"));
  // Room for two of the three bytes: the stored copy must be clipped to the capacity, not dropped
  // as a whole.
  uint8_t dst[2];
  EXPECT_EQ(tarvok_inflate(raw.data(), raw.size(), dst, 2), 2u);
  EXPECT_EQ(dst[0], 'a');
  EXPECT_EQ(dst[1], 'b');
}

// Bytes after the final block are never looked at.
TEST(Inflate, StopsAtTheFinalBlock) {
  BitWriter w;
  test::fixed_block(w, test::literals("done"), true);
  Bytes raw = w.finish();
  raw.insert(raw.end(), {0xFF, 0xFF, 0xFF});
  EXPECT_EQ(inflate_all(raw), test::bytes("done"));
}

TEST(Inflate, FarthestDistanceIsTheWindowOrTheOutputSoFar) {
  // A distance of exactly the output so far reaches the first byte.
  BitWriter ok;
  std::vector<Op> ops = test::literals("ab");
  // Two bytes are out and the distance is 2, so the copy starts at offset 0 and overlaps itself:
  // "ab" plus "abab".
  ops.push_back({4, 2});
  test::fixed_block(ok, ops, true);
  EXPECT_EQ(inflate_all(ok.finish()), test::bytes("ababab"));

  // A distance of 32768 after more than 32768 bytes is accepted.
  const Bytes first = random_bytes(40000);
  BitWriter far;
  test::stored_block(far, Bytes(first.begin(), first.begin() + 30000), false);
  test::stored_block(far, Bytes(first.begin() + 30000, first.end()), false);
  // The copy starts at offset 40000 - 32768 = 7232, inside the first stored block, so history has
  // to carry over block boundaries.
  test::fixed_block(far, {{5, 32768}}, true);
  Bytes expected = first;
  // The size grows with each byte added, so the source index moves along too, from 7232 to 7236.
  for (int i = 0; i < 5; ++i) expected.push_back(expected[expected.size() - 32768]);
  EXPECT_EQ(inflate_all(far.finish()), expected);
}

// Damaged streams stop cleanly with the output produced before the fault.
TEST(Inflate, DamagedStreamsStopWithTheOutputBeforeTheFault) {
  struct Case {
    const char* name;
    Bytes raw;
    std::string expected;
  };
  // Apart from the case with a bad distance, each stream opens with a sound, non-final fixed
  // block. Its text is the expected output, which shows that bytes decoded before the fault are
  // kept.
  std::vector<Case> cases;
  auto add = [&cases](const char* name, BitWriter& w, const std::string& expected) {
    cases.push_back({name, w.finish(), expected});
  };
  // One distance code of length zero is how DEFLATE says that a block has no distances, so in the
  // cases using it the fault lies in the literal lengths.
  const std::vector<uint8_t> no_distances(1, 0);
  auto literal_lengths = [](std::initializer_list<int> used, uint8_t len) {
    // 257 entries are the fewest a dynamic block can declare, reaching just to the end-of-block
    // symbol 256.
    std::vector<uint8_t> lit(257, 0);
    for (int sym : used) lit[sym] = len;
    return lit;
  };

  {
    BitWriter w;
    test::fixed_block(w, test::literals("ok"), false);
    // NLEN must be the bit complement of LEN. When it is not, the block is refused before any of
    // "zz" is copied.
    test::stored_block(w, test::bytes("zz"), true, /*bad_nlen=*/true);
    add("stored length check fails", w, "ok");
  }
  {
    BitWriter w;
    test::fixed_block(w, test::literals("ok"), false);
    w.bits(1, 1);
    w.bits(3, 2);
    add("block type 3", w, "ok");
  }
  {
    BitWriter w;
    std::vector<Op> ops = test::literals("a");
    // Only one byte is out, so a distance of 2 points before the start of the output.
    ops.push_back({3, 2});
    test::fixed_block(w, ops, true);
    add("distance one past the output", w, "a");
  }
  {
    BitWriter w;
    test::fixed_block(w, test::literals("a"), false);
    // A block header written by hand: the final flag, then type 1 for fixed codes. The fixed table
    // assigns a code to symbol 286, but no length belongs to it.
    w.bits(1, 1);
    w.bits(1, 2);
    test::fixed_literal(w, 286);
    add("length symbol 286", w, "a");
  }
  {
    BitWriter w;
    test::fixed_block(w, test::literals("a"), false);
    w.bits(1, 1);
    w.bits(1, 2);
    // Symbol 257 means length 3 and has no extra bits, so the distance code follows at once.
    test::fixed_literal(w, 257);
    w.code(30, 5);  // distance symbol 30 has no code
    // Padding, so that the stop comes from the bad symbol and not from the input running out.
    w.bits(0, 16);
    add("distance symbol 30", w, "a");
  }
  {
    BitWriter w;
    test::fixed_block(w, test::literals("a"), false);
    // Four codes of one bit need twice the space there is, since only two such codes exist.
    test::dynamic_header(w, true, literal_lengths({'b', 'c', 'd', 256}, 1), no_distances);
    add("over-subscribed literal code", w, "a");
  }
  {
    BitWriter w;
    test::fixed_block(w, test::literals("a"), false);
    // Two codes of two bits fill just half of the code space.
    test::dynamic_header(w, true, literal_lengths({'b', 256}, 2), no_distances);
    add("incomplete literal code", w, "a");
  }
  {
    BitWriter w;
    test::fixed_block(w, test::literals("a"), false);
    // The two codes fill the space exactly, so only the missing code for symbol 256 is wrong.
    test::dynamic_header(w, true, literal_lengths({'b', 'c'}, 1), no_distances);
    add("no end-of-block code", w, "a");
  }
  {
    BitWriter w;
    test::fixed_block(w, test::literals("a"), false);
    // The code itself is complete; the fault is the count, since DEFLATE defines no more than 286
    // literal/length codes.
    std::vector<uint8_t> lit = literal_lengths({'b', 256}, 1);
    lit.resize(287, 0);  // HLIT 30
    test::dynamic_header(w, true, lit, no_distances);
    add("287 literal/length codes", w, "a");
  }
  {
    BitWriter w;
    test::fixed_block(w, test::literals("a"), false);
    test::dynamic_header(w, true, literal_lengths({'b', 256}, 1), std::vector<uint8_t>(31, 5));
    add("31 distance codes", w, "a");
  }
  {
    BitWriter w;
    test::fixed_block(w, test::literals("a"), false);
    std::array<uint8_t, 19> cl = test::plain_code_length_lengths();
    // Four bits allow sixteen codes, which symbols 0 to 15 already use up, so a seventeenth does
    // not fit.
    cl[16] = 4;  // seventeen codes of four bits
    test::dynamic_header_raw(w, true, 257, 1, cl, {});
    add("over-subscribed code-length code", w, "a");
  }
  {
    BitWriter w;
    test::fixed_block(w, test::literals("a"), false);
    std::array<uint8_t, 19> cl = test::plain_code_length_lengths();
    cl[15] = 0;  // fifteen codes of four bits
    test::dynamic_header_raw(w, true, 257, 1, cl, {});
    add("incomplete code-length code", w, "a");
  }
  {
    BitWriter w;
    test::fixed_block(w, test::literals("a"), false);
    std::array<uint8_t, 19> cl = test::plain_code_length_lengths();
    cl[15] = 0;
    // Symbol 16 takes the place of 15, which keeps the code complete at sixteen entries. The fault
    // is then the first symbol sent, which repeats a previous length before there is one.
    cl[16] = 4;
    test::dynamic_header_raw(w, true, 257, 1, cl, {{16, 0}});
    add("repeat with no previous length", w, "a");
  }
  {
    BitWriter w;
    test::fixed_block(w, test::literals("a"), false);
    std::array<uint8_t, 19> cl = test::plain_code_length_lengths();
    // Removing two four-bit codes frees 2/16 of the space, just what the three-bit code for symbol
    // 18 takes, so the code stays complete and only the repeat counts are wrong.
    cl[14] = 0;
    cl[15] = 0;
    cl[18] = 3;
    test::dynamic_header_raw(w, true, 257, 1, cl,
                             {{18, 127}, {18, 127}});  // 138 + 138 > 258 lengths
    add("repeat past the last length", w, "a");
  }
  for (const Case& c : cases) {
    EXPECT_EQ(inflate_all(c.raw), test::bytes(c.expected)) << c.name;
  }
}

// Distance codes with a single used symbol are accepted, whatever its length.
TEST(Inflate, SingleDistanceCodeIsAccepted) {
  for (uint8_t len : {1, 3}) {
    std::vector<uint8_t> lit(258, 0), dist(5, 0);
    lit['a'] = 1;
    lit[256] = 2;
    lit[257] = 2;
    // One code of length 1 or 3 leaves part of the distance space unused. That is allowed here,
    // unlike for literals, whose lengths 1, 2 and 2 fill their space exactly.
    dist[0] = len;
    BitWriter w;
    test::dynamic_header(w, true, lit, dist);
    test::dynamic_symbols(w, lit, dist, {{'a'}, {3, 1}});
    EXPECT_EQ(inflate_all(w.finish()), test::bytes("aaaa")) << int(len);
  }
}

// Damaged streams of every kind decode exactly as the literal bit-at-a-time decoder does.
TEST(Inflate, AgreesWithTheReferenceOnDamagedStreams) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    // The bound must not be 0, because it is a divisor.
    return (seed >> 8) % bound;
  };
  std::vector<NamedStream> streams = streams_of_every_kind();
  streams.push_back(
      {"large dynamic", test::deflate_raw(test::concat({sample_text(70000), random_bytes(3000)}))});
  for (const NamedStream& s : streams) {
    SCOPED_TRACE(s.name);
    for (int trial = 0; trial < 300; ++trial) {
      Bytes raw = s.raw;
      int flips = 1 + static_cast<int>(next(4));
      for (int f = 0; f < flips; ++f) raw[next(static_cast<uint32_t>(raw.size()))] ^= 1u << next(8);
      // Cutting comes after the flips, as a cut to zero bytes would leave no position to flip. The
      // + 1 lets the cut keep the full length.
      if (trial % 3 == 0) raw.resize(next(static_cast<uint32_t>(raw.size()) + 1));
      // Odd trials get 131072 bytes, more than any of the undamaged streams produces; even ones
      // get 1 to 600, so damage and the capacity stop are also tested together.
      const uint64_t cap = trial % 2 ? 1 << 17 : 1 + next(600);
      Bytes got(cap), want(cap);
      uint64_t n_got = tarvok_inflate(raw.data(), raw.size(), got.data(), cap);
      uint64_t n_want = reference::inflate(raw.data(), raw.size(), want.data(), cap);
      ASSERT_EQ(n_got, n_want) << "trial " << trial;
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + n_got, want.begin())) << "trial " << trial;
    }
  }
}

// ---- gzip completeness
// ---------------------------------------------------------------------------

struct Feed {
  const Bytes* data;
  size_t pos = 0;
  // The most bytes one refill hands out. It must be at least 1, since an empty refill means the
  // end of the data.
  size_t chunk;
  int calls_after_end = 0;
  int calls = 0;
};

uint64_t feed_refill(void* user, uint8_t* buffer, uint64_t capacity) {
  auto* f = static_cast<Feed*>(user);
  f->calls++;
  EXPECT_EQ(capacity, 65536u);
  // The smallest of chunk size, buffer room and bytes left. The position advances only by this
  // amount, so the subtraction cannot wrap.
  size_t n = std::min<size_t>({f->chunk, static_cast<size_t>(capacity), f->data->size() - f->pos});
  if (n == 0) {
    f->calls_after_end++;
    return 0;
  }
  std::memcpy(buffer, f->data->data() + f->pos, n);
  f->pos += n;
  return n;
}

int32_t complete(const Bytes& data, size_t chunk = 65536) {
  // Each call starts a new feed at offset 0, so the same data can be checked again with another
  // chunk size.
  Feed feed{&data, 0, chunk};
  return tarvok_gzip_complete(feed_refill, &feed);
}

TEST(GzipComplete, MembersPaddingAndSizes) {
  const Bytes text = test::bytes("a gzip member holds this line\n");
  test::GzipOptions named;
  named.name = "file.txt";
  named.comment = "a comment";
  const Bytes one = test::gzip_member(text, named);
  const Bytes two = test::gzip_member(sample_text(5000));
  test::GzipOptions headers;
  // One subfield: two identifier bytes, the length 4 as a little-endian 16-bit number, then four
  // bytes of data.
  headers.extra = {'X', 'Y', 4, 0, 'd', 'a', 't', 'a'};
  headers.header_crc = true;
  test::GzipOptions bad_crc;
  // A wrong CRC-32 is expected to pass while a wrong ISIZE fails: the answer concerns whether the
  // file is whole by its length, not whether its content is intact.
  bad_crc.crc_delta = 1;
  test::GzipOptions bad_size;
  bad_size.isize_delta = 1;
  Bytes both = test::concat({one, two});
  Bytes both_cut(both.begin(), both.end() - 1);
  Bytes wrong_method = one;
  // Byte 2 of the header is the compression method, where 8 stands for DEFLATE.
  wrong_method[2] = 7;

  // A second member may not reach back into the first one's output.
  BitWriter reach;
  // Copies three bytes from three back as its first operation. The member before it produces
  // exactly "abc", so the copy would succeed if the window were not emptied between members.
  test::fixed_block(reach, {{3, 3}}, true);
  Bytes reach_raw = reach.finish();
  test::GzipOptions reaching;
  reaching.raw = &reach_raw;

  struct Case {
    const char* name;
    Bytes data;
    int32_t expected;
  };
  // Zero bytes after a member count as padding, also between two members. A nonzero byte has to
  // begin another member, and zeros alone contain none.
  const Case cases[] = {
      {"names, then 512 zeros", test::concat({one, Bytes(512, 0)}), 1},
      {"then one more byte", test::concat({one, Bytes(512, 0), test::bytes("A")}), 0},
      {"two members", both, 1},
      {"two members, zeros between", test::concat({one, Bytes(3, 0), two}), 1},
      {"second member cut", both_cut, 0},
      {"extra field and header CRC", test::gzip_member(text, headers), 1},
      {"CRC-32 wrong", test::gzip_member(text, bad_crc), 1},
      {"ISIZE off by one", test::gzip_member(text, bad_size), 0},
      {"method 7", wrong_method, 0},
      {"match into the previous member",
       test::concat({test::gzip_member(test::bytes("abc")),
                     test::gzip_member(test::bytes("abc"), reaching)}),
       0},
      {"empty", Bytes(), 0},
      {"only zeros", Bytes(100, 0), 0},
      {"member of nothing", test::gzip_member(Bytes()), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(complete(c.data), c.expected) << c.name;
    // With one byte per refill, every field longer than a byte is split across calls.
    EXPECT_EQ(complete(c.data, 1), c.expected) << c.name << " (one byte per refill)";
  }
}

TEST(GzipComplete, EveryCutOfAMemberIsIncomplete) {
  test::GzipOptions named;
  named.name = "n";
  const Bytes member = test::gzip_member(sample_text(2000), named);
  for (size_t cut = 0; cut < member.size(); ++cut) {
    // Seven bytes are fewer than the ten-byte fixed header and the eight-byte trailer, so both
    // must be put together from several refills.
    ASSERT_EQ(complete(Bytes(member.begin(), member.begin() + cut), 7), 0) << cut;
  }
  EXPECT_EQ(complete(member, 7), 1);
}

// Damaged gzip files give the reference's answer, with the same refill calls.
TEST(GzipComplete, AgreesWithTheReferenceOnDamagedFiles) {
  uint32_t seed = 777;
  auto next = [&seed](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  test::GzipOptions named;
  named.name = "member.txt";
  const Bytes members[] = {
      test::gzip_member(sample_text(90000), named),
      test::concat({test::gzip_member(random_bytes(2000)), Bytes(5, 0),
                    test::gzip_member(sample_text(3000), named)}),
      test::gzip_member(test::concat({random_bytes(70000), sample_text(70000)}),
                        test::GzipOptions()),
  };
  for (const Bytes& clean : members) {
    for (int trial = 0; trial < 120; ++trial) {
      Bytes data = clean;
      // Trial 0 leaves the file undamaged, as a control.
      if (trial > 0) {
        int flips = 1 + static_cast<int>(next(3));
        for (int f = 0; f < flips; ++f)
          data[next(static_cast<uint32_t>(data.size()))] ^= 1u << next(8);
        if (trial % 4 == 0) data.resize(next(static_cast<uint32_t>(data.size()) + 1));
      }
      const size_t chunk = trial % 2 ? 65536 : 1 + next(5000);
      // Each decoder needs its own feed because the refill moves the position and counts calls.
      Feed a{&data, 0, chunk}, b{&data, 0, chunk};
      int32_t got = tarvok_gzip_complete(feed_refill, &a);
      int32_t want = reference::gzip_complete(feed_refill, &b);
      ASSERT_EQ(got, want) << "trial " << trial;
      ASSERT_EQ(a.pos, b.pos) << "trial " << trial;
      // Equal positions and call counts show that both decoders read equally far ahead, not only
      // that they agree on the answer.
      ASSERT_EQ(a.calls, b.calls) << "trial " << trial;
    }
  }
}

// The decoder keeps asking after the end only as the contract allows: every later call gets 0.
TEST(GzipComplete, RefillEndsAreRespected) {
  const Bytes member = test::gzip_member(sample_text(100000));
  Feed feed{&member, 0, 65536};
  EXPECT_EQ(tarvok_gzip_complete(feed_refill, &feed), 1);
  EXPECT_EQ(feed.pos, member.size());
  // Another member could follow the last byte read, so only an empty refill can show that the file
  // has ended.
  EXPECT_GE(feed.calls_after_end, 1);
  EXPECT_EQ(tarvok_gzip_complete(nullptr, nullptr), 0);
}

TEST(GzipComplete, CorpusGzipFiles) {
  TARVOK_REQUIRE_CORPUS();
  int checked = 0;
  for (const test::TruthRow& row : test::truth_rows()) {
    Bytes data = test::read_file(test::corpus_dir() + "/" + row.file);
    // The size test guards the two index reads; 1F 8B opens every gzip member.
    if (data.size() < 2 || data[0] != 0x1F || data[1] != 0x8B) continue;
    // The expected answer comes from the file name, so a cut gzip file added to the corpus needs
    // "truncated" in its name.
    int32_t expected = row.file.find("truncated") == std::string::npos ? 1 : 0;
    EXPECT_EQ(complete(data), expected) << row.file;
    EXPECT_EQ(complete(data, 4093), expected) << row.file;
    checked++;
  }
  // Keeps the test from passing when the loop found few gzip files or none.
  EXPECT_GE(checked, 8);
}

}  // namespace
