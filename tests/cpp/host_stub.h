// Control of the test host: simulated interrupts.
#ifndef TARVOK_TESTS_HOST_STUB_H
#define TARVOK_TESTS_HOST_STUB_H

namespace host_stub {
// From now on, poll number `poll` (counted from 1 after this call) reports an interrupt, and so
// does every later one; 0 means never.
void interrupt_on_poll(long poll);
// Polls made since the last interrupt_on_poll.
long polls();
}  // namespace host_stub
#endif
