// The sniff: walks the plan of its options. The signature steps give the type; then, in the
// extended context, refinement; finishing; last, when asked for, the extra rules.
#include <cstring>

#include "catalogue/type_ids.h"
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

extern "C" void tarvok_sniff(const uint8_t* data, uint64_t len, const SniffOptions* options,
                             SniffResult* result) {
  std::memset(result, 0, sizeof *result);
  const tarvok::SniffPlan plan = tarvok::sniff_plan(options);
  const tarvok::SignatureAnswer answer = tarvok::walk_signature_steps(plan, data, len);
  result->type = answer.type;
  result->confidence = answer.confidence;
  result->encrypted = -1;
  for (int i = plan.signature_steps; i < plan.count; i++) {
    switch (plan.steps[i].step) {
      case Step::kRefine:
        if (result->type != kSuppliedStands) tarvok_refine(data, len, options, result);
        break;
      case Step::kExtra: {
        const TypeId before = result->type;
        tarvok::extra_refine(data, len, options, result);
        // A type registered under the name the extra rules gave gets its turn on that name.
        if (result->type != before) tarvok_apply_registered(data, len, result);
        break;
      }
      case Step::kFinish:
        tarvok_sniff_finish(data, len, options, result);
        break;
      default:
        break;
    }
  }
}
