// The tools' shared reading of a file list: the first bytes of every file it names, and the
// options record a head is sniffed with.
#pragma once

#include <cstdio>
#include <cstring>
#include <vector>

#include "tarvok.h"

struct Head {
  std::vector<uint8_t> bytes;  // at most the head length asked for
  bool partial;                // the file is longer
};

// One path a line (a label list's first column is its path); unreadable files are skipped.
// False when the list itself cannot be opened.
inline bool read_heads(const char* list_path, size_t head, std::vector<Head>* out) {
  FILE* list = std::fopen(list_path, "r");
  if (!list) return false;
  char line[8192];
  while (std::fgets(line, sizeof line, list)) {
    line[std::strcspn(line, "\t\n")] = '\0';
    FILE* f = std::fopen(line, "rb");
    if (!f) continue;
    Head h{std::vector<uint8_t>(head + 1), false};
    const size_t n = std::fread(h.bytes.data(), 1, h.bytes.size(), f);
    std::fclose(f);
    h.partial = n > head;
    h.bytes.resize(n < head ? n : head);
    out->push_back(std::move(h));
  }
  std::fclose(list);
  return true;
}

inline SniffOptions head_options(bool partial, int extra) {
  SniffOptions o = tarvok::default_options();
  o.partial = partial;
  o.extra = extra;
  return o;
}
