// The deep-read step of the sniff: what a head cannot replace, read through the byte source.
#ifndef TARVOK_ENGINE_DEEP_H
#define TARVOK_ENGINE_DEEP_H
#include <cstdint>

#include "tarvok.h"

namespace tarvok {
// A window of the resource held on the heap for the length of one sniff.
struct DeepWindow {
  uint8_t* data = nullptr;
  DeepWindow() = default;
  DeepWindow(const DeepWindow&) = delete;
  DeepWindow& operator=(const DeepWindow&) = delete;
  ~DeepWindow();
};

// Whether the deep reads run: a byte source behind a prefix, in the extended context.
bool deep_reads_apply(const SniffOptions& options, const ByteSource* source);

// For a ZIP head: points the window of `options` at the archive's tail, or at its central
// directory when that lies beyond the head, read through the source into `window`. False when
// nothing was read.
bool read_zip_window(const ByteSource& source, const uint8_t* head, uint64_t n,
                     SniffOptions* options, DeepWindow* window);

// After refinement: the content types of a ZIP package beyond the head (when its window was
// read), the extension rows beyond the head for an octet-stream answer, and the directory of an
// OLE2 file wherever it lies, with its encrypted flag.
void deep_reads(const ByteSource& source, const uint8_t* head, uint64_t n,
                const SniffOptions& options, bool zip_window, SniffResult* result);
}  // namespace tarvok
#endif
