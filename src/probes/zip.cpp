// The ZIP probe: names the ZIP-based format from a leading "mimetype" entry, the entry names of
// the central directory (or of the local headers in the head) and the start of
// "[Content_Types].xml". Works on the head plus, optionally, one more buffer from the same file.
#include <cstring>

#include "bytes.h"
#include "catalogue/type_ids.h"
#include "probes/zip_records.h"
#include "tarvok.h"

namespace types = tarvok::types;
using tarvok::kNoType;

namespace tarvok {
namespace {

constexpr uint32_t kMaxDirectoryEntries = 65535;
constexpr uint32_t kMaxLocalHeaders = 4096;
constexpr uint64_t kMaxMimetypeLength = 80;
constexpr uint64_t kContentTypesPrefix = 8192;  // decoded bytes of "[Content_Types].xml" searched
// Deflated input that can decode to kContentTypesPrefix bytes: a code costs at most 15 bits per
// literal and 48 bits per match of 3 or more bytes, so at most two input bytes per decoded byte,
// plus room for block headers.
constexpr uint64_t kContentTypesDeflatedReach = 2 * kContentTypesPrefix + 1024;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kAesExtraBlock = 0x9901;
constexpr uint64_t kExtraBlockHeader = 4;
constexpr uint64_t kDescriptorWithSignature = 16;
constexpr uint64_t kDescriptorWithoutSignature = 12;

// Local header fields.
constexpr uint64_t kLocalFlags = 6;
constexpr uint64_t kLocalMethod = 8;
constexpr uint64_t kLocalCompressedSize = 18;
constexpr uint64_t kLocalNameLength = 26;
constexpr uint64_t kLocalExtraLength = 28;
// Central directory header fields.
constexpr uint64_t kCentralFlags = 8;
constexpr uint64_t kCentralNameLength = 28;
constexpr uint64_t kCentralExtraLength = 30;
constexpr uint64_t kCentralCommentLength = 32;
constexpr uint64_t kCentralLocalOffset = 42;

struct ZipScan {
  int32_t entries = 0;
  int32_t encrypted = 0;
  int32_t content_types = 0;
  int32_t word_part = 0;
  int32_t xl_part = 0;
  int32_t ppt_part = 0;
  int32_t word_macros = 0;
  int32_t xl_macros = 0;
  int32_t ppt_macros = 0;
  int32_t jar_manifest = 0;
  int32_t android_manifest = 0;
  int32_t dex_code = 0;
  int32_t model_3d = 0;
  int64_t content_types_offset = -1;
};

struct ContentTypeRow {
  const char* text;
  TypeId type;
};

// Searched in this order; the first text found anywhere names the format.
constexpr ContentTypeRow kContentTypeRows[] = {
    {"wordprocessingml.template.main+xml",
     types::application_vnd_openxmlformats_officedocument_wordprocessingml_template},
    {"ms-word.template.macroEnabledTemplate.main+xml",
     types::application_vnd_ms_word_template_macroenabled_12},
    {"ms-word.document.macroEnabled.main+xml",
     types::application_vnd_ms_word_document_macroenabled_12},
    {"spreadsheetml.template.main+xml",
     types::application_vnd_openxmlformats_officedocument_spreadsheetml_template},
    {"ms-excel.template.macroEnabled.main+xml",
     types::application_vnd_ms_excel_template_macroenabled_12},
    {"ms-excel.sheet.macroEnabled.main+xml", types::application_vnd_ms_excel_sheet_macroenabled_12},
    {"presentationml.template.main+xml",
     types::application_vnd_openxmlformats_officedocument_presentationml_template},
    {"ms-powerpoint.template.macroEnabled.main+xml",
     types::application_vnd_ms_powerpoint_template_macroenabled_12},
    {"presentationml.slideshow.main+xml",
     types::application_vnd_openxmlformats_officedocument_presentationml_slideshow},
    {"ms-powerpoint.slideshow.macroEnabled.main+xml",
     types::application_vnd_ms_powerpoint_slideshow_macroenabled_12},
    {"ms-powerpoint.presentation.macroEnabled.main+xml",
     types::application_vnd_ms_powerpoint_presentation_macroenabled_12},
};

struct Span {
  const uint8_t* data;
  uint64_t len;
};

bool name_is(Span name, const char* text) {
  uint64_t n = std::strlen(text);
  return name.len == n && std::memcmp(name.data, text, n) == 0;
}

bool name_starts(Span name, const char* prefix) {
  uint64_t n = std::strlen(prefix);
  return name.len >= n && std::memcmp(name.data, prefix, n) == 0;
}

bool has_aes_block(Span extra) {
  uint64_t pos = 0;
  while (extra.len - pos >= kExtraBlockHeader) {
    if (load_le16(extra.data + pos) == kAesExtraBlock) return true;
    pos += kExtraBlockHeader + load_le16(extra.data + pos + 2);
    if (pos > extra.len) break;
  }
  return false;
}

void note_entry(ZipScan* scan, Span name, uint16_t flags, Span extra, uint64_t local_offset) {
  scan->entries++;
  if ((flags & kFlagEncrypted) || has_aes_block(extra)) scan->encrypted = 1;
  if (name_is(name, "[Content_Types].xml")) {
    scan->content_types = 1;
    scan->content_types_offset = static_cast<int64_t>(local_offset);
  }
  if (name_starts(name, "word/")) scan->word_part = 1;
  if (name_starts(name, "xl/")) scan->xl_part = 1;
  if (name_starts(name, "ppt/")) scan->ppt_part = 1;
  if (name_is(name, "word/vbaProject.bin")) scan->word_macros = 1;
  if (name_is(name, "xl/vbaProject.bin")) scan->xl_macros = 1;
  if (name_is(name, "ppt/vbaProject.bin")) scan->ppt_macros = 1;
  if (name_is(name, "META-INF/MANIFEST.MF")) scan->jar_manifest = 1;
  if (name_is(name, "AndroidManifest.xml")) scan->android_manifest = 1;
  if (name_is(name, "classes.dex")) scan->dex_code = 1;
  if (name_is(name, "3D/3dmodel.model")) scan->model_3d = 1;
}

// Walks at most `count` central directory records in `dir`; true when any was noted.
bool walk_directory(ZipScan* scan, Span dir, uint32_t count) {
  const int32_t before = scan->entries;
  uint64_t pos = 0;
  for (uint32_t noted = 0; noted < count && noted < kMaxDirectoryEntries; ++noted) {
    if (dir.len - pos < kZipCentralHeaderSize) break;
    const uint8_t* rec = dir.data + pos;
    if (load_le32(rec) != kZipCentralHeaderSignature) break;
    const uint64_t name_len = load_le16(rec + kCentralNameLength);
    const uint64_t extra_len = load_le16(rec + kCentralExtraLength);
    const uint64_t comment_len = load_le16(rec + kCentralCommentLength);
    const uint64_t record_len = kZipCentralHeaderSize + name_len + extra_len + comment_len;
    if (dir.len - pos < record_len) break;
    note_entry(scan, {rec + kZipCentralHeaderSize, name_len}, load_le16(rec + kCentralFlags),
               {rec + kZipCentralHeaderSize + name_len, extra_len},
               load_le32(rec + kCentralLocalOffset));
    pos += record_len;
  }
  return scan->entries > before;
}

// Finds the end record in `buf` (at file offset `offset`) and walks the directory it points to,
// in `buf` itself or else in `fallback`, which starts at file offset 0.
bool scan_directory(ZipScan* scan, Span buf, uint64_t offset, Span fallback) {
  int64_t end = zip_find_end_record(buf.data, buf.len);
  if (end < 0) return false;
  const uint8_t* rec = buf.data + end;
  const uint32_t count = load_le16(rec + kEndEntryCount);
  const uint64_t size = load_le32(rec + kEndDirectorySize);
  const uint32_t start = load_le32(rec + kEndDirectoryOffset);
  if (start == kZipNoDirectory) return false;
  if (start >= offset && start - offset <= buf.len && size <= buf.len - (start - offset)) {
    return walk_directory(scan, {buf.data + (start - offset), size}, count);
  }
  if (fallback.data != nullptr && start <= fallback.len && size <= fallback.len - start) {
    return walk_directory(scan, {fallback.data + start, size}, count);
  }
  return false;
}

// Walks the local headers from the start of the head, as far as their data lies in it.
void walk_local_headers(ZipScan* scan, Span head) {
  uint64_t pos = 0;
  for (uint32_t noted = 0; noted < kMaxLocalHeaders; ++noted) {
    if (head.len - pos < kZipLocalHeaderSize) return;
    const uint8_t* rec = head.data + pos;
    if (load_le32(rec) != kZipLocalHeaderSignature) return;
    const uint16_t flags = load_le16(rec + kLocalFlags);
    const uint64_t name_len = load_le16(rec + kLocalNameLength);
    const uint64_t extra_len = load_le16(rec + kLocalExtraLength);
    const uint64_t compressed = load_le32(rec + kLocalCompressedSize);
    const uint64_t name_start = pos + kZipLocalHeaderSize;
    if (head.len - name_start < name_len) return;
    const uint64_t extra_start = name_start + name_len;
    const uint64_t extra_held =
        head.len - extra_start < extra_len ? head.len - extra_start : extra_len;
    note_entry(scan, {head.data + name_start, name_len}, flags,
               {head.data + extra_start, extra_held}, pos);
    // A streamed entry with no size in its header cannot be stepped over.
    if ((flags & kFlagDataDescriptor) && compressed == 0) return;
    const uint64_t data_end = extra_start + extra_len + compressed;
    if (data_end > head.len) return;
    uint64_t next = data_end;
    if (flags & kFlagDataDescriptor) {
      const bool signed_descriptor =
          head.len - data_end >= 4 && load_le32(head.data + data_end) == kZipDescriptorSignature;
      next += signed_descriptor ? kDescriptorWithSignature : kDescriptorWithoutSignature;
    }
    if (next > head.len) return;
    pos = next;
  }
}

// The type named by a stored "mimetype" entry leading the archive, or -1.
TypeId read_mimetype(Span head) {
  if (head.len < kZipLocalHeaderSize || load_le32(head.data) != kZipLocalHeaderSignature)
    return kNoType;
  const uint64_t name_len = load_le16(head.data + kLocalNameLength);
  const uint64_t extra_len = load_le16(head.data + kLocalExtraLength);
  const uint64_t size = load_le32(head.data + kLocalCompressedSize);
  if (load_le16(head.data + kLocalMethod) != kMethodStored || name_len != 8) return kNoType;
  if (head.len < kZipLocalHeaderSize + name_len) return kNoType;
  if (!name_is({head.data + kZipLocalHeaderSize, name_len}, "mimetype")) return kNoType;
  if (size < 1 || size > kMaxMimetypeLength) return kNoType;
  const uint64_t start = kZipLocalHeaderSize + name_len + extra_len;
  if (start > head.len || size > head.len - start) return kNoType;
  char name[kMaxMimetypeLength + 1] = {};
  uint64_t n = size;
  while (n > 0) {
    char c = static_cast<char>(head.data[start + n - 1]);
    if (c != '\n' && c != '\r' && c != ' ') break;
    --n;
  }
  // A zero byte would cut the name short and let a mere prefix match.
  if (std::memchr(head.data + start, 0, n) != nullptr) return kNoType;
  std::memcpy(name, head.data + start, n);
  TypeId type = tarvok_type_lookup(name);
  if (type < 0 || !tarvok_type_is(type, types::application_zip)) return kNoType;
  return type;
}

bool contains(const uint8_t* hay, uint64_t hay_len, const char* needle) {
  const uint64_t n = std::strlen(needle);
  if (n > hay_len) return false;
  // Every content type row holds a '+', which is rare in the rest of the text: visit only the
  // places where the needle's first '+' could sit.
  const char* plus = std::strchr(needle, '+');
  if (plus != nullptr) {
    const uint64_t k = static_cast<uint64_t>(plus - needle);
    const uint8_t* end = hay + (hay_len - n) + k + 1;  // one past the last place it could sit
    for (const uint8_t* p = hay + k; p < end;) {
      const uint8_t* hit = static_cast<const uint8_t*>(std::memchr(p, '+', end - p));
      if (hit == nullptr) return false;
      if (std::memcmp(hit - k, needle, n) == 0) return true;
      p = hit + 1;
    }
    return false;
  }
  for (uint64_t i = 0; i + n <= hay_len; ++i) {
    if (hay[i] == static_cast<uint8_t>(needle[0]) && std::memcmp(hay + i, needle, n) == 0) {
      return true;
    }
  }
  return false;
}

// The first content type row found in the start of an entry's data (stored or deflated), or -1.
TypeId content_type_in(uint16_t method, const uint8_t* src, uint64_t src_len) {
  uint8_t decoded[kContentTypesPrefix];
  const uint8_t* text = nullptr;
  uint64_t text_len = 0;
  switch (method) {
    case kMethodDeflated:
      text_len = tarvok_inflate(src, src_len, decoded, kContentTypesPrefix);
      text = decoded;
      break;
    case kMethodStored:
      text = src;
      text_len = src_len < kContentTypesPrefix ? src_len : kContentTypesPrefix;
      break;
    default:
      return kNoType;
  }
  for (const ContentTypeRow& row : kContentTypeRows) {
    if (contains(text, text_len, row.text)) return row.type;
  }
  return kNoType;
}

// The first content type row found in the decoded start of "[Content_Types].xml", or -1.
TypeId read_content_types(const ZipScan& scan, Span head) {
  if (scan.content_types_offset < 0) return kNoType;
  const uint64_t pos = static_cast<uint64_t>(scan.content_types_offset);
  if (pos > head.len || head.len - pos < kZipLocalHeaderSize) return kNoType;
  const uint8_t* rec = head.data + pos;
  if (load_le32(rec) != kZipLocalHeaderSignature) return kNoType;
  const uint64_t data_start = pos + kZipLocalHeaderSize + load_le16(rec + kLocalNameLength) +
                              load_le16(rec + kLocalExtraLength);
  if (data_start >= head.len) return kNoType;
  return content_type_in(load_le16(rec + kLocalMethod), head.data + data_start,
                         head.len - data_start);
}

TypeId name_by_entries(const ZipScan& scan, Span head) {
  if (scan.content_types) {
    if (scan.word_part) {
      TypeId found = read_content_types(scan, head);
      if (found >= 0) return found;
      return scan.word_macros
                 ? types::application_vnd_ms_word_document_macroenabled_12
                 : types::application_vnd_openxmlformats_officedocument_wordprocessingml_document;
    }
    if (scan.xl_part || scan.ppt_part) {
      TypeId found = read_content_types(scan, head);
      if (found >= 0) return found;
    }
    if (scan.xl_part) {
      return scan.xl_macros
                 ? types::application_vnd_ms_excel_sheet_macroenabled_12
                 : types::application_vnd_openxmlformats_officedocument_spreadsheetml_sheet;
    }
    if (scan.ppt_part) {
      return scan.ppt_macros
                 ? types::application_vnd_ms_powerpoint_presentation_macroenabled_12
                 : types::application_vnd_openxmlformats_officedocument_presentationml_presentation;
    }
    if (scan.model_3d) return types::model_3mf;
  }
  if (scan.android_manifest && scan.dex_code) return types::application_vnd_android_package_archive;
  if (scan.jar_manifest) return types::application_java_archive;
  return kNoType;
}

// Gathers the entries as the probe does: the directory in the extra buffer (the head as
// fallback) or in a whole head, else the local headers of the head.
void gather_entries(ZipScan* scan, Span head, int32_t head_is_whole, const uint8_t* extra,
                    uint64_t extra_len, uint64_t extra_offset) {
  bool found = false;
  if (extra != nullptr) {
    found = scan_directory(scan, {extra, extra_len}, extra_offset, head);
  } else if (head_is_whole) {
    found = scan_directory(scan, head, 0, {nullptr, 0});
  }
  if (!found && head.len >= kZipLocalHeaderSize) walk_local_headers(scan, head);
}

// The answers of the part names alone: what the probe gives when no content type row was found.
bool named_by_parts(TypeId type) {
  return type == types::application_vnd_openxmlformats_officedocument_wordprocessingml_document ||
         type == types::application_vnd_ms_word_document_macroenabled_12 ||
         type == types::application_vnd_openxmlformats_officedocument_spreadsheetml_sheet ||
         type == types::application_vnd_ms_excel_sheet_macroenabled_12 ||
         type == types::application_vnd_openxmlformats_officedocument_presentationml_presentation ||
         type == types::application_vnd_ms_powerpoint_presentation_macroenabled_12;
}

// `len` bytes at file offset `pos` from a buffer that starts at file offset `start`, or null.
const uint8_t* held(Span buf, uint64_t start, uint64_t pos, uint64_t len) {
  if (buf.data == nullptr || pos < start || pos - start > buf.len) return nullptr;
  return buf.len - (pos - start) >= len ? buf.data + (pos - start) : nullptr;
}
}  // namespace

TypeId zip_content_types_at(TypeId current, const uint8_t* head, uint64_t head_len,
                            const uint8_t* extra, uint64_t extra_len, uint64_t extra_offset,
                            uint64_t file_size, ReadAtCallback read_at, void* user) {
  if (!named_by_parts(current) || head == nullptr || extra == nullptr) return kNoType;
  const Span head_span = {head, head_len};
  const Span extra_span = {extra, extra_len};
  if (read_mimetype(head_span) >= 0) return kNoType;
  ZipScan scan;
  gather_entries(&scan, head_span, 0, extra, extra_len, extra_offset);
  if (!scan.content_types || scan.content_types_offset < 0) return kNoType;
  if (!scan.word_part && !scan.xl_part && !scan.ppt_part) return kNoType;

  // The local header: from the head, the extra buffer, or the file.
  const uint64_t pos = static_cast<uint64_t>(scan.content_types_offset);
  uint8_t header_copy[kZipLocalHeaderSize];
  const uint8_t* rec = held(head_span, 0, pos, kZipLocalHeaderSize);
  if (rec == nullptr) rec = held(extra_span, extra_offset, pos, kZipLocalHeaderSize);
  if (rec == nullptr && read_at != nullptr && pos <= file_size &&
      file_size - pos >= kZipLocalHeaderSize) {
    rec = read_at(user, pos, kZipLocalHeaderSize, header_copy);
  }
  if (rec == nullptr || load_le32(rec) != kZipLocalHeaderSignature) return kNoType;
  const uint16_t method = load_le16(rec + kLocalMethod);
  if (method != kMethodStored && method != kMethodDeflated) return kNoType;
  const uint64_t data_start = pos + kZipLocalHeaderSize + load_le16(rec + kLocalNameLength) +
                              load_le16(rec + kLocalExtraLength);
  // No more than the rule decodes: the stored prefix it searches, or the deflated input that can
  // decode to it; the compressed size, when the header gives one, may shorten that.
  uint64_t want = method == kMethodStored ? kContentTypesPrefix : kContentTypesDeflatedReach;
  const uint64_t compressed = load_le32(rec + kLocalCompressedSize);
  if (compressed != 0 && compressed < want) want = compressed;
  if (data_start >= file_size) return kNoType;
  if (file_size - data_start < want) want = file_size - data_start;

  // Wholly in the head, the probe has searched it already.
  if (held(head_span, 0, data_start, want) != nullptr) return kNoType;
  const uint8_t* data = held(extra_span, extra_offset, data_start, want);
  uint8_t data_copy[kContentTypesDeflatedReach];
  if (data == nullptr && read_at != nullptr) data = read_at(user, data_start, want, data_copy);
  if (data == nullptr) return kNoType;
  return content_type_in(method, data, want);
}
}  // namespace tarvok

extern "C" TypeId tarvok_read_zip(const uint8_t* head, uint64_t head_len, int32_t head_is_whole,
                                  const uint8_t* extra, uint64_t extra_len, uint64_t extra_offset,
                                  int32_t* encrypted_out) {
  using namespace tarvok;
  const Span head_span = {head, head == nullptr ? 0 : head_len};
  const TypeId by_mimetype = read_mimetype(head_span);

  ZipScan scan;
  gather_entries(&scan, head_span, head_is_whole, extra, extra_len, extra_offset);

  if (encrypted_out != nullptr) *encrypted_out = scan.entries == 0 ? -1 : scan.encrypted;
  if (by_mimetype >= 0) return by_mimetype;
  return name_by_entries(scan, head_span);
}
