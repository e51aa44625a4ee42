// The file reader's host services, defined with R's API.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstdint>

#include "files/host.h"

namespace {
void check_user_interrupt(void*) { R_CheckUserInterrupt(); }
}  // namespace

namespace tarvok {
// Inside R_ToplevelExec a pending interrupt ends only the guarded call, so the reader can close
// its file and free its buffers before reporting it.
bool check_interrupt_guarded() { return R_ToplevelExec(check_user_interrupt, nullptr) != FALSE; }

void* transient_alloc(uint64_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
  return R_alloc(static_cast<size_t>(bytes), 1);
}

void* transient_mark() { return vmaxget(); }

void transient_release(void* mark) { vmaxset(mark); }
}  // namespace tarvok
