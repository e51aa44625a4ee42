test_that("every text row of the corpus sniffs as truth.tsv says", {
  skip_without_corpus()
  truth <- corpus_truth()
  rows <- truth[type_is(truth$expect, "text/plain"), ]
  expect_gt(nrow(rows), 0L)
  na_blank <- function(x) ifelse(is.na(x), "", x)
  for (i in seq_len(nrow(rows))) {
    row <- rows[i, ]
    res <- sniff_raw(corpus_bytes(row$file), extra = FALSE)
    got <- c(res$type, na_blank(res$charset), na_blank(res$newline), na_blank(res$interpreter))
    expect_identical(got, c(row$expect, canonical_charset(row$charset), row$newline,
                            row$interpreter),
                     info = row$file)
    expect_true(res$is_text, info = row$file)
  }
})

test_that("text answers carry charset, newline and interpreter", {
  res <- sniff_raw(charToRaw("#!/usr/bin/env -S python3 -u\r\nprint(1)\r\n"))
  expect_identical(res$type, "text/x-python")
  expect_identical(as.character(res$confidence), "probable")
  expect_identical(res$interpreter, "python3")
  expect_identical(res$charset, "UTF-8")
  expect_identical(res$newline, "crlf")

  html <- charToRaw("<html><meta charset=\"Shift_JIS\"><p>x</p>")
  res <- sniff_raw(html)
  expect_identical(res$type, "text/html")
  expect_true(is.na(res$newline))
  expect_true(is.na(res$interpreter))

  utf16 <- c(as.raw(c(0xFF, 0xFE)), as.raw(rbind(charToRaw("a\r\nb\r\n"), as.raw(0))))
  res <- sniff_raw(utf16)
  expect_identical(res$charset, "UTF-16LE")
  expect_identical(res$newline, "crlf")
})

test_that("charsets are reported by their canonical names, with how they were found", {
  utf16le <- c(as.raw(c(0xFF, 0xFE)), as.raw(rbind(charToRaw("a\nb\n"), as.raw(0))))
  cases <- list(
    list(c(as.raw(c(0xEF, 0xBB, 0xBF)), charToRaw("hi\n")), "UTF-8", "bom"),
    list(utf16le, "UTF-16LE", "bom"),
    list(charToRaw("caf\u00e9\n"), "UTF-8", "valid-utf8"),
    list(c(charToRaw("caf"), as.raw(0xE9), charToRaw("\n")), "windows-1252", "guessed"),
    list(c(charToRaw("x"), as.raw(0x85)), "windows-1252", "guessed"),
    list(charToRaw("<html><meta charset=\"shift_jis\"><p>x</p>"), "Shift_JIS", "declared"),
    list(charToRaw("<html><meta charset=\" UTF8 \"><p>x</p>"), "UTF-8", "declared"),
    list(charToRaw("<?xml version='1.0' encoding='latin1'?><a/>"), "windows-1252", "declared"),
    list(charToRaw("<?xml version='1.0' encoding='x-no-such'?><a/>"), "UTF-8", "valid-utf8"),
    list(as.raw(c(0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A)), NA_character_, NA_character_)
  )
  for (case in cases) {
    res <- sniff_raw(case[[1]])
    expect_identical(c(res$charset, res$charset_from), c(case[[2]], case[[3]]),
                     info = rawToChar(case[[1]][case[[1]] != 0 & case[[1]] < 0x80]))
  }
})

test_that("a declared label that names no encoding is kept as written, and the bytes decide", {
  latin1 <- c(charToRaw("<?xml version='1.0' encoding='MacCyrillic'?><a>caf"), as.raw(0xE9),
              charToRaw("</a>"))
  bytes_label <- c(charToRaw("<?xml version='1.0' encoding='x"), as.raw(0xE9),
                   charToRaw("'?><a/>"))
  res <- sniff_raw(list(
    charToRaw("<html><meta charset=\"ttf-8\"><meta charset=\"KOI8-R\"><p>x</p>"),
    charToRaw("<html><meta charset=\"TTF-8\"><p>caf\u00e9</p>"),
    latin1, bytes_label, charToRaw("<p>no label</p>")
  ))
  expect_identical(res$charset, c("KOI8-R", "UTF-8", "windows-1252", "windows-1252", "UTF-8"))
  expect_identical(res$charset_from,
                   c("declared", "valid-utf8", "guessed", "guessed", "valid-utf8"))
  expect_identical(res$declared_charset[1:3], c("KOI8-R", "TTF-8", "MacCyrillic"))
  expect_identical(charToRaw(res$declared_charset[4]), as.raw(c(0x78, 0xE9)))
  expect_true(is.na(res$declared_charset[5]))
})

test_that("cut JSON is JSON only when max_bytes cut it", {
  json <- charToRaw("{\"type\": \"FeatureCollection\", \"features\": [1, 2, 3]}")
  expect_identical(sniff_raw(json)$type, "application/geo+json")
  for (n in seq(45L, length(json) - 1L)) {
    expect_identical(sniff_raw(json, max_bytes = n)$type, "application/geo+json", info = n)
    expect_identical(sniff_raw(json[seq_len(n)])$type, "text/plain", info = n)
  }
})

test_that("the extra rules name legacy encodings that the published rules call windows-1252", {
  legacy <- system.file("extdata", c("menu-ja.txt", "menu-ru.txt"), package = "tarvok")
  res <- sniff_files(legacy)
  expect_identical(res$charset, c("Shift_JIS", "KOI8-R"))
  expect_identical(res$charset_from, c("guessed", "guessed"))
  expect_true(all(res$is_text))
  expect_identical(sniff_files(legacy, extra = FALSE)$charset, rep("windows-1252", 2L))
  # A word or two beyond ASCII is too little to name anything but the published guess.
  koi8 <- c(charToRaw("Status: "), as.raw(c(0xE4, 0xC1)), charToRaw("\n"))
  expect_identical(sniff_raw(koi8)$charset, "windows-1252")
})

test_that("UTF-16 without a byte order mark and UTF-32 are text with their charset", {
  path <- tempfile(fileext = ".csv")
  on.exit(unlink(path))
  write.csv(data.frame(id = 1:3, name = c("a", "b", "c")), path, row.names = FALSE,
            fileEncoding = "UTF-16LE")
  res <- sniff_files(path)
  expect_identical(c(res$charset, res$charset_from), c("UTF-16LE", "guessed"))
  expect_true(res$is_text)
  expect_false(is.na(res$newline))
  off <- sniff_files(path, extra = FALSE)
  expect_identical(off$type, "application/octet-stream")
  expect_true(is.na(off$charset))

  utf32 <- function(s, bom) {
    units <- as.raw(rbind(charToRaw(s), as.raw(0), as.raw(0), as.raw(0)))
    if (bom) c(as.raw(c(0xFF, 0xFE, 0, 0)), units) else units
  }
  for (bom in c(TRUE, FALSE)) {
    res <- sniff_raw(utf32("a,b\n1,2\n", bom))
    expect_identical(res$charset, "UTF-32LE", info = bom)
    expect_identical(res$charset_from, if (bom) "bom" else "guessed", info = bom)
    expect_identical(res$newline, "lf", info = bom)
  }
})
