// The encoding of text that neither a byte order mark, a declaration nor UTF-8 validity names:
// wide text (UTF-16 without a byte order mark, UTF-32) and the legacy single- and multi-byte
// encodings, told by byte-pair statistics trained on real text (tools/encoding/train.py).
#ifndef TARVOK_TEXT_ENCODING_DETECT_H
#define TARVOK_TEXT_ENCODING_DETECT_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// The detector weighs at most this many byte pairs that involve a byte from 80 up; beyond them
// the answer no longer moves, and the cost of a call stays bounded.
constexpr uint64_t kEncodingEvidenceMax = 1024;
// Fewer pairs than this leave a non-Western guess too weak to name (the windows-1252 guess
// stands).
constexpr uint64_t kEncodingEvidenceMin = 6;
// Text handed to the text classifiers through a view (below) is cut to this many characters.
constexpr uint64_t kTextViewMax = 4096;

enum class LegacyKind { kNone, kSingleByte, kMultiByte };

struct EncodingGuess {
  const char* name;  // the Encoding Standard's name, or null when the evidence is too weak
  LegacyKind kind;
  // The detector's work: bytes it looked at one by one, and eight-byte runs of ASCII it stepped
  // over at once. Both stay bounded (tests count them): the runs by the bytes given over seven,
  // the bytes by the evidence and the ASCII around it.
  uint64_t bytes_visited;
  uint64_t ascii_runs;
};

// The legacy encoding of bytes that are not UTF-8 (n bytes, a prefix of the text when partial).
EncodingGuess guess_legacy_encoding(const uint8_t* data, uint64_t n, bool partial);

// Seven-bit text holding the ISO-2022-JP escapes that switch to JIS X 0208.
bool is_iso2022jp(const uint8_t* data, uint64_t n);

enum class WideText { kNone, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };
// Wide text: UTF-32 with or without its byte order mark, or UTF-16 without one (the zero bytes
// of its ASCII characters in every other position). Every code unit must be a character.
WideText wide_text_kind(const uint8_t* data, uint64_t n, bool partial);
// The newline style of wide text, read by code units.
int32_t wide_newline_style(const uint8_t* data, uint64_t n, WideText kind);

// Whether the finished result names a legacy multi-byte encoding (Shift_JIS, EUC-JP,
// ISO-2022-JP, GBK, gb18030, Big5, EUC-KR): bytes below 80 in it need not be ASCII characters.
bool charset_is_legacy_multibyte(const SniffResult& result);

// What the text classifiers should read for text the result says is wide or in a legacy
// multi-byte encoding: its characters, ASCII kept and every other one as the byte 80, in `out`
// (kTextViewMax bytes). 0 when the bytes themselves are to be read.
uint64_t encoded_text_view(const uint8_t* data, uint64_t n, const SniffResult& result,
                           uint8_t* out);

// The extra rules' charset step: names wide text (making application/octet-stream text/plain)
// and the legacy encoding of text the published rules could only guess at.
void refine_charset(const uint8_t* data, uint64_t n, bool partial, SniffResult* result);
}  // namespace tarvok
#endif
