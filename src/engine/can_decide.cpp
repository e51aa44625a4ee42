// The stream decision: from the bytes seen so far and the sniff over them, whether more bytes
// could still change the answer. It mirrors the sniff: the rows it could still try, the audio and
// video checks, the probes that read further, and the registered signatures.
#include "engine/can_decide.h"

#include <cstring>

#include "catalogue/registry.h"
#include "catalogue/type_ids.h"
#include "engine/engine.h"
#include "extra/extra.h"

namespace types = tarvok::types;
using tarvok::kHeaderSize;
using tarvok::kSuppliedStands;

namespace {
constexpr uint64_t kUnknownLimit = UINT64_MAX;
constexpr int kEveryGroup = tarvok::kGroupCount;  // a max_group that admits every group
constexpr int kAudioVideoGroup = 3;
constexpr uint64_t kTarBlockSize = 512;
// The byte order mark test of the apache-bug rules needs the first three bytes.
constexpr uint64_t kBomLength = 3;

// The MP4 check reads the box size and type, and demands 12 bytes even for a shorter box.
constexpr uint64_t kBoxHeaderSize = 8;
constexpr uint64_t kMp4MinLength = 12;
// Up to this many bytes the WebM check depends on the length itself (size field clipping and
// the room left after it); beyond it only a run of zero padding still reaching the end can.
constexpr uint64_t kWebmShortPrefix = 63;
constexpr uint64_t kWebmLastScanPosition = 37;
constexpr uint64_t kVintMaxSize = 8;

// JPEG-LS is told by byte 3; the BMFF probe reads the first box.
constexpr uint64_t kJpegMarkerPosition = 3;
constexpr uint64_t kBmffMinLength = 12;
constexpr uint64_t kPngSignatureSize = 8;
constexpr uint64_t kPngChunkHeaderSize = 8;
constexpr uint64_t kPngChunkOverhead = 12;  // length, type and CRC
constexpr int kPngMaxChunks = 64;
// Registered signatures refine a result at most this many generations deep.
constexpr int kMaxRegisteredGenerations = 8;

const uint8_t kFtyp[4] = {'f', 't', 'y', 'p'};
const uint8_t kEbmlMagic[4] = {0x1A, 0x45, 0xDF, 0xA3};
const uint8_t kWebm[4] = {'w', 'e', 'b', 'm'};
const uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};

uint64_t min64(uint64_t a, uint64_t b) { return a < b ? a : b; }

uint32_t read_be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

bool starts_with(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool is_sniff_whitespace(uint8_t b) {
  return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20;
}

// Whether a row that does not match yet could match once bytes beyond `have` arrive.
bool row_pending(const SignatureRow& row, const uint8_t* data, uint64_t have, uint64_t limit) {
  if (limit < static_cast<uint64_t>(row.offset) + row.length) return false;  // cannot fit
  uint64_t pos = row.offset;
  if (pos >= have) return true;
  if (row.flags & kSkipWhitespace) {
    while (pos < have && is_sniff_whitespace(data[pos])) pos++;
    if (pos >= have) return true;
  }
  for (uint64_t j = 0; j < row.length; j++) {
    if (pos + j >= have) return true;
    uint8_t b = data[pos + j];
    if ((row.flags & kTagTerminated) && j + 1 == row.length) {
      if (b != 0x20 && b != 0x3E) return false;
      continue;
    }
    uint8_t m = row.mask ? row.mask[j] : 0xFF;
    if ((b & m) != row.pattern[j]) return false;
  }
  // The tar checksum covers the whole first block.
  if (row.flags & kTarChecksum) return have < kTarBlockSize && limit >= kTarBlockSize;
  return false;
}

// A DocType element whose value is still zero padding up to the end of the n bytes (or the
// start of "webm" cut by it) can still turn into a WebM match. Only called for n beyond
// kWebmShortPrefix, where the size field is never clipped.
bool webm_doc_type_may_follow(const uint8_t* data, uint64_t n) {
  for (uint64_t p = 4; p <= kWebmLastScanPosition && p + 2 < n; p++) {
    if (data[p] != 0x42 || data[p + 1] != 0x82) continue;
    uint64_t size = 1;
    for (uint8_t mask = 0x80; mask && !(data[p + 2] & mask); mask >>= 1) size++;
    if (size > kVintMaxSize) size = kVintMaxSize;
    uint64_t z = p + 2 + size;
    while (z < n && data[z] == 0x00) z++;
    if (z >= n || (n - z < sizeof kWebm && std::memcmp(data + z, kWebm, n - z) == 0)) return true;
  }
  return false;
}

// Whether the MP4, WebM or MP3 check could still match the header once more bytes arrive.
bool audio_video_pending(const uint8_t* data, uint64_t have, uint64_t limit) {
  const uint64_t lim = min64(limit, kHeaderSize);
  const uint64_t n = min64(have, lim);
  if (n <= 4) return true;
  if (n < kBoxHeaderSize) {
    if (std::memcmp(data + 4, kFtyp, n - 4) == 0) return true;
  } else if (std::memcmp(data + 4, kFtyp, sizeof kFtyp) == 0) {
    // A box shorter than 12 bytes still waits for 12: the check reads the brand regardless.
    uint64_t need = read_be32(data);
    if (need < kMp4MinLength) need = kMp4MinLength;
    if (n < need && lim >= need) return true;
  }
  if (std::memcmp(data, kEbmlMagic, sizeof kEbmlMagic) == 0 && n < lim) {
    if (n <= kWebmShortPrefix || webm_doc_type_may_follow(data, n)) return true;
  }
  if (data[0] == 0xFF && !tarvok_match_mp3(data, n) && (data[1] & 0xE0) == 0xE0 &&
      ((data[1] >> 1) & 0x03) == 1 && n < lim) {
    return true;  // a Layer III header whose second frame has not arrived
  }
  return false;
}

bool supplied_is_text(const SniffOptions* options) {
  if (options->supplied_id >= 0) return tarvok_type_is(options->supplied_id, types::text_plain);
  return options->supplied_type != nullptr && starts_with(options->supplied_type, "text/");
}

// The first row of the sniff's choice that proves t: its group and index bound the rows that
// could still take priority. Without one, t came from the MP4, WebM or MP3 check, after groups
// 0 to 3.
void decisive_row(TypeId t, const uint8_t* data, uint64_t have, const SniffOptions* options,
                  int* max_group, int* row_limit) {
  if (t == types::application_octet_stream) {
    *max_group = kEveryGroup;
    *row_limit = 0;
    return;
  }
  const tarvok::GroupsInPlay in_play = tarvok::groups_in_play(options);
  for (int32_t i = 0; i < tarvok_n_sigs; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    if (row.group >= tarvok::kGroupCount || !in_play.group[row.group]) continue;
    if (row.type != t || row.disabled >= 0 || !tarvok_match_row(&row, data, have)) continue;
    *max_group = row.group;
    *row_limit = i;
    return;
  }
  *max_group = kAudioVideoGroup + 1;
  *row_limit = -1;
}

// The PNG probe looks for an animation control chunk up to the first image data chunk, and
// steps only over chunks that are wholly present.
bool png_image_data_reached(const uint8_t* data, uint64_t have) {
  uint64_t pos = kPngSignatureSize;
  for (int chunk = 0; chunk < kPngMaxChunks; chunk++) {
    if (have < pos + kPngChunkHeaderSize) return false;
    if (std::memcmp(data + pos + 4, kIdat, sizeof kIdat) == 0) return true;
    uint64_t next = pos + read_be32(data + pos) + kPngChunkOverhead;
    if (have < next) return false;
    pos = next;
  }
  return false;
}

// The BMFF probe reads the first box up to its end.
bool bmff_box_open(const uint8_t* data, uint64_t have) {
  if (have < kBmffMinLength) return true;
  return std::memcmp(data + 4, kFtyp, sizeof kFtyp) == 0 && have < read_be32(data);
}

// Context 0 only: whether the probe that refines t could still read bytes not yet here.
bool refinement_pending(TypeId t, const uint8_t* data, uint64_t have, const SniffResult* result) {
  switch (t) {
    case types::image_jpeg:
      return have <= kJpegMarkerPosition;
    case types::image_png:
      return result->type != types::image_apng && !png_image_data_reached(data, have);
    case types::video_mp4:
    case types::application_octet_stream:
      return bmff_box_open(data, have);
    case types::application_ogg:
      return result->type == types::application_ogg;  // no codec named yet
    case types::application_zip:
    case types::application_x_ole_storage:
    case types::video_x_matroska:
    case types::application_gzip:
      return true;  // these probes want the whole resource
    default:
      return false;
  }
}

// A registered signature further on could still refine t, the result, or any registered
// generation between them (an earlier sibling slot would win over the one that matched).
bool registered_may_refine(uint64_t have, uint64_t limit, TypeId t, TypeId answer) {
  if (tarvok::registered_pending(have, limit, t)) return true;
  TypeId p = answer;
  for (int step = 0; step <= kMaxRegisteredGenerations && p >= 0; step++) {
    if (tarvok::registered_pending(have, limit, p)) return true;
    if (p < tarvok::kCatalogueSize) break;
    p = tarvok_type_parent(p);
  }
  return false;
}
}  // namespace

namespace tarvok {
GroupsInPlay groups_in_play(const SniffOptions* options) {
  GroupsInPlay in_play;
  std::memset(&in_play, 0, sizeof in_play);
  const int32_t context = options->context;
  if (context == 3) {
    in_play.group[3] = true;
    in_play.audio_video = true;
    return in_play;
  }
  if (context == 2) {
    in_play.group[2] = true;
    return in_play;
  }
  if (context != 0 && context != 1) {
    in_play.group[4] = true;  // font, like the sniff for any context outside 0 to 3
    return in_play;
  }
  const char* supplied = options->supplied_type;
  if (supplied == nullptr || std::strcmp(supplied, "unknown/unknown") == 0 ||
      std::strcmp(supplied, "application/unknown") == 0 || std::strcmp(supplied, "*/*") == 0) {
    in_play.group[0] = options->no_sniff == 0;
    in_play.group[1] = in_play.group[2] = in_play.group[3] = in_play.group[5] = true;
    in_play.group[6] = context == 0;
    in_play.audio_video = true;
    return in_play;
  }
  if (options->no_sniff) return in_play;
  if (options->check_apache_bug) {
    in_play.group[6] = context == 0;
    return in_play;
  }
  if (starts_with(supplied, "image/")) in_play.group[2] = true;
  if (starts_with(supplied, "audio/") || starts_with(supplied, "video/") ||
      std::strcmp(supplied, "application/ogg") == 0) {
    in_play.group[3] = true;
    in_play.audio_video = true;
  }
  return in_play;
}

bool signatures_pending(const uint8_t* data, uint64_t have, uint64_t limit,
                        const SniffOptions* options, int max_group, int row_limit) {
  const GroupsInPlay in_play = groups_in_play(options);
  for (int32_t i = 0; i < tarvok_n_sigs; i++) {
    const SignatureRow& row = tarvok_sigs[i];
    if (row.group >= kGroupCount || !in_play.group[row.group] || row.disabled >= 0) continue;
    if (row.group > max_group || (row.group == max_group && i >= row_limit)) continue;
    if (row_pending(row, data, have, limit)) return true;
  }
  if (in_play.audio_video && max_group > kAudioVideoGroup &&
      audio_video_pending(data, have, limit)) {
    return true;
  }
  return options->check_apache_bug && have < kBomLength;
}

bool stream_sniff(const uint8_t* data, uint64_t filled, uint64_t total, bool final,
                  const SniffOptions& base, SniffResult* result) {
  SniffOptions options = base;
  // Once every declared byte is in, the buffer is the whole resource, not a prefix of it.
  const bool whole = final || (total != 0 && filled >= total);
  options.partial = whole ? 0 : 1;
  tarvok_sniff(data, filled, &options, result);
  if (final) return true;
  return tarvok_can_decide(data, filled, total, &options, result) != 0;
}

bool stream_waits_for_end(uint64_t filled, const SniffResult& result) {
  if (filled < kHeaderSize || result.type < 0) return false;
  const TypeId t = result.type;
  return tarvok_type_is(t, types::text_plain) || tarvok_type_is(t, types::application_zip) ||
         tarvok_type_is(t, types::application_x_ole_storage) ||
         tarvok_type_is(t, types::video_x_matroska) || t == types::application_gzip;
}
}  // namespace tarvok

extern "C" int tarvok_can_decide(const uint8_t* data, uint64_t have, uint64_t total,
                                 const SniffOptions* options, const SniffResult* result) {
  if (total != 0 && have >= total) return 1;
  if (tarvok::extra_needs_more(data, have, total, options, result)) return 0;
  const uint64_t limit = total != 0 ? total : kUnknownLimit;

  if (result->type == kSuppliedStands) {
    if (supplied_is_text(options)) return 0;
    return tarvok::signatures_pending(data, have, limit, options, kEveryGroup, 0) ? 0 : 1;
  }
  // Refinement, charset and newline style of text depend on every byte.
  if (result->type >= 0 && tarvok_type_is(result->type, types::text_plain)) return 0;
  if (result->confidence != kConfidenceDefinite &&
      result->type != types::application_octet_stream) {
    return 0;
  }

  // The signature steps alone, without probes, classifier or charset detection.
  SniffOptions signature_only = *options;
  signature_only.partial = 1;
  signature_only.skip_refine = 1;
  signature_only.skip_finish = 1;
  SniffResult first;
  tarvok_sniff(data, have, &signature_only, &first);
  const TypeId t = first.type;

  int max_group = 0;
  int row_limit = 0;
  decisive_row(t, data, have, options, &max_group, &row_limit);
  if (tarvok::signatures_pending(data, have, limit, options, max_group, row_limit)) return 0;
  if (options->context == 0 && refinement_pending(t, data, have, result)) return 0;
  return registered_may_refine(have, limit, t, result->type) ? 0 : 1;
}
