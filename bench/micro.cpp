// Micro-benchmarks: tarvok_sniff per format family, each probe, the DEFLATE decoder, the text
// classifier, charset and newline over a 4 KiB page, and the media type parser and serialiser.
// Inputs are corpus files; each benchmark reports its time per call (per buffer for families).
// The family sniffs run with sniff_raw()'s defaults (the extended context, no supplied type, the
// extra rules on: sniff_4k, sniff_whole) and beside them with the extra rules off (.../extra_off).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <map>

#include "bench_support.h"
#include "catalogue/type_ids.h"
#include "strings/media_type.h"
#include "tarvok.h"

namespace types = tarvok::types;

namespace {
// Length cap for the sniff_4k, read_text, charset and newline inputs. The sniff_whole runs, the
// probes and the DEFLATE benchmarks take the full file instead.
constexpr uint64_t kPrefix = 4096;

// Loaded on the first call and kept until the process ends. The registered benchmarks hold
// pointers into these bytes, so the vector must not be changed or reordered once registration has
// begun.
std::vector<bench::CorpusFile>& corpus() {
  static std::vector<bench::CorpusFile> files = bench::corpus_files();
  return files;
}

// Linear search that returns the first file of that name, or null. Callers skip registration on
// null, so an absent file makes its benchmark vanish from the report without failing the run.
const bench::Bytes* corpus_file(const std::string& name) {
  for (const bench::CorpusFile& f : corpus()) {
    if (f.name == name) return &f.bytes;
  }
  return nullptr;
}

// A view that owns nothing: the bytes belong to corpus(). partial says that the file goes on after
// len.
struct Span {
  const uint8_t* data;
  uint64_t len;
  bool partial;
};

// A file of exactly 4096 bytes is whole (len 4096, partial false); one of 4097 bytes gives the
// same len with partial true.
Span head(const bench::Bytes& b) {
  uint64_t n = b.size() < kPrefix ? b.size() : kPrefix;
  return {b.data(), n, b.size() > kPrefix};
}

// The family a corpus file belongs to, by where its true type sits in the catalogue tree.
std::string family_of(const std::string& truth) {
  TypeId id = tarvok_type_lookup(truth.c_str());
  // A type the catalogue does not know lands in "other", apart from "other_binary", which holds
  // known types that match none of the tests below.
  if (id < 0) return "other";
  // The tree tests come before the name prefixes, so an image/ type that sits under text_plain in
  // the catalogue counts as text, not as image.
  if (tarvok_type_is(id, types::application_zip)) return "zip_based";
  if (tarvok_type_is(id, types::application_x_ole_storage)) return "ole2";
  if (tarvok_type_is(id, types::text_plain)) return "text";
  if (truth.compare(0, 6, "image/") == 0) return "image";
  if (truth.compare(0, 6, "audio/") == 0 || truth.compare(0, 6, "video/") == 0) {
    return "audio_video";
  }
  if (truth.compare(0, 5, "font/") == 0) return "font";
  return "other_binary";
}

// One iteration sniffs every span of the family once, so the time the library prints is for the
// whole family; it can be compared between families only through the per_buffer counter.
void sniff_spans(benchmark::State& state, const std::vector<Span>& spans, int32_t extra) {
  SniffOptions options = tarvok::default_options();
  options.extra = extra;
  SniffResult result;
  for (auto _ : state) {
    for (const Span& s : spans) {
      // One options object serves all spans, so partial has to be set for each of them; otherwise
      // a whole file would inherit the flag of a cut one before it.
      options.partial = s.partial ? 1 : 0;
      tarvok_sniff(s.data, s.len, &options, &result);
      benchmark::DoNotOptimize(result.type);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(spans.size()));
  // Seconds per buffer, shown with a unit suffix (n for nanoseconds, u for microseconds).
  state.counters["per_buffer"] = benchmark::Counter(
      static_cast<double>(state.iterations() * spans.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Groups the corpus by family twice, as prefixes and as whole files, and registers each group with
// the extra rules on and off. A family without files gets no benchmark.
void register_families() {
  std::map<std::string, std::vector<Span>> heads, wholes;
  for (const bench::CorpusFile& f : corpus()) {
    std::string family = family_of(f.truth);
    heads[family].push_back(head(f.bytes));
    wholes[family].push_back({f.bytes.data(), f.bytes.size(), false});
  }
  for (int32_t extra : {1, 0}) {
    const std::string suffix = extra ? "" : "/extra_off";
    for (auto& kv : heads) {
      // The maps die when this function returns, long before the benchmarks run, so each lambda
      // carries its own copy of the span list. The bytes behind the spans stay in corpus().
      std::vector<Span> spans = kv.second;
      benchmark::RegisterBenchmark(("sniff_4k/" + kv.first + suffix).c_str(),
                                   [spans, extra](benchmark::State& s) { sniff_spans(s, spans, extra); });
    }
    for (auto& kv : wholes) {
      std::vector<Span> spans = kv.second;
      benchmark::RegisterBenchmark(("sniff_whole/" + kv.first + suffix).c_str(),
                                   [spans, extra](benchmark::State& s) { sniff_spans(s, spans, extra); });
    }
  }
}

// --- Probes -------------------------------------------------------------------------------------

template <typename Probe>
void register_probe(const std::string& name, const std::string& file, Probe probe) {
  const bench::Bytes* bytes = corpus_file(file);
  if (!bytes) return;
  // Captures the pointer, not the bytes, and hands the probe the complete file with no 4 KiB cut,
  // so times of different files also reflect their sizes.
  benchmark::RegisterBenchmark((name + "/" + file).c_str(), [bytes, probe](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(probe(bytes->data(), bytes->size()));
  });
}

void register_probes() {
  auto png = [](const uint8_t* d, uint64_t n) { return tarvok_read_png(d, n); };
  auto bmff = [](const uint8_t* d, uint64_t n) { return tarvok_read_bmff(d, n); };
  auto ebml = [](const uint8_t* d, uint64_t n) { return tarvok_read_ebml(d, n); };
  auto ogg = [](const uint8_t* d, uint64_t n) { return tarvok_read_ogg(d, n); };
  auto ole2 = [](const uint8_t* d, uint64_t n) {
    // Filled by the probe and ignored here; only the returned value is kept from being optimised
    // away.
    int32_t encrypted;
    return tarvok_read_ole2(d, n, &encrypted);
  };
  auto zip = [](const uint8_t* d, uint64_t n) {
    int32_t encrypted;
    return tarvok_read_zip(d, n, 1, nullptr, 0, 0, &encrypted);
  };
  auto rdata = [](const uint8_t* d, uint64_t n) { return tarvok_read_gzip_rdata(d, n); };
  register_probe("read_png", "A-png-1.png", png);
  register_probe("read_png", "A-apng-1.png", png);
  register_probe("read_bmff", "A-mp4-1.mp4", bmff);
  register_probe("read_bmff", "A-heic-1.heic", bmff);
  register_probe("read_ebml", "A-webm-1.webm", ebml);
  register_probe("read_ebml", "A-mkv-1.mkv", ebml);
  register_probe("read_ogg", "A-vorbis-1.ogg", ogg);
  register_probe("read_ogg", "A-opus-1.opus", ogg);
  register_probe("read_ole2", "A-doc-1.doc", ole2);
  register_probe("read_ole2", "A-xls-1.xls", ole2);
  register_probe("read_zip", "A-docx-1.docx", zip);
  register_probe("read_zip", "A-odt-1.odt", zip);
  register_probe("read_zip", "B-jar-1.jar", zip);
  register_probe("read_gzip_rdata", "B-rds-gzip-1.rds", rdata);
  register_probe("read_gzip_rdata", "B-rdata-gzip-1.RData", rdata);
}

// --- DEFLATE ------------------------------------------------------------------------------------

bench::Bytes deflate_raw(const bench::Bytes& in) {
  z_stream z;
  // Zeroed allocator fields make zlib use its own malloc and free.
  std::memset(&z, 0, sizeof z);
  // The negative window bits ask for a raw DEFLATE stream, without zlib header or checksum
  // trailer, with a 32 KiB window.
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound is the worst case for this input, so the single Z_FINISH call below can complete
  // without a loop for more output.
  bench::Bytes out(deflateBound(&z, in.size()));
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Cuts the buffer from the worst case to the bytes written; it has to come before deflateEnd
  // releases the stream.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct MemorySource {
  const uint8_t* data;
  uint64_t len;
  uint64_t pos;
};

// Copies the next piece and advances pos; 0 marks the end. With 10000 bytes and a capacity of 4096
// the calls return 4096, 4096, 1808 and then 0.
uint64_t refill_from_memory(void* user, uint8_t* buffer, uint64_t capacity) {
  MemorySource* m = static_cast<MemorySource*>(user);
  uint64_t n = m->len - m->pos < capacity ? m->len - m->pos : capacity;
  std::memcpy(buffer, m->data + m->pos, n);
  m->pos += n;
  return n;
}

void register_deflate() {
  const bench::Bytes* fodt = corpus_file("A-fodt-1.fodt");
  if (fodt) {
    // Static, because the benchmark lambdas use stream and out after this function has returned
    // and capture only cap.
    static bench::Bytes stream = deflate_raw(*fodt);
    static bench::Bytes out(fodt->size());
    for (uint64_t cap : {uint64_t{16}, uint64_t{8192}, uint64_t(fodt->size())}) {
      benchmark::RegisterBenchmark(("inflate/" + std::to_string(cap) + "_bytes").c_str(),
                                   [cap](benchmark::State& s) {
                                     for (auto _ : s) {
                                       benchmark::DoNotOptimize(tarvok_inflate(
                                           stream.data(), stream.size(), out.data(), cap));
                                     }
                                     // Counts the output limit, not the compressed input, so the
                                     // rate is in decompressed bytes; the gzip_complete rate below
                                     // is in compressed bytes.
                                     s.SetBytesProcessed(s.iterations() *
                                                         static_cast<int64_t>(cap));
                                   });
    }
  }
  const bench::Bytes* gz = corpus_file("B-targz-1.tar.gz");
  if (gz) {
    benchmark::RegisterBenchmark("gzip_complete/B-targz-1.tar.gz", [gz](benchmark::State& s) {
      for (auto _ : s) {
        // A fresh source for each iteration, since refilling moves pos to the end and a reused one
        // would give the next call nothing to read.
        MemorySource m{gz->data(), gz->size(), 0};
        benchmark::DoNotOptimize(tarvok_gzip_complete(refill_from_memory, &m));
      }
      s.SetBytesProcessed(s.iterations() * static_cast<int64_t>(gz->size()));
    });
  }
}

// --- Text ---------------------------------------------------------------------------------------

void register_text() {
  const char* files[] = {"B-json-object-1.json", "B-ndjson-1.ndjson", "B-xml-1.xml",
                         "A-svg-1.svg",          "B-atom-1.xml",      "B-html-meta-1.html",
                         "B-script-python-1.py", "B-ical-1.ics",      "B-utf8-1.txt",
                         "B-csv-1.csv"};
  for (const char* name : files) {
    const bench::Bytes* bytes = corpus_file(name);
    if (!bytes) continue;
    Span s = head(*bytes);
    // The start type follows from the file name: B-atom-1.xml and A-svg-1.svg start at
    // application_xml, while B-html-meta-1.html and the others start at text_plain.
    TypeId start = std::strstr(name, ".xml") || std::strstr(name, ".svg")
                       ? types::application_xml
                       : types::text_plain;
    benchmark::RegisterBenchmark(
        (std::string("read_text/") + name).c_str(), [s, start](benchmark::State& st) {
          // Output space reused by all iterations; its content is not looked at.
          char interpreter[kInterpreterSize];
          for (auto _ : st) {
            benchmark::DoNotOptimize(
                tarvok_read_text(s.data, s.len, start, s.partial ? 1 : 0, interpreter));
          }
        });
  }
  const bench::Bytes* utf8 = corpus_file("B-utf8-1.txt");
  const bench::Bytes* html = corpus_file("B-html-meta-1.html");
  if (utf8) {
    Span s = head(*utf8);
    benchmark::RegisterBenchmark("charset/B-utf8-1.txt", [s](benchmark::State& st) {
      SniffResult r;
      for (auto _ : st) {
        tarvok_charset(s.data, s.len, s.partial, 0, 0, &r);
        benchmark::DoNotOptimize(r.charset);
      }
      st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(s.len));
    });
    benchmark::RegisterBenchmark("newline/B-utf8-1.txt", [s](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(tarvok_newline_style(s.data, s.len));
      st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(s.len));
    });
  }
  if (html) {
    Span s = head(*html);
    benchmark::RegisterBenchmark("charset_meta/B-html-meta-1.html", [s](benchmark::State& st) {
      SniffResult r;
      for (auto _ : st) {
        // The fifth argument is 1 here and 0 in charset/B-utf8-1.txt, so the two benchmarks differ
        // in the call as well as in the input.
        tarvok_charset(s.data, s.len, s.partial, 0, 1, &r);
        benchmark::DoNotOptimize(r.charset);
      }
      st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(s.len));
    });
  }
}

// --- Media type strings -------------------------------------------------------------------------

void parse_string(benchmark::State& state, const std::string& text) {
  // A code point takes at least one byte of UTF-8, so the byte count bounds the decoded length.
  // All buffers are made before the loop to keep their allocation out of the time.
  std::vector<uint32_t> code_points(text.size() + 1);
  std::vector<uint64_t> scratch(tarvok::mime_parse_scratch_words(text.size()));
  tarvok::MimeRecord record;
  for (auto _ : state) {
    // Decoding is inside the loop on purpose of the measure: the time covers UTF-8 decoding and
    // parsing together, unlike serialize_string, which does both once beforehand.
    uint64_t n = tarvok::decode_utf8(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                     code_points.data());
    benchmark::DoNotOptimize(tarvok::parse_mime_type(code_points.data(), n, scratch.data(), &record));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void serialize_string(benchmark::State& state, const std::string& text) {
  std::vector<uint32_t> code_points(text.size() + 1);
  std::vector<uint64_t> scratch(tarvok::mime_parse_scratch_words(text.size()));
  tarvok::MimeRecord record;
  uint64_t n = tarvok::decode_utf8(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                   code_points.data());
  // The serialiser needs a parsed record, so a string that fails to parse is reported as an error
  // and the timed loop is never entered.
  if (!tarvok::parse_mime_type(code_points.data(), n, scratch.data(), &record)) {
    state.SkipWithError("not a media type");
    return;
  }
  std::vector<uint8_t> out(tarvok::mime_serialized_length(record));
  for (auto _ : state) {
    benchmark::DoNotOptimize(tarvok::serialize_mime_type(record, out.data()));
  }
}

void register_media_types() {
  std::string many = "application/vnd.example+json";
  // Each parameter has a quoted value with an escaped quote in it; for i = 3 the text added is ;
  // p3="v\"3".
  for (int i = 0; i < 20; i++) many += "; p" + std::to_string(i) + "=\"v\\\"" + std::to_string(i) + "\"";
  const std::pair<const char*, std::string> cases[] = {
      {"simple", "text/html"},
      {"charset", "text/html; charset=UTF-8"},
      {"quoted", "multipart/form-data; boundary=\"----=_Part_0_12345.67890\"; charset=utf-8"},
      {"twenty_parameters", many},
      {"invalid", "text/ html"},
  };
  for (const auto& c : cases) {
    // Copied into the lambdas, since cases is gone by the time they run.
    std::string text = c.second;
    benchmark::RegisterBenchmark((std::string("media_type_parse/") + c.first).c_str(),
                                 [text](benchmark::State& s) { parse_string(s, text); });
    // The invalid string is there to time rejection by the parser; it yields no record to
    // serialise.
    if (std::string(c.first) != "invalid") {
      benchmark::RegisterBenchmark((std::string("media_type_serialize/") + c.first).c_str(),
                                   [text](benchmark::State& s) { serialize_string(s, text); });
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  // Checked first because the media type cases need no corpus: without this the run would succeed
  // with nearly all benchmarks absent.
  if (corpus().empty()) {
    std::fprintf(stderr, "micro: corpus not found under %s\n", bench::corpus_dir().c_str());
    return 1;
  }
  // All registration has to precede RunSpecifiedBenchmarks, which runs what is registered by then,
  // narrowed by the flags Initialize has read.
  register_families();
  register_probes();
  register_deflate();
  register_text();
  register_media_types();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
