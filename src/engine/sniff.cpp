// The sniff: walks the plan of its options. The signature steps give the type; then, in the
// extended context, refinement, the deep reads through a byte source and the registered
// signatures; finishing; last, when asked for, the extra rules and the registered signatures
// under their answer.
#include <cstring>

#include "catalogue/type_ids.h"
#include "engine/deep.h"
#include "engine/engine.h"
#include "engine/plan.h"
#include "extra/extra.h"
#include "tarvok.h"
#include "text/text_scan.h"

namespace types = tarvok::types;
using tarvok::kSuppliedStands;
using tarvok::Step;

namespace tarvok {
bool has_binary_bytes(const uint8_t* data, uint64_t n) { return any_binary_byte(data, n); }

bool is_xml_mime_type(const char* name) {
  size_t n = std::strlen(name);
  if (n >= 4 && std::strcmp(name + n - 4, "+xml") == 0) return true;
  return std::strcmp(name, "text/xml") == 0 || std::strcmp(name, "application/xml") == 0;
}
}  // namespace tarvok

namespace tarvok {
SignatureAnswer walk_plan(const SniffPlan& plan, const uint8_t* data, uint64_t len,
                          const SniffOptions* options, const ByteSource* source,
                          SniffResult* result) {
  std::memset(result, 0, sizeof *result);
  const SignatureAnswer answer = walk_signature_steps(plan, data, len);
  result->type = answer.type;
  result->confidence = answer.confidence;
  result->encrypted = -1;
  const bool deep = deep_reads_apply(*options, source);
  SniffOptions working = *options;
  DeepWindow window;
  bool zip_window = false;
  // The registered pass runs again only on an answer it has not seen.
  TypeId registered_on = kNoType;
  for (int i = plan.signature_steps; i < plan.count; i++) {
    if (result->type == kSuppliedStands && plan.steps[i].step != Step::kFinish) continue;
    switch (plan.steps[i].step) {
      case Step::kRefine:
        // A ZIP's directory lies at its end: its window comes through the source.
        if (deep && result->type == types::application_zip) {
          zip_window = read_zip_window(*source, data, len, &working, &window);
        }
        tarvok_refine(data, len, &working, result);
        break;
      case Step::kDeep:
        if (deep) deep_reads(*source, data, len, working, zip_window, result);
        break;
      case Step::kRegistered:
        if (result->type != registered_on) {
          tarvok_apply_registered(data, len, result);
          registered_on = result->type;
        }
        break;
      case Step::kFinish:
        tarvok_sniff_finish(data, len, options, result);
        break;
      case Step::kExtra:
        extra_refine(data, len, options, result);
        break;
      default:
        break;
    }
  }
  return answer;
}
}  // namespace tarvok

extern "C" void tarvok_sniff(const uint8_t* data, uint64_t len, const SniffOptions* options,
                             SniffResult* result, const ByteSource* source) {
  tarvok::walk_plan(tarvok::sniff_plan(options), data, len, options, source, result);
}

extern "C" void tarvok_sniff_signatures(const uint8_t* data, uint64_t len,
                                        const SniffOptions* options, SniffResult* result) {
  tarvok::walk_plan(tarvok::signature_plan(options), data, len, options, nullptr, result);
}
