// The bytes of a path as the path routines hand them to the file reader.
#ifndef TARVOK_R_PATHS_H
#define TARVOK_R_PATHS_H
#include "r/routines.h"

namespace tarvok {
// Windows paths go over as UTF-8 (the reader converts them to UTF-16). Elsewhere a path is a byte
// string: one in the native encoding goes over as it is, as R's own file functions pass it, so a
// name whose bytes are not valid UTF-8 still reaches its file (translating it would spell the
// bad bytes out as "<ff>"); a string marked UTF-8 or Latin-1 is translated to UTF-8.
inline const char* system_path(SEXP element) {
#ifndef _WIN32
  if (Rf_getCharCE(element) == CE_NATIVE) return R_CHAR(element);
#endif
  return Rf_translateCharUTF8(element);
}
}  // namespace tarvok
#endif
