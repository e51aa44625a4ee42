// Sniff options from the R arguments the sniffing routines share.
#include <cmath>
#include <cstring>

#include "r/routines.h"

namespace tarvok {
double first_double(SEXP x, double otherwise) {
  if (TYPEOF(x) == REALSXP && XLENGTH(x) >= 1) return REAL(x)[0];
  if (TYPEOF(x) == INTSXP && XLENGTH(x) >= 1) {
    return INTEGER(x)[0] == NA_INTEGER ? NAN : INTEGER(x)[0];
  }
  return otherwise;
}

bool first_true(SEXP x) {
  if (TYPEOF(x) == LGLSXP && XLENGTH(x) >= 1) return LOGICAL(x)[0] == TRUE;
  if (TYPEOF(x) == INTSXP && XLENGTH(x) >= 1) {
    return INTEGER(x)[0] != NA_INTEGER && INTEGER(x)[0] != 0;
  }
  return false;
}

SniffOptions sniff_options(SEXP type, SEXP check_apache_bug, SEXP no_sniff, SEXP context,
                          SEXP extra) {
  SniffOptions options;
  std::memset(&options, 0, sizeof options);
  options.supplied_id = kNoType;
  if (TYPEOF(type) == STRSXP && XLENGTH(type) >= 1 && STRING_ELT(type, 0) != NA_STRING) {
    options.supplied_type = R_CHAR(STRING_ELT(type, 0));
    options.supplied_id = tarvok_type_lookup(options.supplied_type);
  }
  options.check_apache_bug = first_true(check_apache_bug);
  options.no_sniff = first_true(no_sniff);
  options.extra = first_true(extra) ? 1 : 0;
  double context_code = first_double(context, 0);
  options.context = std::isfinite(context_code) && std::fabs(context_code) < 1e9
                        ? static_cast<int32_t>(context_code)
                        : 4;  // like any other context outside 0 to 3
  return options;
}
}  // namespace tarvok
