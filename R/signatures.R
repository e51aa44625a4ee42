#' The built-in signature table
#'
#' @return A data frame with one row per signature row, in table order: `row` (integer, from
#'   0), `group` (integer 0 to 6), `offset` (integer, bytes), `pattern` and `mask` (character,
#'   hexadecimal bytes; the pattern is stored already masked), `flags` (character: any of
#'   "skip_whitespace", "tag_terminated", "tar_checksum" joined by ",") and `type` (character).
#' @export
signatures <- function() {
  rows <- .Call(tarvok_signature_rows)
  hex <- function(b) vapply(b, function(v) paste(toupper(as.character(v)), collapse = " "), "")
  flag_names <- c("skip_whitespace", "tag_terminated", "tar_checksum")
  flags <- vapply(rows$flags, function(f) {
    paste(flag_names[bitwAnd(f, c(1L, 2L, 4L)) != 0L], collapse = ",")
  }, "")
  data.frame(row = seq_along(rows$offset) - 1L, group = rows$group, offset = rows$offset,
             pattern = hex(rows$pattern), mask = hex(rows$mask), flags = flags,
             type = rows$type, stringsAsFactors = FALSE)
}
