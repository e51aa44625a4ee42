// The sniff: walks the plan of its options. The signature steps give the type; then, in the
// extended context, refinement; finishing; last, when asked for, the extra rules.
#include <cstring>

#include "catalogue/type_ids.h"
#include "engine/engine.h"
#include "engine/plan.h"
#include "extra/extra.h"
#include "tarvok.h"

namespace types = tarvok::types;
using tarvok::kSuppliedStands;
using tarvok::Step;

namespace tarvok {
namespace {
bool is_binary_byte(uint8_t b) {
  return b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F);
}
}  // namespace

bool has_binary_bytes(const uint8_t* data, uint64_t n) {
  // Every binary byte is below 0x20: eight bytes with none below 0x20 need no closer look.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  constexpr uint64_t kBelow = 0x20;
  uint64_t i = 0;
  while (n - i >= 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (((word - kOnes * kBelow) & ~word & kHighBits) != 0) {
      for (uint64_t k = 0; k < 8; k++) {
        if (is_binary_byte(data[i + k])) return true;
      }
    }
    i += 8;
  }
  for (; i < n; i++) {
    if (is_binary_byte(data[i])) return true;
  }
  return false;
}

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
      case Step::kExtra:
        tarvok::extra_refine(data, len, options, result);
        break;
      case Step::kFinish:
        tarvok_sniff_finish(data, len, options, result);
        break;
      default:
        break;
    }
  }
}
