// The XML root classifier, classify_xml_root, declared or not.
// Invariants: the answer is -1 or a type, the same twice; being told the text is XML only adds
// answers, it never changes one found without it.
#include "fuzz_support.h"
#include "text/xml_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TypeId undeclared = tarvok::classify_xml_root(data, size, false);
  const TypeId declared = tarvok::classify_xml_root(data, size, true);
  FUZZ_CHECK(fuzz::valid_type(undeclared) && fuzz::valid_type(declared), "XML answer out of range");
  FUZZ_CHECK(tarvok::classify_xml_root(data, size, false) == undeclared &&
                 tarvok::classify_xml_root(data, size, true) == declared,
             "same XML, different answer");
  FUZZ_CHECK(undeclared == -1 || declared == undeclared, "being declared changed a vocabulary");
  return 0;
}
