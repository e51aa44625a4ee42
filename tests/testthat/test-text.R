test_that("every text row of the corpus sniffs as truth.tsv says", {
  skip_without_corpus()
  truth <- corpus_truth()
  rows <- truth[type_is(truth$expect, "text/plain"), ]
  expect_gt(nrow(rows), 0L)
  na_blank <- function(x) ifelse(is.na(x), "", x)
  for (i in seq_len(nrow(rows))) {
    row <- rows[i, ]
    res <- sniff_raw(corpus_bytes(row$file))
    got <- c(res$type, na_blank(res$charset), na_blank(res$newline), na_blank(res$interpreter))
    expect_identical(got, c(row$expect, row$charset, row$newline, row$interpreter),
                     info = row$file)
    expect_true(res$is_text, info = row$file)
  }
})

test_that("text answers carry charset, newline and interpreter", {
  res <- sniff_raw(charToRaw("#!/usr/bin/env -S python3 -u\r\nprint(1)\r\n"))
  expect_identical(res$type, "text/x-python")
  expect_identical(res$confidence, "probable")
  expect_identical(res$interpreter, "python3")
  expect_identical(res$charset, "UTF-8")
  expect_identical(res$newline, "crlf")

  res <- sniff_raw(c(charToRaw("caf"), as.raw(0xE9), charToRaw("\n")))
  expect_identical(res$charset, "ISO-8859-1")
  expect_identical(sniff_raw(c(charToRaw("x"), as.raw(0x85)))$charset, "windows-1252")

  html <- charToRaw("<html><meta charset=\"Shift_JIS\"><p>x</p>")
  res <- sniff_raw(html)
  expect_identical(res$type, "text/html")
  expect_identical(res$charset, "shift_jis")
  expect_true(is.na(res$newline))
  expect_true(is.na(res$interpreter))

  utf16 <- c(as.raw(c(0xFF, 0xFE)), as.raw(rbind(charToRaw("a\r\nb\r\n"), as.raw(0))))
  res <- sniff_raw(utf16)
  expect_identical(res$charset, "UTF-16LE")
  expect_identical(res$newline, "crlf")
})

test_that("a declared charset name that is not printable ASCII is reported missing", {
  xml <- c(charToRaw("<?xml version='1.0' encoding='x"), as.raw(0xE9),
           charToRaw("'?><a/>"))
  res <- sniff_raw(xml)
  expect_identical(res$type, "application/xml")
  expect_true(is.na(res$charset))
})

test_that("cut JSON is JSON only when max_bytes cut it", {
  json <- charToRaw("{\"type\": \"FeatureCollection\", \"features\": [1, 2, 3]}")
  expect_identical(sniff_raw(json)$type, "application/geo+json")
  for (n in seq(45L, length(json) - 1L)) {
    expect_identical(sniff_raw(json, max_bytes = n)$type, "application/geo+json", info = n)
    expect_identical(sniff_raw(json[seq_len(n)])$type, "text/plain", info = n)
  }
})
