#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "archive_builders.h"
#include "catalogue/type_ids.h"
#include "file_fixtures.h"
#include "files/files.h"
#include "host_stub.h"
#include "probes/inflate.h"

namespace types = tarvok::types;

namespace {
struct Outcome {
  int32_t complete;
  int32_t encrypted;
  int32_t interrupted;
};

// Runs the completeness check on `bytes` written to a file, as if sniffed as `type`.
Outcome completeness(const test::Bytes& bytes, TypeId type) {
  filetest::TempDir dir;
  const std::string path = dir.file("f");
  if (!filetest::write_file(path, bytes)) return {-9, -9, -9};
  int fd = open(path.c_str(), O_RDONLY);
  SniffResult result = {};
  result.type = type;
  result.encrypted = -1;
  int32_t interrupted = 0;
  char note[kFileMessageSize] = {};
  int32_t complete = tarvok::check_completeness(fd, bytes.size(), bytes.data(), bytes.size(),
                                                &result, &interrupted, note, sizeof note);
  close(fd);
  if (!interrupted) {
    // The same bytes held in memory, whole or as the tail a ranged read fetches (a URL's), give
    // the file's answer; gzip needs every byte, so a tail alone tells nothing of it.
    SniffResult whole = {};
    whole.type = type;
    whole.encrypted = -1;
    EXPECT_EQ(tarvok::complete_in_memory(bytes.data(), bytes.size(), &whole), complete);
    EXPECT_EQ(whole.encrypted, result.encrypted);
    const uint64_t n = tarvok::completeness_tail_length(type, bytes.size());
    SniffResult tail = {};
    tail.type = type;
    tail.encrypted = -1;
    const int32_t from_tail =
        tarvok::complete_from_tail(bytes.data() + bytes.size() - n, n, bytes.size(), &tail);
    if (n != 0 || bytes.size() < 8) {
      EXPECT_EQ(from_tail, complete);
      EXPECT_EQ(tail.encrypted, result.encrypted);
    } else {
      EXPECT_EQ(from_tail, -1);
    }
  }
  return {complete, result.encrypted, interrupted};
}

test::Bytes pdf(const std::string& body, size_t padding_after = 0) {
  return test::concat({test::bytes("%PDF-1.7\n" + body), test::Bytes(padding_after, ' ')});
}
}  // namespace

TEST(FilesCompleteness, PdfEndOfFileAndEncryption) {
  struct Case {
    const char* what;
    test::Bytes bytes;
    int32_t complete;
    int32_t encrypted;
  } cases[] = {
      {"ends with %%EOF and a line feed", pdf("trailer\n<< /Root 1 0 R >>\n%%EOF\n"), 1, 0},
      {"%%EOF 1100 bytes before the end", pdf("trailer\n<<>>\n%%EOF", 1100), 0, 0},
      {"%%EOF 1000 bytes before the end", pdf("trailer\n<<>>\n%%EOF", 1000), 1, 0},
      {"no %%EOF at all", pdf("1 0 obj\n<<>>\nendobj\n"), 0, 0},
      {"/Encrypt in the trailer", pdf("trailer\n<< /Encrypt 5 0 R >>\n%%EOF\n"), 1, 1},
      {"/Encrypt before the last trailer",
       pdf("trailer\n<< /Encrypt 5 0 R >>\n%%EOF\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n"), 1, 0},
      {"/Encrypt in the cross-reference stream dictionary",
       pdf("9 0 obj\n<< /Type /XRef /Encrypt 5 0 R >>\nstream\nxx\nendstream\nendobj\n%%EOF\n"), 1,
       1},
      {"/Encrypt in an object before the cross-reference stream",
       pdf("4 0 obj\n<< /Encrypt 5 0 R >>\nendobj\n9 0 obj\n<< /Type /XRef >>\nstream\nx\n"
           "endstream\nendobj\n%%EOF\n"),
       1, 0},
      {"/Encrypt only among the cross-reference stream's data bytes",
       pdf("9 0 obj\n<< /Type /XRef /Length 12 >>\nstream\n/Encrypt 5 0\nendstream\nendobj\n"
           "%%EOF\n"),
       1, 0},
      {"no trailer and no /XRef: /Encrypt anywhere", pdf("<< /Encrypt 5 0 R >>\n%%EOF"), 1, 1},
      {"a tail of 4 bytes", test::bytes("%%EO"), 0, 0},
  };
  for (const Case& c : cases) {
    Outcome o = completeness(c.bytes, types::application_pdf);
    EXPECT_EQ(o.complete, c.complete) << c.what;
    EXPECT_EQ(o.encrypted, c.encrypted) << c.what;
  }
  // Only the last 4096 bytes are searched.
  Outcome far = completeness(pdf("trailer\n<< /Encrypt 1 0 R >>\n%%EOF\n", 5000), types::application_pdf);
  EXPECT_EQ(far.encrypted, 0);
  // A descendant of PDF is not tested.
  EXPECT_EQ(completeness(pdf("%%EOF\n"), types::application_octet_stream).complete, -1);
}

TEST(FilesCompleteness, ParquetAndOtherTypes) {
  EXPECT_EQ(completeness(test::bytes("PAR1xxx"), types::application_vnd_apache_parquet).complete, 0);
  EXPECT_EQ(completeness(test::bytes("PAR1data....PAR1"), types::application_vnd_apache_parquet).complete, 1);
  EXPECT_EQ(completeness(test::bytes("PAR1data....PAR"), types::application_vnd_apache_parquet).complete, 0);
  Outcome text = completeness(test::bytes("just text\n"), types::text_plain);
  EXPECT_EQ(text.complete, -1);
  EXPECT_EQ(text.encrypted, -1);
  // The gzip test needs the gzip magic in the head as well as a gzip type.
  EXPECT_EQ(completeness(test::bytes("not gzip"), types::application_gzip).complete, -1);
}

TEST(FilesCompleteness, ZipEndRecordInTheTail) {
  const test::Bytes zip = filetest::zip_bytes({{"a.txt", test::bytes("hello")}});
  EXPECT_EQ(completeness(zip, types::application_zip).complete, 1);
  test::Bytes cut(zip.begin(), zip.end() - 1);
  EXPECT_EQ(completeness(cut, types::application_zip).complete, 0);
  EXPECT_EQ(completeness(test::Bytes(zip.end() - 21, zip.end()), types::application_zip).complete, 0);
  // Descendants of ZIP take the same test.
  EXPECT_EQ(completeness(zip, types::application_java_archive).complete, 1);
}

TEST(FilesCompleteness, GzipMembersAndInterrupt) {
  const test::Bytes one = filetest::gzip_member(test::bytes("hello, hello, hello"));
  const test::Bytes two = test::concat({one, filetest::gzip_member(test::bytes("again"))});
  EXPECT_EQ(completeness(one, types::application_gzip).complete, 1);
  EXPECT_EQ(completeness(test::concat({two, test::Bytes(100, 0)}), types::application_gzip).complete, 1);
  EXPECT_EQ(completeness(test::Bytes(one.begin(), one.end() - 8), types::application_gzip).complete, 0);
  EXPECT_EQ(completeness(test::Bytes(one.begin(), one.begin() + 15), types::application_x_rds).complete, 0);

  // A long gzip file polls for interrupts; an interrupt there leaves the answer undetermined.
  test::Bytes big = filetest::gzip_member(test::Bytes(6 * 1048576, 'x'));
  host_stub::interrupt_on_poll(1);
  Outcome o = completeness(big, types::application_gzip);
  EXPECT_EQ(o.complete, -1);
  EXPECT_EQ(o.interrupted, 1);
  host_stub::interrupt_on_poll(0);
  o = completeness(big, types::application_gzip);
  EXPECT_EQ(o.complete, 1);
  EXPECT_EQ(o.interrupted, 0);
  EXPECT_EQ(host_stub::polls(), 1);
}

namespace {
// The gzip test of `bytes` written to a file, within `budget` decoded bytes.
struct Budgeted {
  int32_t complete;
  int32_t interrupted;
  std::string note;
};
Budgeted gzip_within(const test::Bytes& bytes, uint64_t budget) {
  filetest::TempDir dir;
  const std::string path = dir.file("f.gz");
  if (!filetest::write_file(path, bytes)) return {-9, -9, ""};
  int fd = open(path.c_str(), O_RDONLY);
  char note[kFileMessageSize] = {};
  int32_t interrupted = 0;
  const int32_t complete = tarvok::gzip_complete_within(fd, budget, &interrupted, note, sizeof note);
  close(fd);
  return {complete, interrupted, note};
}
}  // namespace

TEST(FilesCompleteness, GzipBombsPollByDecodedBytesAndStopAtTheBudget) {
  // 32 MiB of zeros in a gzip of some 32 kB: its input alone would never reach a poll.
  constexpr uint64_t kMiB = 1048576;
  const test::Bytes bomb = test::gzip_member(test::Bytes(32 * kMiB, 0));
  ASSERT_LT(bomb.size(), 64 * 1024u);
  host_stub::interrupt_on_poll(0);
  Budgeted b = gzip_within(bomb, UINT64_MAX);
  EXPECT_EQ(b.complete, 1);
  EXPECT_GE(host_stub::polls(), static_cast<long>(32 * kMiB / tarvok::kInflatePollBytes) - 1);

  // An interrupt is answered at the poll it arrives on, after a bounded amount of decoding.
  host_stub::interrupt_on_poll(2);
  b = gzip_within(bomb, UINT64_MAX);
  EXPECT_EQ(b.complete, -1);
  EXPECT_EQ(b.interrupted, 1);
  EXPECT_EQ(host_stub::polls(), 2);

  // Past the budget the answer is undetermined and the note says why; members too small to
  // reach a poll on their own count together.
  host_stub::interrupt_on_poll(0);
  b = gzip_within(bomb, 10 * kMiB);
  EXPECT_EQ(b.complete, -1);
  EXPECT_EQ(b.interrupted, 0);
  EXPECT_EQ(b.note, "completeness not checked: decodes to more than 10485760 bytes");
  EXPECT_LE(host_stub::polls(), 3);
  test::Bytes members;
  const test::Bytes member = test::gzip_member(test::Bytes(3 * kMiB, 0));
  for (int i = 0; i < 8; i++) members = test::concat({members, member});
  EXPECT_EQ(gzip_within(members, 10 * kMiB).complete, -1);
  b = gzip_within(members, 30 * kMiB);
  EXPECT_EQ(b.complete, 1);
  EXPECT_EQ(b.note, "");

  // The budget grows with the file and saturates instead of wrapping.
  EXPECT_LT(tarvok::gzip_work_budget(2 * kMiB), 2048 * kMiB);
  EXPECT_EQ(tarvok::gzip_work_budget(UINT64_MAX), UINT64_MAX);
}
