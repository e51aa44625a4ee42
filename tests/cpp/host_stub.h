// Control of the test host: simulated interrupts and a view of transient memory.
#ifndef TARVOK_TESTS_HOST_STUB_H
#define TARVOK_TESTS_HOST_STUB_H
#include <cstddef>

namespace host_stub {
// From now on, poll number `poll` (counted from 1 after this call) reports an interrupt, and so
// does every later one; 0 means never.
void interrupt_on_poll(long poll);
// Polls made since the last interrupt_on_poll.
long polls();
// Transient blocks currently held.
size_t transient_blocks();
// Releases every transient block (what the host does when a routine returns).
void release_all();
}  // namespace host_stub
#endif
