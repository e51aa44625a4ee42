/*
 * Runs the MP4, WebM and MP3 matchers over small hand-built buffers, mostly at the byte where the
 * answer flips. The matchers take a pointer and a length and answer 1 or 0; match_audio_video runs
 * over the same kind of data and answers a type id, or -1 for no match. One WebM buffer also goes
 * through the whole sniff, to show that the answer survives different contexts and supplied types.
 */
#include <cstring>

#include "catalogue/type_ids.h"
#include "engine/engine.h"
#include "test_support.h"

namespace types = tarvok::types;
using test::Bytes;

TEST(AudioVideo, Mp4) {
  Bytes ftyp12 = {0, 0, 0, 12, 'f', 't', 'y', 'p', 'm', 'p', '4', '2'};
  EXPECT_EQ(tarvok_match_mp4(ftyp12.data(), 12), 1);
  // 13 is not a multiple of 4, so the box is refused although all 13 bytes are there.
  Bytes size13 = ftyp12;
  size13[3] = 13;
  size13.push_back(0);
  EXPECT_EQ(tarvok_match_mp4(size13.data(), 13), 0);
  EXPECT_EQ(tarvok_match_mp4(ftyp12.data(), 11), 0);
  EXPECT_EQ(tarvok::match_audio_video(ftyp12.data(), 11), -1);

  // Box size 0x18 is the whole 24 bytes, so mp41 at offset 16 counts. The literal is split because
  // \x18 would otherwise swallow the f of ftyp as a hex digit, and the explicit 24 keeps the
  // embedded zeros.
  Bytes isom = test::bytes(std::string("\0\0\0\x18" "ftypisom\0\0\0\0mp41isom", 24));
  EXPECT_EQ(tarvok_match_mp4(isom.data(), isom.size()), 1);
  // Box size 0x14 ends the brand list at offset 20, exactly where mp41 starts.
  Bytes late = test::bytes(std::string("\0\0\0\x14" "ftypisom\0\0\0\0isommp41", 24));
  EXPECT_EQ(tarvok_match_mp4(late.data(), late.size()), 0) << "brand past the box size";
}

TEST(AudioVideo, Webm) {
  Bytes webm = {0x1A, 0x45, 0xDF, 0xA3, 0x42, 0x82, 0x84, 'w', 'e', 'b', 'm', 0x00};
  EXPECT_EQ(tarvok_match_webm(webm.data(), 12), 1);
  EXPECT_EQ(tarvok_match_webm(webm.data(), 11), 0);
  Bytes mkv = {0x1A, 0x45, 0xDF, 0xA3, 0x42, 0x82, 0x88, 'm', 'a', 't', 'r', 'o', 's', 'k', 'a', 0};
  EXPECT_EQ(tarvok_match_webm(mkv.data(), mkv.size()), 0);
  // No result is checked here; the matcher only has to return for every length from 0 to 12.
  for (size_t n = 0; n <= webm.size(); n++) tarvok_match_webm(webm.data(), n);
}

// Skipping the zeros of a DocType value only looks ahead: the scan goes on right after the size
// field, so a DocType element behind a zero value is still read.
TEST(AudioVideo, WebmDocTypeAfterZeroValue) {
  // 0x81 announces a one-byte value, the zero at offset 7. The second DocType element starts at
  // offset 8 and its text at 11.
  const Bytes b = test::concat({{0x1A, 0x45, 0xDF, 0xA3, 0x42, 0x82, 0x81, 0x00, 0x42, 0x82, 0x84},
                                test::bytes("webm"),
                                Bytes(4, 0x00)});
  EXPECT_EQ(tarvok_match_webm(b.data(), b.size()), 1);
  struct Case {
    int context;
    const char* supplied;
  };
  for (const Case& c : {Case{1, nullptr}, Case{3, nullptr}, Case{1, "video/mp4"}}) {
    EXPECT_EQ(test::sniff(b, c.context, c.supplied).type, types::video_webm)
        << "context " << c.context << " " << (c.supplied ? c.supplied : "-");
  }
}

namespace {
// Two MPEG audio frame headers `frame` bytes apart, in a buffer of `len` bytes.
Bytes two_frames(Bytes header, size_t frame, size_t len) {
  // The header must hold at least 4 bytes, and so must `len`. A second header that would not fit
  // whole is left out, which is how a distance of 10000 yields a lone frame.
  Bytes b(len, 0);
  std::memcpy(b.data(), header.data(), 4);
  if (frame + 4 <= len) std::memcpy(b.data() + frame, header.data(), 4);
  return b;
}
}  // namespace

TEST(AudioVideo, Mp3FrameSizes) {
  Bytes mpeg1 = {0xFF, 0xFB, 0x90, 0x00};  // 128 kbit/s, 44100 Hz: 417 bytes a frame
  // 144 * 128000 / 44100 is 417 rounded down, and the second header needs 4 more bytes: 421 is the
  // shortest match.
  EXPECT_EQ(tarvok_match_mp3(two_frames(mpeg1, 417, 421).data(), 421), 1);
  EXPECT_EQ(tarvok_match_mp3(two_frames(mpeg1, 417, 420).data(), 420), 0);
  EXPECT_EQ(tarvok_match_mp3(two_frames(mpeg1, 418, 422).data(), 422), 0);
  Bytes lone = two_frames(mpeg1, 10000, 421);
  EXPECT_EQ(tarvok_match_mp3(lone.data(), lone.size()), 0);
  EXPECT_EQ(tarvok::match_audio_video(two_frames(mpeg1, 417, 421).data(), 421), types::audio_mpeg);

  // MPEG-2.5, Layer III, 8 kbit/s, sample-rate index 2: 8000 Hz after quartering, 72 bytes.
  Bytes mpeg25 = {0xFF, 0xE3, 0x18, 0x00};
  EXPECT_EQ(tarvok_match_mp3(two_frames(mpeg25, 72, 76).data(), 76), 1);
  EXPECT_EQ(tarvok_match_mp3(two_frames(mpeg25, 36, 76).data(), 76), 0);
}

TEST(AudioVideo, Mp3HeaderRejections) {
  // Each rejected row alters one field of FF FB 90 00. For example 0x9C sets the two sample-rate
  // bits to 3, and 0xFD turns the layer bits from 01 to 10.
  struct Case {
    const char* what;
    Bytes header;
    bool ok;
  } cases[] = {
      {"layer III", {0xFF, 0xFB, 0x90, 0x00}, true},
      {"sample-rate index 3", {0xFF, 0xFB, 0x9C, 0x00}, false},
      {"bit-rate index 15", {0xFF, 0xFB, 0xF0, 0x00}, false},
      {"layer field 0", {0xFF, 0xF9, 0x90, 0x00}, false},
      {"layer II", {0xFF, 0xFD, 0x90, 0x00}, false},
      {"no sync", {0xFF, 0x1B, 0x90, 0x00}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(tarvok::is_mp3_frame_header(c.header.data()), c.ok) << c.what;
  // The three letters of the tag are enough; no frame header follows.
  Bytes id3 = test::bytes("ID3");
  EXPECT_EQ(tarvok::match_audio_video(id3.data(), id3.size()), types::audio_mpeg);
}
