// The "#!" line of a script: which interpreter it names, and the type of scripts for it.
#include <cstring>

#include "catalogue/type_ids.h"
#include "text/text_rules.h"

namespace tarvok {
namespace {
namespace t = types;

constexpr uint64_t kScriptLineLimit = 256;  // the first line is read up to this byte
constexpr uint64_t kInterpreterNameMax = kInterpreterSize - 1;

// Which rules answer an interpreter: the published table, or the extra rules alone (matched on
// the name the published step recorded).
enum class InterpreterRules : uint8_t { kPublished, kExtra };

struct InterpreterRow {
  const char* name;
  bool version_suffix;  // python3, perl5.36 and the like
  TypeId type;
  InterpreterRules rules;
};

constexpr InterpreterRules P = InterpreterRules::kPublished;
constexpr InterpreterRules X = InterpreterRules::kExtra;

// The one table of "#!" interpreters.
constexpr InterpreterRow kInterpreters[] = {
    {"sh", false, t::application_x_sh, P},     {"bash", false, t::application_x_sh, P},
    {"zsh", false, t::application_x_sh, P},    {"dash", false, t::application_x_sh, P},
    {"ksh", false, t::application_x_sh, P},    {"ash", false, t::application_x_sh, P},
    {"python", true, t::text_x_python, P},     {"pypy", true, t::text_x_python, P},
    {"perl", true, t::text_x_perl, P},         {"php", true, t::text_x_php, P},
    {"lua", true, t::text_x_lua, P},           {"luajit", false, t::text_x_lua, P},
    {"tclsh", true, t::application_x_tcl, P},  {"wish", true, t::application_x_tcl, P},
    {"node", false, t::text_javascript, P},    {"nodejs", false, t::text_javascript, P},
    {"deno", false, t::text_javascript, P},    {"bun", false, t::text_javascript, P},
    {"Rscript", false, t::text_x_r, P},        {"R", false, t::text_x_r, P},
    {"ruby", true, t::text_x_ruby, X},         {"jruby", false, t::text_x_ruby, X},
    {"awk", false, t::text_x_awk, X},          {"gawk", false, t::text_x_awk, X},
    {"mawk", false, t::text_x_awk, X},         {"nawk", false, t::text_x_awk, X},
    {"make", false, t::text_x_makefile, X},    {"gmake", false, t::text_x_makefile, X},
    {"escript", false, t::text_x_erlang, X},   {"r", false, t::text_x_r, X},
    {"tcsh", false, t::application_x_csh, X},  {"csh", false, t::application_x_csh, X},
    {"fish", false, t::application_x_sh, X},   {"pwsh", false, t::application_x_powershell, X},
    {"guile", true, t::text_x_scheme, X},      {"racket", false, t::text_x_scheme, X},
    {"sbcl", false, t::text_x_lisp, X},        {"clisp", false, t::text_x_lisp, X},
    {"m4", false, t::text_x_m4, X},
};

bool is_blank(uint8_t b) { return b == ' ' || b == '\t'; }

struct Word {
  uint64_t start, end;
};

// The next word of the line at or after p; start == end when the line has ended.
Word next_word(const uint8_t* line, uint64_t end, uint64_t p) {
  while (p < end && is_blank(line[p])) p++;
  uint64_t w = p;
  while (w < end && !is_blank(line[w])) w++;
  return {p, w};
}

Word base_name(const uint8_t* line, Word w) {
  for (uint64_t i = w.end; i > w.start; i--) {
    if (line[i - 1] == '/') return {i, w.end};
  }
  return w;
}

bool row_matches(const InterpreterRow& row, const char* name, uint64_t len) {
  uint64_t n = std::strlen(row.name);
  if (len < n || std::memcmp(name, row.name, n) != 0) return false;
  if (len == n) return true;
  return row.version_suffix && ((name[n] >= '0' && name[n] <= '9') || name[n] == '.');
}

TypeId table_type(const char* name, uint64_t len, InterpreterRules rules) {
  for (const InterpreterRow& row : kInterpreters) {
    if (row.rules == rules && row_matches(row, name, len)) return row.type;
  }
  return kNoType;
}

bool is_env_argument(const uint8_t* line, Word w) {
  return line[w.start] == '-' || std::memchr(line + w.start, '=', w.end - w.start) != nullptr;
}
}  // namespace

TypeId read_script_line(const uint8_t* data, uint64_t len, char* interpreter) {
  uint64_t end = 2;
  uint64_t limit = len < kScriptLineLimit ? len : kScriptLineLimit;
  while (end < limit && data[end] != '\n' && data[end] != '\r') end++;
  Word command = next_word(data, end, 2);
  if (command.start == command.end) return kNoType;
  Word name = base_name(data, command);
  if (name.end - name.start == 3 && std::memcmp(data + name.start, "env", 3) == 0) {
    // env runs the first word that is neither an option nor an assignment.
    Word w = next_word(data, end, command.end);
    while (w.start < w.end && is_env_argument(data, w)) w = next_word(data, end, w.end);
    if (w.start == w.end) return kNoType;
    name = base_name(data, w);
  }
  uint64_t n = name.end - name.start;
  if (n == 0 || n > kInterpreterNameMax) return kNoType;
  for (uint64_t i = name.start; i < name.end; i++) {
    if (data[i] < 0x21 || data[i] > 0x7E) return kNoType;
  }
  std::memcpy(interpreter, data + name.start, n);
  interpreter[n] = '\0';
  return table_type(interpreter, n, InterpreterRules::kPublished);
}

TypeId extra_interpreter_type(const char* name) {
  return table_type(name, std::strlen(name), InterpreterRules::kExtra);
}
}  // namespace tarvok
