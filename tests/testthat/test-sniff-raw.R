test_that("sniff_raw answers with a one-row data frame", {
  res <- sniff_raw(as.raw(c(0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A)))
  expect_identical(names(res), common_columns)
  expect_identical(nrow(res), 1L)
  expect_identical(res$type, "image/png")
  expect_identical(as.character(res$confidence), "definite")
  expect_false(res$is_text)
  expect_true(is.na(res$encrypted))
})

test_that("a supplied type that stands is reported as that type", {
  png <- as.raw(c(0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A))
  res <- sniff_raw(png, type = "text/html")
  expect_identical(res$type, "text/html")
  expect_true(res$is_text)
  res <- sniff_raw(png, type = "application/x-not-in-catalogue")
  expect_identical(res$type, "application/x-not-in-catalogue")
  expect_false(res$is_text)
})

test_that("arguments are checked with errors that name them", {
  expect_error(sniff_raw("abc"), "`x` must be a raw vector")
  expect_error(sniff_raw(raw(1), context = "video"), "`context` must be one of")
  expect_error(sniff_raw(raw(1), max_bytes = -1), "`max_bytes`")
  expect_error(sniff_raw(raw(1), no_sniff = NA), "`no_sniff`")
  expect_error(sniff(1), "`x` must be")
})

test_that("max_bytes cuts the bytes sniffed", {
  html <- charToRaw("<html><body>hello</body></html>")
  expect_identical(sniff_raw(html, max_bytes = 3)$type, "text/plain")
  expect_identical(sniff_raw(html, max_bytes = 1e9)$type, "text/html")
})

test_that("contexts are taken by name", {
  woff <- charToRaw("wOFF")
  expect_identical(sniff_raw(woff, context = "font")$type, "font/woff")
  expect_identical(sniff_raw(woff, context = "image")$type, "application/octet-stream")
  expect_identical(as.character(sniff_raw(woff, context = "image")$confidence), "none")
  expect_identical(sniff_raw(charToRaw("<html>"), type = "*/*", no_sniff = TRUE,
                             context = "standard")$type, "text/plain")
  expect_identical(as.character(sniff_raw(as.raw(c(0xEF, 0xBB, 0xBF, 0x41)), type = "text/plain",
                                          check_apache_bug = TRUE,
                                          context = "standard")$confidence), "definite")
})

test_that("sniff() dispatches raw vectors to sniff_raw()", {
  expect_identical(sniff(charToRaw("GIF89a")), sniff_raw(charToRaw("GIF89a")))
})

test_that("files whose type comes from a signature are named by it", {
  skip_without_corpus()
  files <- c("A-gif-1.gif" = "image/gif", "A-bmp-1.bmp" = "image/bmp",
             "B-7z-1.7z" = "application/x-7z-compressed", "B-elf-1" = "application/x-executable",
             "B-sqlite-1.sqlite" = "application/vnd.sqlite3", "A-flac-1.flac" = "audio/flac")
  for (f in names(files)) expect_identical(sniff_raw(corpus_bytes(f))$type, files[[f]], label = f)
})

test_that("every corpus file sniffed whole gives the expected answer", {
  skip_without_corpus()
  truth <- corpus_truth()
  for (i in seq_len(nrow(truth))) {
    row <- truth[i, ]
    res <- sniff_raw(corpus_bytes(row$file), extra = FALSE)
    na_to_empty <- function(x) if (is.na(x)) "" else x
    got <- c(res$type, na_to_empty(res$charset), na_to_empty(res$newline),
             na_to_empty(res$interpreter))
    expect_identical(got, c(row$expect, canonical_charset(row$charset), row$newline,
                            row$interpreter),
                     label = row$file)
    if (nzchar(row$encrypted) && row$expect != "application/pdf") {
      expect_identical(res$encrypted, as.logical(row$encrypted), label = row$file)
    }
  }
})

test_that("extra = FALSE gives the published rules alone, extra = TRUE adds the extra rules", {
  script <- charToRaw("#!/usr/bin/env ruby\nputs 1\n")
  published <- sniff_raw(script, extra = FALSE)
  expect_identical(published$type, "text/plain")
  expect_identical(sniffer_push(sniffer(extra = FALSE), script, final = TRUE), published)
  expect_false(has_type(script, "text/x-ruby", extra = FALSE))
  extra <- sniff_raw(script)
  expect_true(type_is(extra$type, "text/plain"))
  expect_identical(sniffer_push(sniffer(), script, final = TRUE), extra)
  expect_identical(has_type(script, extra$type), TRUE)
  expect_identical(sniff_type(list(script), extra = FALSE), "text/plain")
})
