// Refinement: hand containers to their probe and text to the classifier. A probe answer replaces
// the current type only when it is a more specific kind of it.
#include "catalogue/type_ids.h"
#include "tarvok.h"

namespace types = tarvok::types;
using tarvok::kNoType;

namespace {
constexpr uint64_t kBmffMinLength = 12;
constexpr uint64_t kJpegMarkerMinLength = 4;
constexpr uint8_t kJpegLsStartOfFrame = 0xF7;

bool is_more_specific(TypeId answer, TypeId current) {
  return answer != kNoType && answer != current && tarvok_type_is(answer, current);
}

void take_definite(SniffResult* result, TypeId answer) {
  result->type = answer;
  result->confidence = kConfidenceDefinite;
}
}  // namespace

extern "C" void tarvok_refine(const uint8_t* data, uint64_t len, const SniffOptions* options,
                              SniffResult* result) {
  const TypeId current = result->type;
  TypeId answer = kNoType;
  switch (current) {
    case types::application_zip: {
      int32_t encrypted = -1;
      answer = tarvok_read_zip(data, len, options->partial ? 0 : 1, options->window,
                               options->window_len, options->window_offset, &encrypted);
      result->encrypted = encrypted;
      if (is_more_specific(answer, current)) take_definite(result, answer);
      return;
    }
    case types::application_x_ole_storage: {
      int32_t encrypted = -1;
      answer = tarvok_read_ole2(data, len, &encrypted);
      result->encrypted = encrypted;
      if (is_more_specific(answer, current)) take_definite(result, answer);
      return;
    }
    case types::video_mp4:
      answer = tarvok_read_bmff(data, len);
      if (is_more_specific(answer, current)) take_definite(result, answer);
      return;
    case types::application_octet_stream:
      if (len < kBmffMinLength) return;
      answer = tarvok_read_bmff(data, len);
      if (answer != kNoType && answer != current) take_definite(result, answer);
      return;
    case types::image_png:
      answer = tarvok_read_png(data, len);
      if (is_more_specific(answer, current)) take_definite(result, answer);
      return;
    case types::video_x_matroska:
      answer = tarvok_read_ebml(data, len);
      if (is_more_specific(answer, current)) take_definite(result, answer);
      return;
    case types::application_ogg:
      answer = tarvok_read_ogg(data, len);
      if (is_more_specific(answer, current)) take_definite(result, answer);
      return;
    case types::application_gzip:
      // A saved R object is not a kind of gzip, so no kind test here.
      answer = tarvok_read_gzip_rdata(data, len);
      if (answer != kNoType && answer != current) take_definite(result, answer);
      return;
    case types::image_jpeg:
      if (len >= kJpegMarkerMinLength && data[3] == kJpegLsStartOfFrame) {
        take_definite(result, types::image_jls);
      }
      return;
    case types::text_plain:
    case types::application_xml:
      answer = tarvok_read_text(data, len, current, options->partial, result->interpreter);
      if (is_more_specific(answer, current)) {
        result->type = answer;
        // The classifier's answers are judgements, never proofs.
        if (result->confidence == kConfidenceDefinite) result->confidence = kConfidenceProbable;
      }
      return;
    default:
      return;
  }
}
