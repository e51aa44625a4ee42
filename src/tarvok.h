// tarvok: the public C API of the R-free core. Records, exported functions and exported data.
// Nothing here includes an R header.
#ifndef TARVOK_H
#define TARVOK_H

#include <cstddef>
#include <cstdint>

#include "tarvok_counts.h"  // the counts of types, signature rows and extra types, generated

// ---------------------------------------------------------------------------------------------
// Sizes and markers shared by every room
// ---------------------------------------------------------------------------------------------
namespace tarvok {
constexpr int32_t kRegistrySlots = 256;
// Built-in extra types (the names the extra rules answer that the catalogue lacks) take the ids
// after the registry slots, so neither the catalogue's nor the registry's numbering moves.
constexpr int32_t kExtraFirst = kCatalogueSize + kRegistrySlots;
constexpr int32_t kTypeIdLimit = kExtraFirst + kExtraTypeCount;  // bounds every walk up the tree
constexpr int32_t kNoType = -1;
constexpr int32_t kSuppliedStands = -2;  // only in SniffResult::type
constexpr uint64_t kHeaderSize = 1445;  // the resource header of the sniff
}  // namespace tarvok

typedef int32_t TypeId;

enum Confidence : int32_t {
  kConfidenceNone = 0,
  kConfidenceExtension = 1,
  kConfidenceProbable = 2,
  kConfidenceDefinite = 3,
};

enum Charset : int32_t {
  kCharsetUnknown = 0,
  kCharsetUtf8 = 1,
  kCharsetUtf16Be = 2,
  kCharsetUtf16Le = 3,
  kCharsetWindows1252 = 4,
  kCharsetIso88591 = 5,
  kCharsetNamed = 6,  // the name is in SniffResult::charset_name
};

namespace tarvok {
// The canonical name of a charset the text analysis tells by itself (ISO-8859-1 is a label of
// windows-1252); null for none and for kCharsetNamed, whose name is in the result.
inline const char* charset_code_name(int32_t code) {
  switch (code) {
    case kCharsetUtf8:
      return "UTF-8";
    case kCharsetUtf16Be:
      return "UTF-16BE";
    case kCharsetUtf16Le:
      return "UTF-16LE";
    case kCharsetWindows1252:
    case kCharsetIso88591:
      return "windows-1252";
    default:
      return nullptr;
  }
}
}  // namespace tarvok

// How the charset was found.
enum CharsetSource : int32_t {
  kCharsetFromNone = 0,
  kCharsetFromBom = 1,
  kCharsetFromDeclared = 2,   // an XML declaration or an HTML meta element
  kCharsetFromValidUtf8 = 3,  // no declaration, and every byte sequence is valid UTF-8
  kCharsetFromGuess = 4,      // neither: a single-byte charset told by its bytes
};

enum NewlineStyle : int32_t {
  kNewlineUnknown = 0,
  kNewlineLf = 1,
  kNewlineCrlf = 2,
  kNewlineCr = 3,
  kNewlineMixed = 4,
};

// Input of tarvok_sniff. Callers start from tarvok::default_options() and set what they change.
struct SniffOptions {
  const char* supplied_type;  // essence, lower case; null when none
  TypeId supplied_id;         // tarvok_type_lookup(supplied_type), or -1
  int32_t check_apache_bug;
  int32_t no_sniff;
  int32_t context;  // 0 extended browsing, 1 standard browsing, 2 image, 3 audio/video, 4 font
  int32_t partial;  // the bytes are only a prefix of the resource
  const uint8_t* window;  // a second region of the resource, as a rule its tail
  uint64_t window_len;
  uint64_t window_offset;
  // Run the extra rules after the published ones (extended context only): they refine a generic
  // answer to a descendant type (text/plain -> text/x-python). 0 gives the published rules alone.
  int32_t extra;
};

namespace tarvok {
// The defaults of every option, the R functions' defaults too: no supplied type, both flags off,
// the extended context, the whole resource in hand, the extra rules on.
inline SniffOptions default_options() {
  SniffOptions options{};
  options.supplied_type = nullptr;
  options.supplied_id = kNoType;
  options.context = 0;
  options.extra = 1;
  return options;
}
}  // namespace tarvok

constexpr size_t kCharsetNameSize = 64;
constexpr size_t kInterpreterSize = 32;

// Output of tarvok_sniff; cleared completely at the start of every sniff.
struct SniffResult {
  TypeId type;
  int32_t confidence;
  int32_t charset;
  char charset_name[kCharsetNameSize];
  int32_t charset_from;  // a CharsetSource
  // The label an XML declaration or a meta element gave, as written (empty when none), kept
  // whether or not it names an encoding: the charset comes from it only when it does.
  char declared_charset[kCharsetNameSize];
  int32_t newline;
  int32_t encrypted;  // -1 not determined, 0 no, 1 yes
  char interpreter[kInterpreterSize];
};

// Pulls up to `capacity` bytes into `buffer`; 0 means the input has ended (or must stop).
typedef uint64_t (*RefillCallback)(void* user, uint8_t* buffer, uint64_t capacity);
// Returns `length` bytes at `offset` (in `scratch` or elsewhere), or null when they are not there.
typedef const uint8_t* (*ReadAtCallback)(void* user, uint64_t offset, uint64_t length,
                                         uint8_t* scratch);

// The bytes of a resource beyond those in hand, read where they lie (a file by path, ranges of a
// remote resource). The bytes in hand are its first bytes. The sniff's deep-read step reads
// through it what a head cannot replace: the content types of a ZIP package and its central
// directory, signatures beyond the head, the directory of an OLE2 file.
struct ByteSource {
  ReadAtCallback read_at;  // whole reads only: null when the bytes are not all there
  void* user;
  uint64_t size;  // the resource's length in bytes
};

// Signature row flags
constexpr uint32_t kSkipWhitespace = 1;
constexpr uint32_t kTagTerminated = 2;
constexpr uint32_t kTarChecksum = 4;

struct SignatureRow {
  uint32_t offset;
  const uint8_t* pattern;  // already ANDed with mask
  const uint8_t* mask;     // null: every mask byte is FF
  uint8_t length;
  TypeId type;
  int32_t disabled;  // the row takes part only while negative
  uint32_t flags;
  uint8_t group;
};

constexpr size_t kRegNameSize = 128;
constexpr size_t kRegPatternMax = 64;

struct RegisteredType {
  char name[kRegNameSize];
  TypeId parent;
  int32_t has_pattern;
  uint32_t offset;
  uint8_t length;
  uint8_t pattern[kRegPatternMax];
  uint8_t mask[kRegPatternMax];
  int32_t in_use;
};

extern "C" {

// ---------------------------------------------------------------------------------------------
// Catalogue and registry
// ---------------------------------------------------------------------------------------------
extern const char* const tarvok_type_names[tarvok::kCatalogueSize];
extern const int32_t tarvok_type_parents[tarvok::kCatalogueSize];
extern RegisteredType tarvok_reg[tarvok::kRegistrySlots];

TypeId tarvok_type_lookup(const char* name);
const char* tarvok_type_name(TypeId id);
TypeId tarvok_type_parent(TypeId id);
int tarvok_type_is(TypeId a, TypeId b);

TypeId tarvok_reg_add(const char* name, TypeId parent, int32_t has_pattern, uint32_t offset,
                      const uint8_t* pattern, const uint8_t* mask, uint32_t length);
// 1 when the slot was freed, 0 when `id` names no registered type, -1 while a call holds the
// registry.
int tarvok_reg_remove(TypeId id);
int tarvok_apply_registered(const uint8_t* data, uint64_t len, SniffResult* result);

// ---------------------------------------------------------------------------------------------
// Engine
// ---------------------------------------------------------------------------------------------
extern const SignatureRow tarvok_sigs[tarvok::kSignatureCount];
extern const int32_t tarvok_n_sigs;

int tarvok_match_row(const SignatureRow* row, const uint8_t* data, uint64_t len);
// The sniff of data[0..len), the first bytes of a resource (options->partial: only a prefix of
// it). `source` (null: the bytes in hand are all the sniff may read) serves the deep reads.
void tarvok_sniff(const uint8_t* data, uint64_t len, const SniffOptions* options,
                  SniffResult* result, const ByteSource* source = nullptr);
// The signature steps alone (no probe, classifier, charset or extra rules): the quick answer a
// declared-type check filters on.
void tarvok_sniff_signatures(const uint8_t* data, uint64_t len, const SniffOptions* options,
                             SniffResult* result);
int tarvok_match_mp4(const uint8_t* data, uint64_t len);
int tarvok_match_webm(const uint8_t* data, uint64_t len);
int tarvok_match_mp3(const uint8_t* data, uint64_t len);
// The finishing step: charset and newline style of text.
void tarvok_sniff_finish(const uint8_t* data, uint64_t len, const SniffOptions* options,
                         SniffResult* result);
void tarvok_refine(const uint8_t* data, uint64_t len, const SniffOptions* options,
                   SniffResult* result);

// ---------------------------------------------------------------------------------------------
// Stream decision
// ---------------------------------------------------------------------------------------------
// 1 when more bytes cannot change the answer of the sniff (result, made with options) over the
// first `have` bytes of a resource of `total` bytes (0 when unknown); 0 when they still can.
// With the sniff's byte source, what its deep-read step reads through it (a ZIP's directory and
// content types, an OLE2 directory, signatures beyond the head) is settled too.
int tarvok_can_decide(const uint8_t* data, uint64_t have, uint64_t total,
                      const SniffOptions* options, const SniffResult* result,
                      const ByteSource* source = nullptr);

// What a stream promises its caller, fixed when it is made.
struct StreamLimits {
  uint64_t total;      // the declared length of the content, 0 when unknown
  uint64_t cap;        // the most bytes the stream holds, 0 for no cap
  const TypeId* hold;  // answers not reported before the end (ids; kNoType entries match none)
  uint64_t hold_count;
};

// What a stream keeps between two looks; all zero for a new stream.
struct StreamState {
  uint64_t wait_until;  // no answer can come before this many bytes (UINT64_MAX: the end)
};

// The outcome of one look at a stream's bytes.
struct StreamDecision {
  int32_t answered;  // 1: the result is the stream's answer
  // When the answer is that of a prefix that more bytes could still change (the byte cap was
  // reached, or text read by the extra rules was answered at their reach without a declared
  // total within the cap): the bytes it was made from. 0 when the answer is the whole's.
  uint64_t decided_at;
};

// The most bytes a stream keeps: the cap, or the declared total when that is smaller (0: no
// bound). Bytes beyond it are dropped.
uint64_t tarvok_stream_bound(const StreamLimits* limits);

// One look at a stream's first `filled` bytes (`final`: the last piece is in): whether it
// answers now, with the sniff (made with options) in result. An answer before the end comes
// only when more bytes cannot change it, except at the cap and, for text read by the extra
// rules, at their reach when the total is unknown (or beyond the cap); decided_at says so.
// `state` carries the bound before which looking again is wasted work.
StreamDecision tarvok_stream_decide(const uint8_t* data, uint64_t filled, int32_t final,
                                    const StreamLimits* limits, const SniffOptions* options,
                                    StreamState* state, SniffResult* result);

// ---------------------------------------------------------------------------------------------
// Container probes and the DEFLATE decoder
// ---------------------------------------------------------------------------------------------

uint64_t tarvok_inflate(const uint8_t* src, uint64_t src_len, uint8_t* dst, uint64_t dst_cap);
int32_t tarvok_gzip_complete(RefillCallback refill, void* user);

void tarvok_zip_tail_window(uint64_t file_size, uint64_t* offset_out, uint64_t* length_out);
int32_t tarvok_zip_cd_offset(const uint8_t* tail, uint64_t tail_len, uint64_t ignored,
                             uint64_t* offset_out);
int32_t tarvok_zip_cd_window(const uint8_t* tail, uint64_t tail_len, uint64_t tail_offset,
                             uint64_t file_size, uint64_t head_len, uint64_t* window_offset_out,
                             uint64_t* window_len_out);
TypeId tarvok_read_zip(const uint8_t* head, uint64_t head_len, int32_t head_is_whole,
                       const uint8_t* extra, uint64_t extra_len, uint64_t extra_offset,
                       int32_t* encrypted_out);
TypeId tarvok_read_ole2(const uint8_t* data, uint64_t len, int32_t* encrypted_out);
TypeId tarvok_read_ole2_at(ReadAtCallback read_at, void* user, int32_t* encrypted_out);
TypeId tarvok_read_bmff(const uint8_t* data, uint64_t len);
TypeId tarvok_read_ebml(const uint8_t* data, uint64_t len);
TypeId tarvok_read_ogg(const uint8_t* data, uint64_t len);
TypeId tarvok_read_png(const uint8_t* data, uint64_t len);
TypeId tarvok_read_gzip_rdata(const uint8_t* data, uint64_t len);

// ---------------------------------------------------------------------------------------------
// Text analysis
// ---------------------------------------------------------------------------------------------
void tarvok_charset(const uint8_t* data, uint64_t len, int partial, int is_xml, int is_html,
                    SniffResult* result);
int32_t tarvok_newline_style(const uint8_t* data, uint64_t len);
// interpreter points at the kInterpreterSize-byte SniffResult::interpreter field.
TypeId tarvok_read_text(const uint8_t* data, uint64_t len, TypeId type, int partial,
                        char* interpreter);

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------
constexpr size_t kFileMessageSize = 128;

// The answer for one file named by path: the sniff result, then what reading the file told.
struct FileSniffResult {
  SniffResult sniff;
  int32_t complete;     // -1 not determined, 0 cut short, 1 complete
  int32_t failed;       // the file could not be examined; message says why
  int32_t interrupted;  // the user interrupted a long read; the caller must stop
  char message[kFileMessageSize];
  int64_t size;  // bytes in a regular file, -1 when not known (a failure, a directory, a device)
  // The bytes the answer was made from when the read stopped short of the file's end and more
  // bytes could still change the answer; -1 when the answer is the whole file's.
  int64_t decided_at;
};

// A pre-filter on the quick answer of a file: 0 rejects the file, anything else lets it go on.
typedef int32_t (*TypePredicate)(void* context, TypeId type);

// ---------------------------------------------------------------------------------------------
// Media type strings and suffixes
// ---------------------------------------------------------------------------------------------
// Nothing exported: the parser, serialiser and suffix finder are internal to the package
// (src/strings/media_type.h, src/strings/suffixes.h) and reach R through src/r/strings.cpp.

}  // extern "C"

#endif  // TARVOK_H
