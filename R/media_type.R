# Media type strings: parsing into records and serialising them back.

record_expected <- paste0(
  "NULL or a media type record: a list with single strings `type` and `subtype` and ",
  "`parameters`, a named list of single strings"
)

# A single record rather than a list of records: a list whose `type` is not itself a record.
is_media_type_record <- function(x) {
  is.list(x) && !is.null(names(x)) && "type" %in% names(x) && !is.list(x[["type"]])
}

is_single_string <- function(x) is.character(x) && length(x) == 1L && !is.na(x)

# The record in the form the compiled code reads: type, subtype, parameters, in that order.
# Parameters may also be NULL (none) or a named character vector.
as_record <- function(r, arg, call = sys.call(-1)) {
  if (is.null(r)) return(NULL)
  if (!is.list(r) || !is_single_string(r[["type"]]) || !is_single_string(r[["subtype"]])) {
    stop_arg(arg, record_expected, call)
  }
  if (!validEnc(r[["type"]]) || !validEnc(r[["subtype"]])) {
    stop_arg(arg, "a media type record of valid text", call)
  }
  parameters <- r[["parameters"]]
  if (is.null(parameters)) parameters <- list()
  if (is.character(parameters)) parameters <- as.list(parameters)
  if (!is.list(parameters)) stop_arg(arg, record_expected, call)
  if (length(parameters) > 0L) {
    keys <- names(parameters)
    if (is.null(keys) || anyNA(keys) || !all(nzchar(keys)) ||
        !all(vapply(parameters, is_single_string, logical(1)))) {
      stop_arg(arg, record_expected, call)
    }
    if (!all(validEnc(keys)) || !all(validEnc(unlist(parameters)))) {
      stop_arg(arg, "a media type record of valid text", call)
    }
  } else {
    parameters <- structure(list(), names = character())
  }
  list(type = r[["type"]], subtype = r[["subtype"]], parameters = parameters)
}

#' Parse media type strings
#'
#' Reads strings such as a Content-Type header value (`"text/html; charset=UTF-8"`) the way web
#' browsers do: leading and trailing whitespace is ignored, type, subtype and parameter names are
#' lower-cased, quoted values are unquoted, invalid parameters are dropped and of repeated
#' parameter names the first wins.
#'
#' Strings are read as UTF-8 (translated from their declared encoding); a string marked as
#' `"bytes"` is read byte by byte, each byte the character of the same code (as browsers read
#' header bytes). Bytes that are not valid UTF-8 in a string marked as UTF-8 read as U+FFFD,
#' which no token may hold.
#'
#' @param x A character vector of media type strings.
#' @return A list as long as `x` (with its names): for each string a record, a list with
#'   `type` and `subtype` (single strings) and `parameters` (a named list of single strings,
#'   empty when there are none), all in UTF-8; `NULL` where `x` is `NA` or not a media type.
#' @seealso [format_media_type()] to write records back as strings.
#' @examples
#' rec <- parse_media_type("Text/HTML; Charset=\"utf-8\"")[[1]]
#' rec$type
#' rec$parameters$charset
#' parse_media_type(c("text/plain;a=1;A=2", "not a type", NA))
#'
#' # The top-level types of the sample files
#' files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
#' table(vapply(parse_media_type(sniff_type(files)), `[[`, "", "type"))
#' @export
parse_media_type <- function(x) {
  if (!is.character(x)) stop_arg("x", "a character vector of media type strings")
  out <- .Call(tarvok_mime_parse, x)
  names(out) <- names(x)
  out
}

#' Write media type records as strings
#'
#' The inverse of [parse_media_type()]: writes `type/subtype` followed by `;name=value` for each
#' parameter, quoting a value (and escaping `"` and `\` in it) unless it is non-empty and made
#' only of letters, digits and ``!#$%&'*+-.^_`|~``. Nothing is validated or lower-cased, so
#' `format_media_type(parse_media_type(s))` gives the standard form of `s`.
#'
#' @param x One record (as [parse_media_type()] returns), `NULL`, or a list of records and
#'   `NULL`s. A record's `parameters` may also be `NULL` or a named character vector.
#' @return A character vector in UTF-8 with one string per record (with the names of `x`),
#'   `NA` for `NULL`.
#' @examples
#' format_media_type(parse_media_type(c(" TEXT/plain ; charset=utf-8", "text/x;a=\"b c\"")))
#' format_media_type(list(type = "text", subtype = "html", parameters = list(charset = "utf-8")))
#'
#' # A Content-Type value for each sample text file, with its charset
#' files <- system.file("extdata", c("table.csv", "utf16.txt", "script.py"), package = "tarvok")
#' res <- sniff_files(files)
#' records <- lapply(seq_len(nrow(res)), function(i) {
#'   rec <- parse_media_type(res$type[i])[[1]]
#'   rec$parameters <- list(charset = res$charset[i])
#'   rec
#' })
#' format_media_type(records)
#' @export
format_media_type <- function(x) {
  single <- is.null(x) || is_media_type_record(x)
  if (single) x <- list(x)
  if (!is.list(x)) stop_arg("x", "a media type record or a list of records and NULLs")
  records <- vector("list", length(x))
  for (i in seq_along(x)) {
    r <- as_record(x[[i]], if (single) "x" else sprintf("x[[%d]]", i), sys.call())
    if (!is.null(r)) records[[i]] <- r
  }
  out <- .Call(tarvok_mime_format, records)
  names(out) <- names(x)
  out
}
