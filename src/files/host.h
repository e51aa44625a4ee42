// What the file reader needs from its host. The package defines these with R's API
// (src/r/host.cpp); the C++ tests link a stub that can simulate an interrupt.
#ifndef TARVOK_FILES_HOST_H
#define TARVOK_FILES_HOST_H
#include <cstdint>

namespace tarvok {
// Polls for a user interrupt in a way that cannot unwind through the caller, which may hold open
// files and heap buffers. True when no interrupt is pending, false when the user interrupted.
bool check_interrupt_guarded();

// Host transient memory: it lives until the host routine returns or until a mark taken before it
// is restored. Null when the size cannot be represented; the host may raise its own error when
// memory runs out.
void* transient_alloc(uint64_t bytes);
void* transient_mark();
void transient_release(void* mark);
}  // namespace tarvok
#endif
