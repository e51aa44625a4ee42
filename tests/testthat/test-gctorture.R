# Every .Call routine under gctorture(TRUE): the collector runs at every allocation, so an R object
# the compiled code builds without protecting it is freed while still in use, and the answer
# changes or R crashes. Each case is computed once normally and once tortured; the two must be
# identical. Slow, so it runs only with TARVOK_GCTORTURE=1 (tools/gctorture.sh sets it).

skip_if_not(identical(Sys.getenv("TARVOK_GCTORTURE"), "1"),
            "gctorture runs only with TARVOK_GCTORTURE=1 (tools/gctorture.sh)")

ns <- asNamespace("tarvok")

tortured <- function(f) {
  gctorture(TRUE)
  on.exit(gctorture(FALSE))
  f()
}

expect_same_tortured <- function(f) {
  expected <- f()
  expect_identical(tortured(f), expected)
}

png_head <- as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d,
                     0x49, 0x48, 0x44, 0x52))
utf16_text <- c(as.raw(c(0xff, 0xfe)), as.raw(rbind(charToRaw("a\r\nb\n"), as.raw(0))))
script <- charToRaw("#!/usr/bin/env python3\nprint('x')\r\n")
zip_head <- as.raw(c(0x50, 0x4b, 0x03, 0x04, rep(0, 26)))

test_that("sniff_raw and signatures keep their objects", {
  expect_same_tortured(function() {
    list(sniff_raw(png_head), sniff_raw(utf16_text), sniff_raw(script),
         sniff_raw(charToRaw("<html><meta charset='koi8-r'>")), sniff_raw(raw(0)),
         sniff_raw(png_head, type = "text/html"), sniff_raw(zip_head, max_bytes = 3),
         sniff_raw(charToRaw("{\"type\":1"), context = "standard"))
  })
  expect_same_tortured(function() signatures())
  expect_same_tortured(function() {
    list(sniff_raw(list(a = png_head, b = NULL, c = utf16_text, d = script)),
         has_type(list(png_head, NULL, script), c("image/png", "text/plain")))
  })
})

test_that("media type strings and suffixes keep their objects", {
  strings <- c("Text/HTML; Charset=\"utf-8\"", NA, "bad", "a/b;x=\"y\\\"z\";q=1;x=2", "")
  expect_same_tortured(function() parse_media_type(strings))
  parsed <- parse_media_type(strings)
  expect_same_tortured(function() format_media_type(parsed))
  expect_same_tortured(function() {
    file_suffixes(c("a.tar.gz", NA, ".bashrc", "C:\\dir.d\\file", "x.JPG", ""))
  })
})

test_that("registering and unregistering keep their objects", {
  expect_same_tortured(function() {
    id <- register_type("application/x-tortured", "application/octet-stream",
                        pattern = as.raw(c(1, 2)), offset = 1, mask = as.raw(c(0xff, 0x0f)))
    res <- sniff_raw(as.raw(c(0, 1, 2, 0)))
    rows <- .Call(ns$tarvok_registry_rows)
    unregister_type("application/x-tortured")
    list(id, res, rows, sniff_raw(as.raw(c(0, 1, 2, 0))))
  })
})

test_that("file routines keep their objects", {
  dir <- tempfile("gctorture")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  writeBin(png_head, file.path(dir, "a.png"))
  writeBin(script, file.path(dir, "run"))
  writeBin(raw(0), file.path(dir, "empty"))
  paths <- c(file.path(dir, c("a.png", "run", "empty", "missing")), dir, NA)
  expect_same_tortured(function() sniff_files(paths, complete = TRUE))
  expect_same_tortured(function() sniff_files(paths, max_bytes = 4, type = "image/png"))
  expect_same_tortured(function() has_type(paths[1:4], c("image/png", "text/plain")))
  expect_same_tortured(function() list(has_type(png_head, "image/png"), has_type(script, "text/plain")))
  counts <- probe_counts()
  expect_identical(tortured(function() probe_counts()), counts)
})

test_that("stream routines keep their objects", {
  expect_same_tortured(function() {
    s <- sniffer(capacity = 2)
    states <- list(sniffer_state(s))
    answers <- list()
    for (i in seq_along(png_head)) {
      answers[[i]] <- sniffer_push(s, png_head[i])
      states[[i + 1]] <- sniffer_state(s)
    }
    list(states, answers, sniffer_push(s, final = TRUE),
         .Call(ns$tarvok_stream_buffer, s$stream), .Call(ns$tarvok_stream_valid, s$stream))
  })
  expect_same_tortured(function() {
    s <- sniffer(total = length(script), hold = "text/plain")
    list(sniffer_push(s, script[1:5]), sniffer_push(s, script[-(1:5)]), sniffer_state(s))
  })
  expect_same_tortured(function() {
    list(sniff_bytewise(png_head), sniff_bytewise(script, total = length(script)))
  })
  expect_same_tortured(function() {
    con <- rawConnection(c(png_head, script))
    on.exit(close(con))
    list(sniff_connection(con, chunk_size = 3), sniffer_push(sniffer(max_bytes = 5), script))
  })
})
