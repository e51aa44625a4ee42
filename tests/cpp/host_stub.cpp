// A test host for the file reader: counts interrupt polls, can simulate an interrupt, and keeps
// transient memory in a list that marks release, as the real host does.
#include "host_stub.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "files/host.h"

namespace {
long g_interrupt_on = 0;
long g_polls = 0;
std::vector<void*> g_blocks;
}  // namespace

namespace host_stub {
void interrupt_on_poll(long poll) {
  g_interrupt_on = poll;
  g_polls = 0;
}
long polls() { return g_polls; }
size_t transient_blocks() { return g_blocks.size(); }
void release_all() { tarvok::transient_release(nullptr); }
}  // namespace host_stub

namespace tarvok {
bool check_interrupt_guarded() {
  g_polls++;
  return !(g_interrupt_on > 0 && g_polls >= g_interrupt_on);
}

void* transient_alloc(uint64_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
  void* block = std::malloc(static_cast<size_t>(bytes));
  if (block != nullptr) g_blocks.push_back(block);
  return block;
}

// A mark is the number of blocks held when it was taken.
void* transient_mark() { return reinterpret_cast<void*>(static_cast<uintptr_t>(g_blocks.size())); }

void transient_release(void* mark) {
  size_t keep = static_cast<size_t>(reinterpret_cast<uintptr_t>(mark));
  while (g_blocks.size() > keep) {
    std::free(g_blocks.back());
    g_blocks.pop_back();
  }
}
}  // namespace tarvok
