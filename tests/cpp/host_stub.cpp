// A test host for the file reader: counts interrupt polls and can simulate an interrupt.
#include "host_stub.h"

#include <atomic>

#include "files/host.h"

namespace {
std::atomic<long> g_interrupt_on{0};
std::atomic<long> g_polls{0};
}  // namespace

// A failed allocation is a value the reader handles, as with the system allocator; the
// sanitizer would otherwise stop the tests at a request it cannot meet.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace host_stub {
void interrupt_on_poll(long poll) {
  g_interrupt_on = poll;
  g_polls = 0;
}
long polls() { return g_polls; }
}  // namespace host_stub

namespace tarvok {
bool check_interrupt_guarded() {
  const long n = ++g_polls;
  const long on = g_interrupt_on;
  return !(on > 0 && n >= on);
}
}  // namespace tarvok
