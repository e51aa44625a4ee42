# The Encoding Standard's side comes from fixtures/standard-decodings.tsv, which
# tools/encoding/standard-decodings.js writes with the Standard's decoders; the files are the
# package's own sample and vim-runtime's (a Debian package that tools/install-deps.sh installs).

md5_of <- function(bytes) {
  f <- tempfile()
  on.exit(unlink(f))
  writeBin(bytes, f)
  unname(tools::md5sum(f))
}

# The MD5 of the text a converter decodes, or NA when it fails.
decoded_md5 <- function(x, from, converter) {
  if (is.na(from)) return(NA_character_)
  text <- if (converter == "iconv") {
    iconv(list(x), from, "UTF-8", toRaw = TRUE)[[1]]
  } else {
    tryCatch(charToRaw(stringi::stri_encode(x, from, "UTF-8")), warning = function(w) NULL)
  }
  if (is.null(text)) NA_character_ else md5_of(text)
}

decode_checks <- function() {
  rows <- read.delim(test_path("fixtures", "standard-decodings.tsv"), comment.char = "#",
                     colClasses = "character")
  extdata <- startsWith(rows$path, "inst/extdata/")
  rows$path[extdata] <- system.file("extdata", sub("inst/extdata/", "", rows$path[extdata]),
                                    package = "tarvok")
  rows
}

read_check <- function(row) {
  if (!file.exists(row$path)) {
    if (identical(Sys.getenv("CI"), "true")) stop(row$path, " is missing under CI")
    return(NULL)
  }
  x <- readBin(row$path, "raw", file.size(row$path))
  if (as.numeric(row$bytes) > 0) x <- x[seq_len(as.numeric(row$bytes))]
  # Another version of the package holds other text: nothing to compare with.
  if (md5_of(x) != row$md5_bytes) return(NULL)
  x
}

test_that("the names charset_for_r() gives decode real files as the Standard's decoders do", {
  rows <- decode_checks()
  converters <- c("iconv", if (requireNamespace("stringi", quietly = TRUE)) "stringi")
  read <- 0L
  for (i in seq_len(nrow(rows))) {
    x <- read_check(rows[i, ])
    if (is.null(x)) next
    read <- read + 1L
    # What a user does: sniff, then pass the charset on.
    charset <- sniff_raw(x)$charset
    expect_identical(charset, rows$charset[i], label = rows$path[i])
    for (converter in converters) {
      expect_identical(decoded_md5(x, charset_for_r(charset, converter), converter),
                       rows$md5_standard[i], label = paste(rows$path[i], converter))
    }
  }
  if (read < nrow(rows) && identical(Sys.getenv("CI"), "true")) stop("decode checks skipped")
  expect_gt(read, 0L)
})

test_that("the Standard's Shift_JIS is not iconv's: a real file reads otherwise", {
  row <- decode_checks()[1, ]
  x <- read_check(row)
  expect_identical(row$charset, "Shift_JIS")
  expect_false(identical(decoded_md5(x, "Shift_JIS", "iconv"), row$md5_standard))
  expect_identical(decoded_md5(x, charset_for_r("Shift_JIS"), "iconv"), row$md5_standard)
})

test_that("charset_for_r() keeps other names and NA, and refuses what is no charset", {
  expect_identical(charset_for_r(c("UTF-8", "windows-1251", NA, "EUC-KR", "x-user-defined")),
                   c("UTF-8", "windows-1251", NA, "CP949", NA))
  expect_identical(charset_for_r(c("EUC-KR", "ISO-8859-8-I"), converter = "stringi"),
                   c("windows-949", "ISO-8859-8"))
  expect_identical(charset_for_r(NA), NA_character_)
  expect_identical(charset_for_r(character()), character())
  expect_error(charset_for_r(1), class = "tarvok_error_argument", regexp = "`charset`")
  expect_error(charset_for_r("UTF-8", converter = "readr"), class = "tarvok_error_argument",
               regexp = "`converter`")
})
