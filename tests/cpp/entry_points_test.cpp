// One table of cases through the core's entry points: bytes in memory, a file read by its head
// (with and without the declared-type check's quick pass first) and a stream with its total
// declared. Each must give the answer of the bytes in memory.
#include <cstring>
#include <string>

#include "catalogue/type_ids.h"
#include "file_fixtures.h"
#include "files/files.h"
#include "ole2_builder.h"
#include "test_support.h"

namespace types = tarvok::types;
using test::Bytes;

namespace {
int32_t accept_all(void*, TypeId) { return 1; }

FileSniffResult sniff_by_path(const std::string& path, uint64_t limit, const SniffOptions& options,
                              TypePredicate predicate) {
  tarvok::ReadBuffer buffer;
  tarvok::FileRequest request;
  request.path = path.c_str();
  request.options = &options;
  request.limit = limit;
  request.buffer = &buffer;
  request.predicate = predicate;
  FileSniffResult r;
  tarvok::sniff_file(request, &r);
  return r;
}

// A stream of 100-byte pieces with the total declared; its answer and decided_at.
SniffResult stream_answer(const Bytes& b, const SniffOptions& options, uint64_t* decided_at) {
  const StreamLimits limits = {b.size(), 0, nullptr, 0};
  StreamState state{};
  SniffResult r{};
  for (uint64_t filled = 0;;) {
    filled = std::min<uint64_t>(b.size(), filled + 100);
    const StreamDecision d = tarvok_stream_decide(b.data(), filled, filled == b.size() ? 1 : 0,
                                                  &limits, &options, &state, &r);
    if (d.answered) {
      *decided_at = d.decided_at;
      return r;
    }
  }
}

bool same_answer(const SniffResult& a, const SniffResult& b) {
  return a.type == b.type && a.confidence == b.confidence && a.charset == b.charset &&
         a.charset_from == b.charset_from && a.newline == b.newline &&
         a.encrypted == b.encrypted &&
         std::strncmp(a.interpreter, b.interpreter, kInterpreterSize) == 0;
}
}  // namespace

TEST(EntryPoints, EveryEntryGivesTheAnswerOfTheBytes) {
  const TypeId python = tarvok_type_lookup("text/x-python");
  ASSERT_GE(python, 0);
  // Python the published rules call text/plain and the extra rules text/x-python; the type
  // registered under that answer matches its first two lines.
  const char* first_lines = "import sys\nimport os";
  const TypeId snake = tarvok_reg_add("text/x-tv-snake", python, 1, 0,
                                      reinterpret_cast<const uint8_t*>(first_lines), nullptr,
                                      static_cast<uint32_t>(std::strlen(first_lines)));
  ASSERT_GE(snake, tarvok::kCatalogueSize);
  SniffOptions extra = test::options_for(0);
  extra.extra = 1;
  SniffOptions no_sniff = test::options_for(0, "text/plain");
  no_sniff.no_sniff = 1;
  const Bytes script = test::bytes(
      "import sys\nimport os\n\n\ndef main(argv):\n"
      "    for name in sorted(os.listdir(argv[1])):\n        print(name)\n    return 0\n\n\n"
      "if __name__ == \"__main__\":\n    sys.exit(main(sys.argv))\n");
  const Bytes ole2 = test::build_ole2(
      {test::ole2_root(), test::ole2_stream(u"EncryptionInfo"),
       test::ole2_stream(u"EncryptedPackage")});
  struct Case {
    const char* what;
    Bytes data;
    SniffOptions options;
    uint64_t head;
    TypeId type;
  };
  const Case cases[] = {
      {"a type registered under an answer of the extra rules", script, extra, 0, snake},
      // A head of the header alone: the directory and its flag come from the deep reads.
      {"encrypted OLE2 read by its header", ole2, extra, 512, types::application_x_ole_storage},
      {"CRLF at byte 0", test::bytes("\r\nfirst\r\nsecond\r\n"), extra, 0, types::text_plain},
      {"no-sniff keeps the supplied type", test::bytes("<html><p>hi</p></html>"), no_sniff, 0,
       tarvok::kSuppliedStands},
  };
  filetest::TempDir dir;
  for (const Case& c : cases) {
    const SniffResult bytes = test::sniff(c.data, c.options);
    EXPECT_EQ(bytes.type, c.type) << c.what;
    const std::string path = dir.file("case");
    ASSERT_TRUE(filetest::write_file(path, c.data));
    const uint64_t head = c.head != 0 ? c.head : 65536;
    for (TypePredicate predicate : {TypePredicate{nullptr}, TypePredicate{accept_all}}) {
      const FileSniffResult file = sniff_by_path(path, head, c.options, predicate);
      EXPECT_TRUE(same_answer(file.sniff, bytes)) << c.what << " by path";
      EXPECT_EQ(file.decided_at, -1) << c.what << " by path";
    }
    uint64_t decided_at = 1;
    EXPECT_TRUE(same_answer(stream_answer(c.data, c.options, &decided_at), bytes))
        << c.what << " by stream";
    EXPECT_EQ(decided_at, 0u) << c.what;
  }
  EXPECT_EQ(test::sniff(script, test::options_for(0)).type, types::text_plain);
  EXPECT_EQ(test::sniff(cases[1].data, extra).encrypted, 1);
  EXPECT_EQ(test::sniff(cases[2].data, extra).newline, kNewlineCrlf);
  tarvok_reg_remove(snake);
}
