// The file reader's host service, defined with R's API.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "files/host.h"

namespace {
void check_user_interrupt(void*) { R_CheckUserInterrupt(); }
}  // namespace

namespace tarvok {
// Inside R_ToplevelExec a pending interrupt ends only the guarded call, so the reader can close
// its file and free its buffers before reporting it.
bool check_interrupt_guarded() { return R_ToplevelExec(check_user_interrupt, nullptr) != FALSE; }
}  // namespace tarvok
