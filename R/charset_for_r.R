# The names R's converters read a charset by.

# Where a converter reads the Encoding Standard's name as another table than the Standard's
# decoder, the name that reads as the Standard does. Checked by decoding real files both ways
# (tests/testthat/test-charset-for-r.R). iconv() also serves readr, which opens converters
# through R's iconv.
r_charset_names <- list(
  iconv = c(
    "Shift_JIS" = "CP932",         # iconv's Shift_JIS is the strict table: 0x5C is the yen sign
    "EUC-KR" = "CP949",            # the Standard decodes Windows' extended Hangul too
    "Big5" = "BIG5-HKSCS",         # the Standard's Big5 holds the Hong Kong additions
    "ISO-8859-8-I" = "ISO-8859-8", # the same bytes; -I only marks logical order
    "x-mac-cyrillic" = "MAC-CYRILLIC",
    "replacement" = NA,            # labels of encodings the Standard refuses to decode
    "x-user-defined" = NA
  ),
  stringi = c(
    "Shift_JIS" = "windows-31j",
    "EUC-KR" = "windows-949",      # ICU's CP949 is IBM's table, not Windows'
    "Big5" = "windows-950",
    "ISO-8859-8-I" = "ISO-8859-8",
    "x-mac-cyrillic" = "MAC-CYRILLIC",
    "replacement" = NA,
    "x-user-defined" = NA
  )
)

#' The name R's converters read a charset by
#'
#' Turns the `charset` column of a sniffing result, a name of the WHATWG Encoding Standard, into
#' the name with which R's converters decode the bytes as the Standard's decoder does, so that
#' the text comes out as a browser shows it. The Standard's names are those of the web, and
#' several of them mean a larger table there than in R's converters: the web's `"Shift_JIS"` is
#' Windows' code page 932 (iconv's `"Shift_JIS"` reads the byte 0x5C as a yen sign and fails on
#' Windows' additions), `"EUC-KR"` is Windows' code page 949, `"Big5"` holds the Hong Kong
#' additions.
#'
#' | charset | `"iconv"` | `"stringi"` |
#' |---|---|---|
#' | `Shift_JIS` | `CP932` | `windows-31j` |
#' | `EUC-KR` | `CP949` | `windows-949` |
#' | `Big5` | `BIG5-HKSCS` | `windows-950` |
#' | `ISO-8859-8-I` | `ISO-8859-8` | `ISO-8859-8` |
#' | `x-mac-cyrillic` | `MAC-CYRILLIC` | `MAC-CYRILLIC` |
#' | `replacement`, `x-user-defined` | `NA` | `NA` |
#'
#' Every other name is returned as it is: R's converters read it as the Standard does. Known
#' limits: bytes that the Standard maps to private-use characters (a few Big5 codes) fail in
#' iconv; iconv's `"windows-1252"` fails on the five bytes that Windows leaves unassigned, which
#' the Standard decodes as control characters; and the byte 0x80 alone, the euro sign in the
#' Standard's gb18030, fails in both converters' `"GB18030"` (their `"GBK"` reads it).
#'
#' @param charset A character vector of charset names, such as the `charset` column of
#'   [sniff_files()] or [sniff_raw()]; `NA` stays `NA`. Names are matched as the Standard
#'   writes them (`"Shift_JIS"`, not `"shift_jis"`): the sniffing functions report them so.
#' @param converter Which converter the name is for: `"iconv"` (default) for [iconv()],
#'   `file(encoding = )`, `readLines()` through a connection, `read.csv(fileEncoding = )` and
#'   readr's `locale(encoding = )`, which all open R's iconv; `"stringi"` for
#'   `stringi::stri_encode()` and `stringi::stri_conv()`, which use ICU's tables.
#' @return A character vector as long as `charset`: the name to pass to the converter, `NA`
#'   where there is no charset or no converter decodes it.
#' @seealso [sniff_files()], whose "Encodings" section lists the encodings the detector names.
#' @examples
#' ja <- system.file("extdata", "menu-ja.txt", package = "tarvok")
#' res <- sniff_files(ja)
#' res$charset
#' charset_for_r(res$charset)
#' con <- file(ja, encoding = charset_for_r(res$charset))
#' head(grep("menutrans", readLines(con), value = TRUE), 2)
#' close(con)
#'
#' charset_for_r(c("UTF-8", "EUC-KR", NA), converter = "stringi")
#' @export
charset_for_r <- function(charset, converter = "iconv") {
  if (!is.character(charset) && !(is.logical(charset) && all(is.na(charset)))) {
    stop_arg("charset", "a character vector of charset names")
  }
  if (!is.character(converter) || length(converter) != 1L || is.na(converter) ||
      !converter %in% names(r_charset_names)) {
    stop_arg("converter", "\"iconv\" or \"stringi\"")
  }
  charset <- as.character(charset)
  names <- r_charset_names[[converter]]
  hit <- charset %in% names(names)
  charset[hit] <- names[charset[hit]]
  unname(charset)
}
