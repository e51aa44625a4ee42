// Media type strings and file name suffixes between R character data and the R-free string code.
#include <climits>
#include <cstring>

#include "r/routines.h"
#include "strings/media_type.h"
#include "strings/suffixes.h"

namespace {

using tarvok::MimeParameter;
using tarvok::MimeRecord;
using tarvok::MimeText;

SEXP utf8_charsxp(const MimeText& text) {
  return Rf_mkCharLenCE(reinterpret_cast<const char*>(text.data), static_cast<int>(text.length),
                        CE_UTF8);
}

SEXP utf8_scalar(const MimeText& text) {
  SEXP s = PROTECT(utf8_charsxp(text));
  SEXP out = Rf_ScalarString(s);
  UNPROTECT(1);
  return out;
}

bool fits_r_string(const MimeText& text) { return text.length <= static_cast<uint64_t>(INT_MAX); }

// A parsed record as list(type = , subtype = , parameters = list(name = value, ...)).
SEXP record_list(const MimeRecord& record) {
  const R_xlen_t k = static_cast<R_xlen_t>(record.parameter_count);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
  SET_VECTOR_ELT(out, 0, utf8_scalar(record.type));
  SET_VECTOR_ELT(out, 1, utf8_scalar(record.subtype));
  SEXP parameters = PROTECT(Rf_allocVector(VECSXP, k));
  SEXP parameter_names = PROTECT(Rf_allocVector(STRSXP, k));
  for (R_xlen_t j = 0; j < k; j++) {
    SET_VECTOR_ELT(parameters, j, utf8_scalar(record.parameters[j].value));
    SET_STRING_ELT(parameter_names, j, utf8_charsxp(record.parameters[j].name));
  }
  Rf_setAttrib(parameters, R_NamesSymbol, parameter_names);
  SET_VECTOR_ELT(out, 2, parameters);
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 3));
  SET_STRING_ELT(names, 0, Rf_mkChar("type"));
  SET_STRING_ELT(names, 1, Rf_mkChar("subtype"));
  SET_STRING_ELT(names, 2, Rf_mkChar("parameters"));
  Rf_setAttrib(out, R_NamesSymbol, names);
  UNPROTECT(4);
  return out;
}

bool record_fits(const MimeRecord& record) {
  if (!fits_r_string(record.type) || !fits_r_string(record.subtype)) return false;
  for (uint64_t j = 0; j < record.parameter_count; j++) {
    if (!fits_r_string(record.parameters[j].name) || !fits_r_string(record.parameters[j].value)) {
      return false;
    }
  }
  return true;
}

// The UTF-8 bytes of an R string in transient memory. A string marked "bytes" has no known
// encoding; its bytes are read as the code points of the same value, as the web reads header
// bytes, instead of stopping the call with R's refusal to translate it.
MimeText utf8_text(SEXP s) {
  if (Rf_getCharCE(s) != CE_BYTES) {
    const char* utf8 = Rf_translateCharUTF8(s);
    return MimeText{reinterpret_cast<const uint8_t*>(utf8), std::strlen(utf8)};
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(R_CHAR(s));
  const size_t n = static_cast<size_t>(LENGTH(s));
  uint8_t* out = reinterpret_cast<uint8_t*>(R_alloc(2 * n + 1, 1));
  size_t len = 0;
  for (size_t i = 0; i < n; i++) {
    if (bytes[i] < 0x80) {
      out[len++] = bytes[i];
    } else {
      out[len++] = static_cast<uint8_t>(0xC0 | (bytes[i] >> 6));
      out[len++] = static_cast<uint8_t>(0x80 | (bytes[i] & 0x3F));
    }
  }
  return MimeText{out, len};
}

SEXP parse_element(SEXP s) {
  uint64_t count;
  uint32_t* code_points;
  if (Rf_getCharCE(s) == CE_BYTES) {
    const uint64_t n = static_cast<uint64_t>(LENGTH(s));
    code_points = reinterpret_cast<uint32_t*>(R_alloc(n + 1, sizeof(uint32_t)));
    count = tarvok::decode_isomorphic(reinterpret_cast<const uint8_t*>(R_CHAR(s)), n, code_points);
  } else {
    const char* utf8 = Rf_translateCharUTF8(s);
    const uint64_t n = std::strlen(utf8);
    code_points = reinterpret_cast<uint32_t*>(R_alloc(n + 1, sizeof(uint32_t)));
    count = tarvok::decode_utf8(reinterpret_cast<const uint8_t*>(utf8), n, code_points);
  }
  if (count > tarvok::kMimeMaxCodePoints) return R_NilValue;
  uint64_t* scratch = reinterpret_cast<uint64_t*>(
      R_alloc(tarvok::mime_parse_scratch_words(count), sizeof(uint64_t)));
  MimeRecord record;
  if (!tarvok::parse_mime_type(code_points, count, scratch, &record)) return R_NilValue;
  if (!record_fits(record)) return R_NilValue;
  return record_list(record);
}

SEXP format_element(SEXP record_sexp) {
  MimeRecord record;
  record.type = utf8_text(STRING_ELT(VECTOR_ELT(record_sexp, 0), 0));
  record.subtype = utf8_text(STRING_ELT(VECTOR_ELT(record_sexp, 1), 0));
  SEXP parameters = VECTOR_ELT(record_sexp, 2);
  const R_xlen_t k = XLENGTH(parameters);
  SEXP names = Rf_getAttrib(parameters, R_NamesSymbol);
  MimeParameter* list =
      reinterpret_cast<MimeParameter*>(R_alloc(static_cast<size_t>(k) + 1, sizeof(MimeParameter)));
  for (R_xlen_t j = 0; j < k; j++) {
    list[j].name = utf8_text(STRING_ELT(names, j));
    list[j].value = utf8_text(STRING_ELT(VECTOR_ELT(parameters, j), 0));
  }
  record.parameters = list;
  record.parameter_count = static_cast<uint64_t>(k);
  const uint64_t length = tarvok::mime_serialized_length(record);
  if (length > static_cast<uint64_t>(INT_MAX)) return NA_STRING;  // beyond any R string
  uint8_t* out = reinterpret_cast<uint8_t*>(R_alloc(length + 1, 1));
  const uint64_t written = tarvok::serialize_mime_type(record, out);
  return Rf_mkCharLenCE(reinterpret_cast<const char*>(out), static_cast<int>(written), CE_UTF8);
}

SEXP suffix_charsxp(const uint8_t* name, const tarvok::SuffixSpan& span, cetype_t encoding) {
  if (!span.found) return NA_STRING;
  uint8_t lowered[tarvok::kMaxSuffixBytes + 1];
  tarvok::copy_suffix_lower(name, span, lowered);
  return Rf_mkCharLenCE(reinterpret_cast<const char*>(lowered), static_cast<int>(span.length),
                        encoding);
}

}  // namespace

extern "C" SEXP tarvok_mime_parse(SEXP x) {
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  for (R_xlen_t i = 0; i < n; i++) {
    SEXP s = STRING_ELT(x, i);
    if (s == NA_STRING) continue;
    const void* vmax = vmaxget();
    SET_VECTOR_ELT(out, i, parse_element(s));
    vmaxset(vmax);
  }
  UNPROTECT(1);
  return out;
}

extern "C" SEXP tarvok_mime_format(SEXP x) {
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  for (R_xlen_t i = 0; i < n; i++) {
    SEXP record = VECTOR_ELT(x, i);
    if (Rf_isNull(record)) {
      SET_STRING_ELT(out, i, NA_STRING);
      continue;
    }
    const void* vmax = vmaxget();
    SET_STRING_ELT(out, i, format_element(record));
    vmaxset(vmax);
  }
  UNPROTECT(1);
  return out;
}

// Names are translated to UTF-8 first, so the separators and dots found are characters, not bytes
// inside a multi-byte character. A name marked "bytes" has no encoding to translate from: it is
// read as it is stored and its suffixes keep the "bytes" mark.
extern "C" SEXP tarvok_suffixes(SEXP x) {
  const R_xlen_t n = XLENGTH(x);
  SEXP last = PROTECT(Rf_allocVector(STRSXP, n));
  SEXP double_suffix = PROTECT(Rf_allocVector(STRSXP, n));
  for (R_xlen_t i = 0; i < n; i++) {
    SET_STRING_ELT(last, i, NA_STRING);
    SET_STRING_ELT(double_suffix, i, NA_STRING);
    SEXP s = STRING_ELT(x, i);
    if (s == NA_STRING) continue;
    const void* vmax = vmaxget();
    const bool bytes = Rf_getCharCE(s) == CE_BYTES;
    const char* text = bytes ? R_CHAR(s) : Rf_translateCharUTF8(s);
    const uint8_t* name = reinterpret_cast<const uint8_t*>(text);
    const tarvok::NameSuffixes found = tarvok::find_suffixes(name, std::strlen(text));
    const cetype_t encoding = bytes ? CE_BYTES : CE_UTF8;
    SET_STRING_ELT(last, i, suffix_charsxp(name, found.last, encoding));
    SET_STRING_ELT(double_suffix, i, suffix_charsxp(name, found.double_suffix, encoding));
    vmaxset(vmax);
  }
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(out, 0, last);
  SET_VECTOR_ELT(out, 1, double_suffix);
  UNPROTECT(3);
  return out;
}

// One header value list (a string) split at the commas outside quoted strings, each part trimmed
// of spaces and tabs. The parts keep the string's bytes, marked UTF-8: the R layer drops those
// that are not valid UTF-8 before reading them.
extern "C" SEXP tarvok_split_header(SEXP x) {
  if (TYPEOF(x) != STRSXP || XLENGTH(x) != 1 || STRING_ELT(x, 0) == NA_STRING) {
    return Rf_allocVector(STRSXP, 0);
  }
  SEXP s = STRING_ELT(x, 0);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(R_CHAR(s));
  const uint64_t length = static_cast<uint64_t>(LENGTH(s));
  R_xlen_t parts = 1;
  for (uint64_t at = tarvok::header_value_end(bytes, length, 0); at < length;
       at = tarvok::header_value_end(bytes, length, at + 1)) {
    parts++;
  }
  SEXP out = PROTECT(Rf_allocVector(STRSXP, parts));
  uint64_t start = 0;
  for (R_xlen_t i = 0; i < parts; i++) {
    uint64_t end = tarvok::header_value_end(bytes, length, start);
    uint64_t a = start;
    uint64_t b = end;
    while (a < b && (bytes[a] == ' ' || bytes[a] == '\t')) a++;
    while (b > a && (bytes[b - 1] == ' ' || bytes[b - 1] == '\t')) b--;
    SET_STRING_ELT(out, i, Rf_mkCharLenCE(reinterpret_cast<const char*>(bytes + a),
                                          static_cast<int>(b - a), CE_UTF8));
    start = end + 1;
  }
  UNPROTECT(1);
  return out;
}

namespace {
bool is_space_or_tab(uint8_t b) { return b == ' ' || b == '\t'; }

// The lines of the last response in a block of header bytes: from the last line that starts
// with "HTTP/" on (curl keeps every response's headers after redirects), or all of it.
uint64_t last_response_start(const uint8_t* data, uint64_t len) {
  uint64_t start = 0;
  for (uint64_t line = 0; line < len;) {
    if (len - line >= 5 && std::memcmp(data + line, "HTTP/", 5) == 0) start = line;
    const void* nl = std::memchr(data + line, '\n', static_cast<size_t>(len - line));
    if (nl == nullptr) break;
    line = static_cast<uint64_t>(static_cast<const uint8_t*>(nl) - data) + 1;
  }
  return start;
}
}  // namespace

// The header fields of the last response in raw header bytes as list(keys, values): keys in
// lower case, values trimmed of spaces and tabs, both with their bytes as sent (R checks that a
// value is valid text before reading it). Lines without a colon and status lines are skipped;
// zero bytes end nothing (they are dropped from a field). Linear in the bytes.
extern "C" SEXP tarvok_header_fields(SEXP headers) {
  const uint8_t* data = TYPEOF(headers) == RAWSXP ? RAW(headers) : nullptr;
  const uint64_t len = data != nullptr ? static_cast<uint64_t>(XLENGTH(headers)) : 0;
  const uint64_t from = data != nullptr ? last_response_start(data, len) : 0;
  R_xlen_t fields = 0;
  for (int pass = 0; pass < 2; pass++) {
    // The first pass counts the fields, the second fills them.
    SEXP keys = R_NilValue;
    SEXP values = R_NilValue;
    if (pass == 1) {
      keys = PROTECT(Rf_allocVector(STRSXP, fields));
      values = PROTECT(Rf_allocVector(STRSXP, fields));
    }
    R_xlen_t k = 0;
    uint64_t line = from;
    while (line < len) {
      const void* nl = std::memchr(data + line, '\n', static_cast<size_t>(len - line));
      uint64_t end = nl != nullptr ? static_cast<uint64_t>(static_cast<const uint8_t*>(nl) - data)
                                   : len;
      const uint64_t next = end + 1;
      if (end > line && data[end - 1] == '\r') end--;
      const bool status = end - line >= 5 && std::memcmp(data + line, "HTTP/", 5) == 0;
      const void* colon = std::memchr(data + line, ':', static_cast<size_t>(end - line));
      if (!status && colon != nullptr) {
        if (pass == 1) {
          const uint64_t c = static_cast<uint64_t>(static_cast<const uint8_t*>(colon) - data);
          uint64_t a = line;
          uint64_t b = c;
          while (a < b && is_space_or_tab(data[a])) a++;
          while (b > a && is_space_or_tab(data[b - 1])) b--;
          uint64_t va = c + 1;
          uint64_t vb = end;
          while (va < vb && is_space_or_tab(data[va])) va++;
          while (vb > va && is_space_or_tab(data[vb - 1])) vb--;
          char* key = R_alloc(static_cast<size_t>(b - a) + 1, 1);
          uint64_t kn = 0;
          for (uint64_t i = a; i < b; i++) {
            const uint8_t ch = data[i];
            if (ch != 0) key[kn++] = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
          }
          char* value = R_alloc(static_cast<size_t>(vb - va) + 1, 1);
          uint64_t vn = 0;
          for (uint64_t i = va; i < vb; i++) {
            if (data[i] != 0) value[vn++] = static_cast<char>(data[i]);
          }
          SET_STRING_ELT(keys, k, Rf_mkCharLenCE(key, static_cast<int>(kn), CE_NATIVE));
          SET_STRING_ELT(values, k, Rf_mkCharLenCE(value, static_cast<int>(vn), CE_NATIVE));
        }
        k++;
      }
      if (nl == nullptr) break;
      line = next;
    }
    if (pass == 0) {
      fields = k;
      continue;
    }
    SEXP out = PROTECT(Rf_allocVector(VECSXP, 2));
    SET_VECTOR_ELT(out, 0, keys);
    SET_VECTOR_ELT(out, 1, values);
    UNPROTECT(3);
    return out;
  }
  return R_NilValue;
}
