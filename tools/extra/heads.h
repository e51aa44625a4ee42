// The tools' reading of a file list into heads, through the benchmarks' one head reader
// (bench/bench_support.h), and the options record a head is sniffed with.
#pragma once

#include <string>
#include <vector>

#include "bench_support.h"
#include "tarvok.h"

struct Head {
  std::vector<uint8_t> bytes;  // at most the head length asked for
  bool partial;                // the file is longer
};

// The paths of a list: one a line (a label list's first column is its path). False when the
// list cannot be opened.
inline bool read_paths(const char* list_path, std::vector<std::string>* out) {
  std::ifstream in(list_path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('\t'));
    if (!line.empty()) out->push_back(line);
  }
  return true;
}

// The head of every file of a list; unreadable files are skipped.
inline bool read_heads(const char* list_path, size_t head, std::vector<Head>* out) {
  std::vector<std::string> paths;
  if (!read_paths(list_path, &paths)) return false;
  for (const std::string& path : paths) {
    Head h;
    if (bench::read_head(path, head, &h.bytes, &h.partial)) out->push_back(std::move(h));
  }
  return true;
}

inline SniffOptions head_options(bool partial, int extra) {
  SniffOptions o = tarvok::default_options();
  o.partial = partial;
  o.extra = extra;
  return o;
}
