// What the file reader needs from its host. The package defines check_interrupt_guarded with R's
// API (src/r/host.cpp); the C++ tests link a stub that can simulate an interrupt.
#ifndef TARVOK_FILES_HOST_H
#define TARVOK_FILES_HOST_H

namespace tarvok {
// Polls for a user interrupt in a way that cannot unwind through the caller, which may hold open
// files and heap buffers. True when no interrupt is pending, false when the user interrupted.
// Only ever called on the thread that entered the library from the host.
bool check_interrupt_guarded();

// The poll the readers make during long reads: the batch runner's poll for the current thread
// when it has set one (a worker thread must not call into the host), else
// check_interrupt_guarded(). True to go on.
bool keep_reading();

// Sets the poll of the current thread for keep_reading(); null restores the host's. Returns the
// poll it replaces.
struct ReadPoll {
  bool (*poll)(void* context);
  void* context;
};
ReadPoll set_read_poll(ReadPoll poll);
}  // namespace tarvok
#endif
