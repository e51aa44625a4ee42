# Sniffing files by path.

file_columns <- c("path", "type", "confidence", "charset", "newline", "interpreter",
                  "encrypted", "complete", "error")

# A temporary directory removed when the calling test ends.
withr_tempdir <- function(env = parent.frame()) {
  dir <- tempfile("tarvok-files-")
  dir.create(dir)
  do.call(on.exit, list(substitute(unlink(d, recursive = TRUE), list(d = dir)), add = TRUE),
          envir = env)
  dir
}

# The platform's text for a missing file, as R's own file() reports it.
missing_file_text <- function(path) {
  w <- tryCatch(file(path, "rb"), warning = conditionMessage, error = function(e) "")
  sub(".*: ", "", w)
}

test_that("the result is a data frame with one row per path", {
  res <- sniff_files(character())
  expect_s3_class(res, "data.frame")
  expect_identical(names(res), file_columns)
  expect_identical(nrow(res), 0L)
  expect_type(res$encrypted, "logical")
  expect_type(res$complete, "logical")

  dir <- withr_tempdir()
  writeLines("plain words", file.path(dir, "a.txt"))
  res <- sniff_files(file.path(dir, "a.txt"))
  expect_identical(res$path, file.path(dir, "a.txt"))
  expect_identical(res$type, "text/plain")
  expect_identical(res$confidence, "probable")
  expect_true(is.na(res$complete))
  expect_true(is.na(res$error))
})

test_that("missing paths, missing files and directories give their rows", {
  dir <- withr_tempdir()
  missing <- file.path(dir, "nothing-here")
  res <- sniff_files(c(NA, missing, dir, paste0(dir, "/"), paste0(dir, "//")))
  expect_identical(res$type, c(NA, NA, rep("inode/directory", 3)))
  expect_identical(res$confidence, c("none", "none", rep("definite", 3)))
  expect_identical(res$error, c("missing path", missing_file_text(missing), NA, NA, NA))
  expect_identical(res$path[1], NA_character_)
  expect_true(all(is.na(res[, c("charset", "newline", "interpreter", "encrypted", "complete")])))
})

test_that("a FIFO is named without being opened", {
  skip_on_os("windows")
  dir <- withr_tempdir()
  fifo <- file.path(dir, "pipe")
  skip_if(system2("mkfifo", fifo) != 0, "mkfifo not available")
  # Opening a FIFO that has no writer blocks; an answer at all shows it was not opened.
  expect_identical(sniff_files(fifo, complete = TRUE)$type, "inode/fifo")
  expect_identical(sniff_files("/dev/null")$type, "inode/chardevice")
})

test_that("a path marked as bytes is refused with its own text", {
  path <- "caf\xe9.txt"
  Encoding(path) <- "bytes"
  res <- sniff_files(path)
  expect_identical(res$error, "a path in \"bytes\" encoding cannot be translated")
  expect_true(is.na(res$type))
})

test_that("a supplied type that stands is reported as that type", {
  dir <- withr_tempdir()
  writeLines("plain words", file.path(dir, "a.txt"))
  res <- sniff_files(c(file.path(dir, "a.txt"), file.path(dir, "gone")), type = "text/html")
  expect_identical(res$type, c("text/html", NA))
  expect_identical(res$confidence, c("none", "none"))
})

test_that("long path lists keep their order across chunks", {
  dir <- withr_tempdir()
  writeLines("plain words", file.path(dir, "a.txt"))
  writeBin(as.raw(c(0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A)), file.path(dir, "b.png"))
  paths <- rep(c(file.path(dir, "a.txt"), file.path(dir, "b.png"), NA), length.out = 2 * 256 + 5)
  expect_identical(sniff_files(paths, progress = TRUE)$type,
                   rep(c("text/plain", "image/png", NA), length.out = length(paths)))
})

test_that("arguments are checked with errors that name them", {
  expect_error(sniff_files(1), "`path` must be a character vector")
  expect_error(sniff_files("a", max_bytes = 0), "`max_bytes`")
  expect_error(sniff_files("a", max_bytes = 10.5), "`max_bytes` must be a whole number")
  expect_error(sniff_files("a", complete = NA), "`complete`")
  expect_error(sniff_files("a", context = "x"), "`context`")
  expect_error(sniff_files("a", progress = "yes"), "`progress`")
  expect_error(sniff_type(list()), "`x` must be")
})

test_that("sniff() and sniff_type() take paths", {
  dir <- withr_tempdir()
  writeLines("plain words", file.path(dir, "a.txt"))
  expect_identical(sniff(file.path(dir, "a.txt"))$type, "text/plain")
  expect_identical(sniff_type(c(file.path(dir, "a.txt"), dir)), c("text/plain", "inode/directory"))
  expect_identical(sniff_type(charToRaw("%PDF-1.4\n")), "application/pdf")
})

test_that("a whole-file read answers as the raw bytes do, for every corpus file", {
  skip_without_corpus()
  truth <- corpus_truth()
  paths <- file.path(corpus_dir(), truth$file)
  files <- sniff_files(paths, max_bytes = Inf)
  raw <- do.call(rbind, lapply(truth$file, function(f) sniff_raw(corpus_bytes(f))))
  for (col in c("type", "confidence", "charset", "newline", "interpreter", "encrypted")) {
    expect_identical(files[[col]], raw[[col]], label = col)
  }
})

test_that("a head of 4096 bytes gives the type of the whole file, for every corpus file", {
  skip_without_corpus()
  truth <- corpus_truth()
  paths <- file.path(corpus_dir(), truth$file)
  head <- sniff_files(paths, max_bytes = 4096)
  whole <- vapply(truth$file, function(f) sniff_raw(corpus_bytes(f))$type, "")
  # Office packages that store "[Content_Types].xml" last are among them: that entry is read
  # where it lies.
  differ <- head$type != whole
  expect_identical(truth$file[differ], character(), info = paste(
    sprintf("%s: head %s, whole %s", truth$file, head$type, whole)[differ], collapse = "\n"))
})

test_that("completeness and PDF encryption of the corpus files", {
  skip_without_corpus()
  cases <- data.frame(
    file = c("B-pdf-1.pdf", "B-pdf-truncated-1.pdf", "B-pdf-encrypted-1.pdf",
             "B-zip-deflate-1.zip", "B-zip-truncated-1.zip", "B-zip-farcd-1.zip",
             "A-docx-1.docx", "B-gzip-fname-1.gz", "B-gzip-nofname-1.gz",
             "B-gzip-truncated-1.gz", "B-targz-1.tar.gz", "B-rds-gzip-1.rds",
             "B-rdata-gzip-1.RData", "B-utf8-1.txt", "A-png-1.png"),
    complete = c(TRUE, FALSE, TRUE, TRUE, FALSE, TRUE, TRUE, TRUE, TRUE, FALSE, TRUE, TRUE, TRUE,
                 NA, NA),
    stringsAsFactors = FALSE)
  truth <- corpus_truth()
  for (limit in c(100, 4096, Inf)) {
    res <- sniff_files(file.path(corpus_dir(), cases$file), max_bytes = limit, complete = TRUE)
    expect_identical(res$complete, cases$complete, label = paste("complete, limit", limit))
    pdf <- grepl("pdf$", cases$file)
    expect_identical(res$encrypted[pdf],
                     as.logical(truth$encrypted[match(cases$file[pdf], truth$file)]),
                     label = paste("PDF encryption, limit", limit))
  }
  # Without the check, nothing is said about completeness, nor about PDF encryption.
  res <- sniff_files(file.path(corpus_dir(), cases$file))
  expect_true(all(is.na(res$complete)))
  expect_true(all(is.na(res$encrypted[grepl("pdf$", cases$file)])))
})

test_that("a ZIP archive whose central directory lies far from the head is read through it", {
  skip_without_corpus()
  path <- file.path(corpus_dir(), "B-zip-farcd-1.zip")
  res <- sniff_files(path, max_bytes = 4096)
  expect_identical(res$type, "application/zip")
  expect_identical(res$encrypted, FALSE)
})

test_that("an interrupted chunk stops the run and leaves the rest missing", {
  calls <- 0L
  run <- function(idx) {
    calls <<- calls + 1L
    out <- list(rep("text/plain", length(idx)), rep("probable", length(idx)),
                rep(NA_character_, length(idx)), rep(NA, length(idx)), rep(NA, length(idx)),
                rep(NA_character_, length(idx)), rep(NA_character_, length(idx)),
                rep(NA_character_, length(idx)))
    if (calls == 2L) {
      # The compiled code stopped at the third path of this chunk.
      for (j in seq_along(out)) out[[j]][3:length(idx)] <- NA
      attr(out, "interrupted") <- TRUE
    }
    out
  }
  n <- 3L * 256L
  parts <- tarvok:::run_in_chunks(n, run, FALSE, "")
  expect_identical(calls, 2L)
  expect_warning(res <- tarvok:::path_frame(rep("p", n), parts, NULL),
                 "interrupted: 258 of 768 paths examined")
  expect_true(isTRUE(attr(res, "interrupted")))
  expect_identical(nrow(res), n)
  expect_identical(sum(!is.na(res$type)), 258L)
  expect_true(all(is.na(res$confidence[259:n])))

  flags <- list(c(TRUE, FALSE), structure(c(NA, NA), interrupted = TRUE))
  expect_warning(v <- tarvok:::check_vector(5L, flags), "interrupted")
  expect_identical(as.vector(v), c(TRUE, FALSE, NA, NA, NA))
  expect_true(isTRUE(attr(v, "interrupted")))
})

test_that("OLE2 compound files are resolved through reads beyond a 512-byte head", {
  skip_without_corpus()
  truth <- corpus_truth()
  ole <- truth[type_is(truth$expect, "application/x-ole-storage"), ]
  expect_gt(nrow(ole), 5L)
  # 512 bytes hold the compound file header and nothing of its directory.
  res <- sniff_files(file.path(corpus_dir(), ole$file), max_bytes = 512)
  expect_identical(res$type, ole$expect)
  expect_identical(res$encrypted, as.logical(ole$encrypted))
})

test_that("a file too large to hold in memory fails with its size", {
  skip_on_os(c("windows", "mac"))
  # Only where the kernel refuses allocations beyond its memory; with overcommit always on the
  # whole read would be attempted.
  overcommit <- tryCatch(readLines("/proc/sys/vm/overcommit_memory"), error = function(e) "")
  skip_if_not(overcommit %in% c("0", "2"), "memory overcommit may grant the allocation")
  dir <- withr_tempdir()
  path <- file.path(dir, "huge")
  size <- 8 * 2^40
  skip_if(suppressWarnings(system2("truncate", c("-s", format(size, scientific = FALSE), path),
                                   stdout = FALSE, stderr = FALSE)) != 0,
          "no sparse file of 8 TiB here")
  expect_identical(sniff_files(path, max_bytes = Inf)$error, "cannot allocate 8796093022208 bytes")
  res <- sniff_files(path, max_bytes = 100)
  expect_identical(res$type, "application/octet-stream")
  expect_true(is.na(res$error))
})
