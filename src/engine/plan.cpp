// The plan of a sniff: which steps the options call for, in order; the walk of its signature
// steps; and, for the stream decision, whether a step could still answer with more bytes.
#include "engine/plan.h"

#include "extra/extra.h"

#include <cstring>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "engine/engine.h"

namespace types = tarvok::types;

namespace tarvok {
namespace {
// The signature groups, in the order of the table.
constexpr uint8_t kGroupScriptable = 0;
constexpr uint8_t kGroupNonScriptable = 1;
constexpr uint8_t kGroupImage = 2;
constexpr uint8_t kGroupFont = 4;
constexpr uint8_t kGroupArchive = 5;
constexpr uint8_t kGroupExtension = 6;
// The byte order mark test of the apache-bug rules needs the first three bytes.
constexpr uint64_t kBomLength = 3;

void add(SniffPlan* plan, Step step, uint8_t group = 0) {
  plan->steps[plan->count++] = PlanStep{step, group};
}

// Returns whether a step of the plan can answer octet-stream (the binary tests).
bool browsing_steps(const SniffOptions* options, SniffPlan* plan) {
  const char* supplied = options->supplied_type;
  if (content_decides(*options)) {
    if (!options->no_sniff) add(plan, Step::kGroup, kGroupScriptable);
    add(plan, Step::kGroup, kGroupNonScriptable);
    add(plan, Step::kGroup, kGroupImage);
    add(plan, Step::kAudioVideo);
    add(plan, Step::kGroup, kGroupArchive);
    add(plan, Step::kBinaryOrText);
    return true;
  }
  if (is_xml_mime_type(supplied) || std::strcmp(supplied, "text/html") == 0 || options->no_sniff) {
    add(plan, Step::kSuppliedStands);
    return false;
  }
  if (options->check_apache_bug) {
    add(plan, Step::kBomOrBinary);
    return true;
  }
  if (starts_with(supplied, "image/")) add(plan, Step::kGroup, kGroupImage);
  if (starts_with(supplied, "audio/") || starts_with(supplied, "video/") ||
      std::strcmp(supplied, "application/ogg") == 0) {
    add(plan, Step::kAudioVideo);
  }
  add(plan, Step::kSuppliedStands);
  return false;
}

void context_steps(const SniffOptions* options, SniffPlan* plan) {
  const char* supplied = options->supplied_type;
  if (supplied != nullptr && is_xml_mime_type(supplied)) {
    add(plan, Step::kSuppliedStands);
    return;
  }
  if (options->context == 2) {
    add(plan, Step::kGroup, kGroupImage);
  } else if (options->context == 3) {
    add(plan, Step::kAudioVideo);
  } else {
    add(plan, Step::kGroup, kGroupFont);  // font, and any context above 4
  }
  add(plan, supplied != nullptr ? Step::kSuppliedStands : Step::kOctetStream);
}

// A binary byte in the header: octet-stream, no confidence; else text, probable.
SignatureAnswer binary_or_text(const uint8_t* data, uint64_t n, int step) {
  if (has_binary_bytes(data, n)) {
    return SignatureAnswer{types::application_octet_stream, kConfidenceNone, step, -1};
  }
  return SignatureAnswer{types::text_plain, kConfidenceProbable, step, -1};
}

bool has_byte_order_mark(const uint8_t* data, uint64_t len) {
  const bool utf16 = len >= 2 && ((data[0] == 0xFE && data[1] == 0xFF) ||
                                  (data[0] == 0xFF && data[1] == 0xFE));
  return utf16 || (len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF);
}
}  // namespace

bool plan_has(const SniffPlan& plan, Step step) {
  for (int i = 0; i < plan.count; i++) {
    if (plan.steps[i].step == step) return true;
  }
  return false;
}

SniffPlan sniff_plan(const SniffOptions* options) {
  SniffPlan plan;
  plan.count = 0;
  bool may_answer_binary = false;
  if (options->context == 0 || options->context == 1) {
    may_answer_binary = browsing_steps(options, &plan);
  } else {
    context_steps(options, &plan);
  }
  if (options->context == 0) {
    // The extension rows follow an octet-stream answer, which only the binary tests give.
    if (may_answer_binary) add(&plan, Step::kExtensionRows, kGroupExtension);
  }
  plan.signature_steps = plan.count;
  if (options->context == 0) {
    add(&plan, Step::kRefine);
    add(&plan, Step::kDeep);
    add(&plan, Step::kRegistered);
  }
  add(&plan, Step::kFinish);
  // The extra rules refine the finished answer, in the extended context, when asked for; a type
  // registered under the name they give gets its turn on that name.
  if (extra_applies(*options)) {
    add(&plan, Step::kExtra);
    add(&plan, Step::kRegistered);
  }
  return plan;
}

SniffPlan signature_plan(const SniffOptions* options) {
  SniffPlan plan = sniff_plan(options);
  plan.count = plan.signature_steps;
  return plan;
}

SignatureAnswer walk_signature_steps(const SniffPlan& plan, const uint8_t* data, uint64_t len) {
  const uint64_t n = len < kHeaderSize ? len : kHeaderSize;
  SignatureAnswer answer{kNoType, kConfidenceNone, plan.count, -1};
  auto settle = [&answer](TypeId type, int32_t confidence, int step, int32_t row) {
    answer = SignatureAnswer{type, confidence, step, row};
  };
  bool decided = false;
  for (int i = 0; i < plan.signature_steps; i++) {
    const PlanStep& s = plan.steps[i];
    if (decided && s.step != Step::kExtensionRows) continue;
    switch (s.step) {
      case Step::kGroup: {
        const int32_t row = first_matching_row(s.group, data, n);
        if (row >= 0) settle(tarvok_sigs[row].type, kConfidenceDefinite, i, row);
        break;
      }
      case Step::kAudioVideo: {
        const int32_t row = first_matching_row(kGroupAudioVideo, data, n);
        const TypeId checked = row >= 0 ? kNoType : audio_video_checks(data, n);
        if (row >= 0) settle(tarvok_sigs[row].type, kConfidenceDefinite, i, row);
        if (checked != kNoType) settle(checked, kConfidenceDefinite, i, -1);
        break;
      }
      case Step::kSuppliedStands:
        settle(kSuppliedStands, kConfidenceNone, i, -1);
        break;
      case Step::kBomOrBinary:
        if (has_byte_order_mark(data, len)) {
          settle(types::text_plain, kConfidenceDefinite, i, -1);
        } else {
          answer = binary_or_text(data, n, i);
        }
        break;
      case Step::kBinaryOrText:
        answer = binary_or_text(data, n, i);
        break;
      case Step::kOctetStream:
        settle(types::application_octet_stream, kConfidenceNone, i, -1);
        break;
      case Step::kExtensionRows:
        if (answer.type == types::application_octet_stream) {
          // The extension rows look past the header (the tar checksum covers 512 bytes).
          const int32_t row = first_matching_row(s.group, data, len);
          if (row >= 0) settle(tarvok_sigs[row].type, kConfidenceDefinite, i, row);
        }
        break;
      default:
        break;
    }
    if (answer.type != kNoType) decided = true;
  }
  // An octet-stream answer leaves every step in question.
  if (answer.type == types::application_octet_stream) answer.step = plan.count;
  return answer;
}

bool signature_steps_open(const SniffPlan& plan, const SignatureAnswer& answer,
                          const uint8_t* data, uint64_t have, uint64_t limit,
                          bool rows_read_beyond) {
  for (int i = 0; i < plan.signature_steps && i <= answer.step; i++) {
    const PlanStep& s = plan.steps[i];
    // In the step that answered, only its earlier rows (all of them when a check answered).
    const bool answering = i == answer.step;
    const int64_t bound = answering && answer.row >= 0 ? answer.row : INT64_MAX;
    switch (s.step) {
      case Step::kGroup:
        if (rows_may_match(s.group, bound, data, have, limit)) return true;
        break;
      case Step::kExtensionRows:
        if (!rows_read_beyond && rows_may_match(s.group, bound, data, have, limit)) return true;
        break;
      case Step::kAudioVideo:
        if (rows_may_match(kGroupAudioVideo, bound, data, have, limit)) return true;
        if (bound == INT64_MAX && audio_video_checks_may_match(data, have, limit)) return true;
        break;
      case Step::kBomOrBinary:
        if (have < kBomLength) return true;
        break;
      default:
        break;
    }
  }
  return false;
}
}  // namespace tarvok
