# One table of cases through every entry point: bytes, a file, files on two threads, a
# connection, a stream and has_type(). Each must give the answer the bytes in memory give.

answer_columns <- c("type", "confidence", "charset", "charset_from", "newline", "interpreter",
                    "is_text", "encrypted")

entry_cases <- function() {
  python <- charToRaw(paste0("import os\nimport sys\n\n\ndef main(argv):\n",
                             "    for name in sorted(os.listdir(argv[1])):\n",
                             "        print(name)\n    return 0\n\n\n",
                             "if __name__ == \"__main__\":\n    sys.exit(main(sys.argv))\n"))
  cases <- list(
    # The published rules call it text/plain; the extra rules text/x-python, under which a type
    # is registered whose pattern is its first two lines.
    list(what = "a type registered under an answer of the extra rules",
         bytes = c(charToRaw("import sys\n"), python), args = list(),
         expect = "text/x-tv-snake"),
    list(what = "the extra rules on", bytes = python, args = list(), expect = "text/x-python"),
    list(what = "the extra rules off", bytes = python, args = list(extra = FALSE),
         expect = "text/plain"),
    list(what = "CRLF at byte 0", bytes = charToRaw("\r\nfirst line\r\nsecond line\r\n"),
         args = list(), expect = "text/plain"),
    list(what = "no-sniff keeps the supplied type", bytes = charToRaw("<html><p>hi</p></html>"),
         args = list(type = "text/plain", no_sniff = TRUE), expect = "text/plain")
  )
  cases
}

# Every entry point must give the answer of the bytes in memory, whole (decided_at NA).
check_entry_points <- function(case) {
  dir <- tempfile()
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  b <- case$bytes
  path <- file.path(dir, "case.bin")
  writeBin(b, path)
  head <- if (is.null(case$head)) 65536 else case$head
  whole <- do.call(sniff_raw, c(list(b), case$args))
  expect_identical(whole$type, case$expect, label = case$what)
  push <- function(total) {
    s <- do.call(sniffer, c(list(total = total), case$args))
    for (from in seq(1L, length(b), by = 100L)) {
      res <- sniffer_push(s, b[from:min(length(b), from + 99L)])
      if (!is.null(res)) return(res)
    }
    sniffer_push(s, final = TRUE)
  }
  con <- file(path)
  rows <- list(
    file = do.call(sniff_files, c(list(path, max_bytes = head), case$args)),
    threads = do.call(sniff_files, c(list(c(path, path, path), max_bytes = head,
                                          threads = 2L), case$args))[3, ],
    connection = do.call(sniff_connection, c(list(con), case$args)),
    stream = push(NA),
    stream_total = push(length(b)))
  close(con)
  for (entry in names(rows)) {
    row <- rows[[entry]]
    rownames(row) <- NULL
    expect_identical(row[answer_columns], whole[answer_columns],
                     label = sprintf("%s through %s", case$what, entry))
    expect_true(is.na(row$decided_at), label = sprintf("%s through %s", case$what, entry))
  }
  if (is.null(case$args$type)) {
    extra <- !isFALSE(case$args$extra)
    checks <- c(bytes = has_type(b, whole$type, exact = TRUE, extra = extra),
                file = has_type(path, whole$type, exact = TRUE, extra = extra,
                                max_bytes = head),
                threads = has_type(c(path, path), whole$type, exact = TRUE, extra = extra,
                                   max_bytes = head, threads = 2L)[2])
    expect_identical(checks, c(bytes = TRUE, file = TRUE, threads = TRUE), label = case$what)
  }
}

test_that("every entry point gives the answer of the bytes in memory", {
  register_type("text/x-tv-snake", "text/x-python", pattern = charToRaw("import sys\nimport os"))
  on.exit(unregister_type("text/x-tv-snake"))
  for (case in entry_cases()) check_entry_points(case)
})

test_that("an encrypted OLE2 file read by a small head agrees everywhere", {
  skip_without_corpus()
  # Its directory and the encrypted flag come from the deep reads when read by path.
  check_entry_points(list(what = "encrypted OLE2", bytes = corpus_bytes("A-docx-enc-1.docx"),
                          args = list(), expect = "application/x-ole-storage", head = 1024))
})
