// Closing a connection without destroying it, as R's own readers close one they opened: the
// connection object stays valid and can be opened again.
#include "r/routines.h"

// The header is C: two of its field names are C++ keywords.
#define class class_name
#define private private_data
#include <R_ext/Connections.h>
#undef class
#undef private
#if R_CONNECTIONS_VERSION != 1
#error "unsupported version of R's connections interface"
#endif

extern "C" SEXP tarvok_connection_close(SEXP con) {
  Rconnection c = R_GetConnection(con);
  if (c->isopen) c->close(c);
  return R_NilValue;
}
