// Whole-file work against what the machine allows:
//   gzip completeness (tarvok_gzip_complete) against a zlib loop that inflates the same file and
//   discards the output, both pulling the file through 64 KiB reads;
//   charset detection (tarvok_charset) against a plain UTF-8 validation loop, and newline style
//   (tarvok_newline_style) against a plain memchr loop, over 100 MiB of UTF-8 text in memory.
// The data are generated once into the data folder (--data=DIR) and reused.
#include <zlib.h>

#include <cstring>

#include "bench_support.h"
#include "tarvok.h"

namespace {
constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kTextSize = 100 * kMiB;
constexpr uint64_t kGzipSize = 100 * kMiB;  // compressed size of the generated gzip file
constexpr uint64_t kReadChunk = 65536;       // both sides of the gzip race read this much at once

// --- Deterministic data -------------------------------------------------------------------------

struct Rng {
  uint64_t s;
  uint64_t next() {  // splitmix64
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t below(uint64_t n) { return next() % n; }
};

// Mostly ASCII words with Latin, Cyrillic, CJK and emoji words mixed in, as real UTF-8 prose is.
const char* const kWords[] = {
    "the",   "of",     "and",    "data",     "file",   "media",    "type",    "sniff",
    "value", "record", "window", "compress", "header", "trailer",   "member",  "stream",
    "text",  "line",   "number", "result",   "table",  "pattern",  "archive", "document",
    "café",  "naïve",  "Straße", "déjà",     "años",   "smørrebrød", "текст", "данные",
    "日本語", "文字",   "数据",   "🙂",       "😀",     "Ω",        "ε",       "→"};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

void append_line(Rng& rng, std::string& out) {
  uint64_t words = 4 + rng.below(12);
  for (uint64_t w = 0; w < words; w++) {
    if (w) out.push_back(' ');
    // ASCII words are picked far more often than the others.
    uint64_t pick = rng.below(100) < 85 ? rng.below(24) : 24 + rng.below(kWordCount - 24);
    out += kWords[pick];
    if (rng.below(8) == 0) out += std::to_string(rng.below(100000));
  }
  out.push_back('\n');
}

bench::Bytes make_text(uint64_t size) {
  Rng rng{42};
  std::string text;
  text.reserve(size + 256);
  while (text.size() < size) append_line(rng, text);
  // Cut back to the last whole line, then pad with ASCII to the exact size.
  while (text.size() > size) text.pop_back();
  while (!text.empty() && text.back() != '\n') text.pop_back();
  while (text.size() < size) text.push_back(text.size() + 1 == size ? '\n' : 'x');
  return bench::Bytes(text.begin(), text.end());
}

// One 4 KiB piece of gzip input: text (mostly matches), hex digits (mostly literals) or random
// bytes (stored blocks), so every kind of DEFLATE block is decoded.
void make_piece(Rng& rng, std::string& piece) {
  piece.clear();
  uint64_t kind = rng.below(20);
  if (kind < 14) {
    while (piece.size() < 4096) append_line(rng, piece);
  } else if (kind < 19) {
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 4096; i++) piece.push_back(kHex[rng.below(16)]);
  } else {
    for (int i = 0; i < 4096; i++) piece.push_back(static_cast<char>(rng.below(256)));
  }
}

bool write_gzip(const std::string& path, uint64_t compressed_size) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (deflateInit2(&z, 6, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  Rng rng{7};
  std::string piece;
  std::vector<uint8_t> buf(kReadChunk);
  bool ok = true;
  int flush = Z_NO_FLUSH;
  while (ok) {
    if (flush == Z_NO_FLUSH) {
      if (z.total_out >= compressed_size) {
        flush = Z_FINISH;
        z.avail_in = 0;
      } else {
        make_piece(rng, piece);
        z.next_in = reinterpret_cast<Bytef*>(&piece[0]);
        z.avail_in = static_cast<uInt>(piece.size());
      }
    }
    do {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      int rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) ok = false;
      size_t have = buf.size() - z.avail_out;
      if (have && std::fwrite(buf.data(), 1, have, out) != have) ok = false;
      if (rc == Z_STREAM_END) {
        deflateEnd(&z);
        return std::fclose(out) == 0 && ok;
      }
    } while (ok && z.avail_out == 0);
  }
  deflateEnd(&z);
  std::fclose(out);
  return false;
}

// --- The gzip race ------------------------------------------------------------------------------

uint64_t refill_from_file(void* user, uint8_t* buffer, uint64_t capacity) {
  if (capacity > kReadChunk) capacity = kReadChunk;
  return std::fread(buffer, 1, capacity, static_cast<FILE*>(user));
}

int32_t run_tarvok_gzip(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -2;
  int32_t complete = tarvok_gzip_complete(refill_from_file, f);
  std::fclose(f);
  return complete;
}

// Inflates every member and discards the output; returns the decompressed size, or 0 on error.
uint64_t run_zlib_gzip(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  static uint8_t in[kReadChunk], out[kReadChunk];
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, 16 + 15) != Z_OK) return 0;
  uint64_t total = 0;
  bool ok = true;
  for (;;) {
    if (z.avail_in == 0) {
      size_t got = std::fread(in, 1, sizeof in, f);
      if (got == 0) break;
      z.next_in = in;
      z.avail_in = static_cast<uInt>(got);
    }
    z.next_out = out;
    z.avail_out = sizeof out;
    int rc = inflate(&z, Z_NO_FLUSH);
    total += sizeof out - z.avail_out;
    if (rc == Z_STREAM_END) {
      inflateReset(&z);  // a further member may follow
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      ok = false;
      break;
    }
  }
  inflateEnd(&z);
  std::fclose(f);
  return ok ? total : 0;
}

// The same inflation without the gzip wrapper's CRC-32: the bare DEFLATE decoding, which is all
// the completeness test needs. The generated file has one member with a 10-byte header.
uint64_t run_zlib_raw(const std::string& path) {
  constexpr size_t kPlainHeader = 10;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  static uint8_t in[kReadChunk], out[kReadChunk];
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, -15) != Z_OK) return 0;
  uint64_t total = 0;
  bool ok = true, first = true;
  for (;;) {
    if (z.avail_in == 0) {
      size_t got = std::fread(in, 1, sizeof in, f);
      if (got == 0) break;
      z.next_in = in;
      z.avail_in = static_cast<uInt>(got);
      if (first) {
        z.next_in += kPlainHeader;
        z.avail_in -= kPlainHeader;
        first = false;
      }
    }
    z.next_out = out;
    z.avail_out = sizeof out;
    int rc = inflate(&z, Z_NO_FLUSH);
    total += sizeof out - z.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      ok = false;
      break;
    }
  }
  inflateEnd(&z);
  std::fclose(f);
  return ok ? total : 0;
}

// --- The plain loops for text -------------------------------------------------------------------

// Well-formed UTF-8 as the Unicode table defines it, skipping ASCII eight bytes at a time.
bool plain_utf8_valid(const uint8_t* p, uint64_t n) {
  uint64_t i = 0;
  while (i < n) {
    if (n - i >= 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    uint8_t b = p[i];
    if (b < 0x80) {
      i++;
      continue;
    }
    uint64_t need;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (n - i < need) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (uint64_t k = 2; k < need; k++) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    i += need;
  }
  return true;
}

// Which of bare LF, CR LF and bare CR occur, found with memchr: an LF is bare unless a CR comes
// just before it; a CR is bare unless an LF follows; a CR that ends the text is not counted.
int32_t plain_newline(const uint8_t* p, uint64_t n) {
  bool lf = false, crlf = false, cr = false;
  const uint8_t* end = p + n;
  for (const uint8_t* q = p; q < end;) {
    const uint8_t* hit = static_cast<const uint8_t*>(std::memchr(q, '\n', end - q));
    if (!hit) break;
    if (hit > p && hit[-1] == '\r') {
      crlf = true;
    } else {
      lf = true;
    }
    if (lf && crlf) break;
    q = hit + 1;
  }
  for (const uint8_t* q = p; q < end;) {
    const uint8_t* hit = static_cast<const uint8_t*>(std::memchr(q, '\r', end - q));
    if (!hit || hit + 1 == end) break;
    if (hit[1] != '\n') {
      cr = true;
      break;
    }
    q = hit + 1;
  }
  int kinds = int{lf} + int{crlf} + int{cr};
  if (kinds == 0) return kNewlineUnknown;
  if (kinds > 1) return kNewlineMixed;
  return lf ? kNewlineLf : (crlf ? kNewlineCrlf : kNewlineCr);
}

int32_t tarvok_charset_kind(const bench::Bytes& text) {
  SniffResult result;
  std::memset(&result, 0, sizeof result);
  tarvok_charset(text.data(), text.size(), 0, 0, 0, &result);
  return result.charset;
}

// Runs two functions alternately, `rounds` times each, first one then the other first, and
// returns the median seconds of each.
template <typename A, typename B>
void race(long rounds, A a, B b, double* median_a, double* median_b) {
  std::vector<double> ta, tb;
  for (long r = 0; r < rounds; r++) {
    for (int side = 0; side < 2; side++) {
      bool run_a = (side == 0) == (r % 2 == 0);
      double t0 = bench::now_seconds();
      if (run_a) {
        a();
      } else {
        b();
      }
      (run_a ? ta : tb).push_back(bench::now_seconds() - t0);
    }
  }
  *median_a = bench::median(ta);
  *median_b = bench::median(tb);
}

const char* verdict(double ratio, double goal) { return ratio <= goal ? "MET" : "NOT MET"; }
}  // namespace

int main(int argc, char** argv) {
  std::string data = bench::option_text(argc, argv, "data", "build/bench/data");
  std::string only = bench::option_text(argc, argv, "only", "");
  long rounds = bench::option(argc, argv, "rounds", 5);
  int failures = 0;

  if (only.empty() || only == "gzip") {
    std::string gz = data + "/big.gz";
    if (!bench::file_exists(gz)) {
      std::printf("generating %s (%llu MiB compressed)...\n", gz.c_str(),
                  static_cast<unsigned long long>(kGzipSize / kMiB));
      std::fflush(stdout);
      if (!write_gzip(gz + ".tmp", kGzipSize) || std::rename((gz + ".tmp").c_str(), gz.c_str())) {
        std::fprintf(stderr, "cannot write %s\n", gz.c_str());
        return 1;
      }
    }
    FILE* f = std::fopen(gz.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    double compressed = static_cast<double>(std::ftell(f));
    std::fclose(f);
    uint64_t inflated = run_zlib_gzip(gz);  // also warms the page cache
    int32_t complete = run_tarvok_gzip(gz);
    if (complete != 1 || inflated == 0) {
      std::printf("gzip: tarvok_gzip_complete says %d, zlib inflated %llu bytes: ", complete,
                  static_cast<unsigned long long>(inflated));
      std::printf("%s\n", complete == 0 ? "the decoder is not in this build or rejects the file"
                                        : "unexpected");
      failures++;
    } else {
      double t_tarvok, t_zlib, t_tarvok2, t_raw;
      race(rounds, [&] { bench::keep(run_tarvok_gzip(gz)); },
           [&] { bench::keep(run_zlib_gzip(gz)); }, &t_tarvok, &t_zlib);
      race(rounds, [&] { bench::keep(run_tarvok_gzip(gz)); },
           [&] { bench::keep(run_zlib_raw(gz)); }, &t_tarvok2, &t_raw);
      double ratio = t_tarvok / t_zlib;
      double ratio_raw = t_tarvok2 / t_raw;
      std::printf("gzip completeness: %.1f MiB compressed, %.1f MiB inflated, %ld rounds\n",
                  compressed / kMiB, static_cast<double>(inflated) / kMiB, rounds);
      std::printf("  tarvok_gzip_complete  %8.3f s  %7.1f MiB/s inflated\n", t_tarvok,
                  static_cast<double>(inflated) / kMiB / t_tarvok);
      std::printf("  zlib inflate loop     %8.3f s  %7.1f MiB/s inflated\n", t_zlib,
                  static_cast<double>(inflated) / kMiB / t_zlib);
      std::printf("  ratio %.2fx of zlib  (goal: within 2x)  %s\n", ratio, verdict(ratio, 2));
      std::printf("  zlib raw inflate, no CRC-32  %8.3f s  %7.1f MiB/s (tarvok %.3f s in the same race)\n",
                  t_raw, static_cast<double>(inflated) / kMiB / t_raw, t_tarvok2);
      std::printf("  ratio %.2fx of raw zlib  (goal: within 2x)  %s\n", ratio_raw,
                  verdict(ratio_raw, 2));
    }
  }

  if (only.empty() || only == "text") {
    bench::Bytes text = make_text(kTextSize);
    bench::Bytes crlf_text;
    crlf_text.reserve(text.size() + text.size() / 16);
    for (uint8_t b : text) {
      if (b == '\n') crlf_text.push_back('\r');
      crlf_text.push_back(b);
    }
    long text_rounds = bench::option(argc, argv, "text-rounds", 7);

    // Both sides must agree before their speed means anything.
    bool valid = plain_utf8_valid(text.data(), text.size());
    int32_t kind = tarvok_charset_kind(text);
    if (!valid || kind != kCharsetUtf8) {
      std::printf("charset: the plain loop says %s, tarvok says kind %d\n",
                  valid ? "valid" : "invalid", kind);
      failures++;
    }
    double t_charset, t_valid;
    race(text_rounds, [&] { bench::keep(tarvok_charset_kind(text)); },
         [&] { bench::keep(plain_utf8_valid(text.data(), text.size())); }, &t_charset, &t_valid);
    double mib = static_cast<double>(text.size()) / kMiB;
    std::printf("charset: %.0f MiB of UTF-8 text, %ld rounds\n", mib, text_rounds);
    std::printf("  tarvok_charset        %8.4f s  %8.1f MiB/s\n", t_charset, mib / t_charset);
    std::printf("  plain UTF-8 loop      %8.4f s  %8.1f MiB/s\n", t_valid, mib / t_valid);
    std::printf("  ratio %.2fx of the plain loop  (goal: within 2x)  %s\n", t_charset / t_valid,
                verdict(t_charset / t_valid, 2));

    const bench::Bytes* texts[] = {&text, &crlf_text};
    const char* labels[] = {"LF", "CR LF"};
    for (int k = 0; k < 2; k++) {
      const bench::Bytes& t = *texts[k];
      int32_t ours = tarvok_newline_style(t.data(), t.size());
      int32_t plain = plain_newline(t.data(), t.size());
      if (ours != plain) {
        std::printf("newline (%s): tarvok says %d, the plain loop %d\n", labels[k], ours, plain);
        failures++;
      }
      double t_newline, t_memchr;
      race(text_rounds, [&] { bench::keep(tarvok_newline_style(t.data(), t.size())); },
           [&] { bench::keep(plain_newline(t.data(), t.size())); }, &t_newline, &t_memchr);
      double size = static_cast<double>(t.size()) / kMiB;
      std::printf("newline style: %.0f MiB of UTF-8 text with %s lines, %ld rounds\n", size,
                  labels[k], text_rounds);
      std::printf("  tarvok_newline_style  %8.4f s  %8.1f MiB/s\n", t_newline, size / t_newline);
      std::printf("  plain memchr loop     %8.4f s  %8.1f MiB/s\n", t_memchr, size / t_memchr);
      std::printf("  ratio %.2fx of the plain loop  (goal: within 2x)  %s\n", t_newline / t_memchr,
                  verdict(t_newline / t_memchr, 2));
    }
  }
  return failures ? 1 : 0;
}
