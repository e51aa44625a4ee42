# Sniffing files by path.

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
  expect_identical(names(res), common_columns)
  expect_identical(nrow(res), 0L)
  expect_type(res$encrypted, "logical")
  expect_type(res$complete, "logical")

  dir <- withr_tempdir()
  writeLines("plain words", file.path(dir, "a.txt"))
  res <- sniff_files(file.path(dir, "a.txt"))
  expect_identical(res$path, file.path(dir, "a.txt"))
  expect_identical(res$type, "text/plain")
  expect_identical(as.character(res$confidence), "probable")
  expect_true(is.na(res$complete))
  expect_true(is.na(res$error))
})

test_that("missing paths, missing files and directories give their rows", {
  dir <- withr_tempdir()
  missing <- file.path(dir, "nothing-here")
  res <- sniff_files(c(NA, missing, dir, paste0(dir, "/"), paste0(dir, "//")))
  expect_identical(res$type, c(NA, NA, rep("inode/directory", 3)))
  expect_identical(as.character(res$confidence), c("none", "none", rep("definite", 3)))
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
  expect_identical(as.character(res$confidence), c("none", "none"))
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
  expect_error(sniff_type(1), "`x` must be")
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
  bytes <- lapply(truth$file, corpus_bytes)
  for (extra in c(FALSE, TRUE)) {
    # With no limit a file is read only as far as its answer needs, which is the whole's.
    files <- sniff_files(paths, max_bytes = Inf, extra = extra)
    raw <- sniff_raw(bytes, extra = extra)
    for (col in c("type", "confidence", "charset", "newline", "interpreter", "encrypted",
                  "decided_at")) {
      expect_identical(files[[col]], raw[[col]], label = sprintf("%s, extra %s", col, extra))
    }
  }
})

test_that("a head of 4096 bytes gives the type of the whole file, for every corpus file", {
  skip_without_corpus()
  truth <- corpus_truth()
  paths <- file.path(corpus_dir(), truth$file)
  head <- sniff_files(paths, max_bytes = 4096, extra = FALSE)
  whole <- vapply(truth$file, function(f) sniff_raw(corpus_bytes(f), extra = FALSE)$type, "")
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

test_that("an interrupt closes every file, then stops the call with the rows done", {
  dir <- withr_tempdir()
  writeLines("plain words", file.path(dir, "a.txt"))
  paths <- rep(c(file.path(dir, "a.txt"), NA), length.out = 5000)
  open_files <- function() length(list.files("/proc/self/fd"))
  before <- if (dir.exists("/proc/self/fd")) open_files()
  calls <- list(function(threads) sniff_files(paths, threads = threads),
                function(threads) has_type(paths, "text/plain", threads = threads))
  for (case in seq_len(2 * length(calls))) {
    call <- calls[[(case - 1) %% length(calls) + 1]]
    threads <- if (case > length(calls)) 2L else 1L
    # The third poll reports an interrupt: between paths on one thread, between blocks of rows
    # (or while waiting for one) with workers.
    .Call(tarvok:::tarvok_test_interrupt, 3)
    cond <- tryCatch(call(threads), interrupt = function(cond) cond)
    .Call(tarvok:::tarvok_test_interrupt, 0)
    expect_s3_class(cond, c("tarvok_interrupted", "interrupt", "condition"), exact = TRUE)
    rows <- if (is.data.frame(cond$result)) cond$result$type else cond$result
    expect_length(rows, length(paths))
    # Polled by work: a few hundred paths at most before the interrupt lands.
    expect_gt(cond$done, 0)
    expect_lt(cond$done, 500)
    expect_true(all(!is.na(rows[seq_len(cond$done)][c(TRUE, FALSE)])))
    expect_true(all(is.na(rows[-seq_len(cond$done)])))
    if (!is.null(before)) expect_identical(open_files(), before)
  }
  expect_true(is.na(sniff_files(paths[1:2])$type[2]))
})

test_that("threads give the same rows in the same order as one thread", {
  skip_without_corpus()
  truth <- corpus_truth()
  dir <- withr_tempdir()
  writeLines("plain words", file.path(dir, "a.txt"))
  bytes_path <- file.path(dir, "a.txt")
  Encoding(bytes_path) <- "bytes"
  paths <- c(file.path(corpus_dir(), truth$file), NA, bytes_path, file.path(dir, "missing"),
             file.path(dir, "a.txt"))
  if (.Platform$OS.type == "unix") {
    # "~" paths to two different files: each must keep its own expansion.
    up <- paste(rep("..", lengths(strsplit(path.expand("~"), "/"))), collapse = "/")
    paths <- c(paths, paste0("~/", up, normalizePath(file.path(dir, "a.txt"))),
               paste0("~/", up, file.path(corpus_dir(), truth$file[1])))
  }
  # More paths than one block of rows, so that several workers take part.
  paths <- rep(paths, length.out = max(length(paths), 300L))
  one <- sniff_files(paths, complete = TRUE, threads = 1)
  expect_identical(sniff_files(paths, complete = TRUE, threads = 2), one)
  expect_identical(sniff(paths, max_bytes = 4096, threads = 2),
                   sniff_files(paths, max_bytes = 4096))
  for (types in list("text/plain", c("application/zip", "application/pdf"), "image/*")) {
    expect_identical(has_type(paths, types, threads = 2), has_type(paths, types, threads = 1),
                     label = paste(types, collapse = " "))
  }
  withr_opts <- options(tarvok.threads = 2L)
  on.exit(options(withr_opts), add = TRUE)
  expect_identical(sniff_files(paths, complete = TRUE), one)
})

test_that("an error in the progress callback stops the workers before it goes on", {
  dir <- withr_tempdir()
  writeLines("plain words", file.path(dir, "a.txt"))
  paths <- rep(file.path(dir, "a.txt"), 5000)
  fails <- function(done) if (done > 0) stop("stopped by the callback")
  for (threads in 1:2) {
    options <- list(max_bytes = 65536, threads = threads)
    err <- tryCatch(.Call(tarvok:::tarvok_sniff_paths, paths, options, fails), error = identity)
    expect_identical(conditionMessage(err), "stopped by the callback")
    # The next call finds the registry free and no worker left behind.
    expect_identical(unique(sniff_files(paths[1:200], threads = threads)$type), "text/plain")
    expect_identical(register_type("application/x-after-error", "application/octet-stream",
                                   pattern = charToRaw("TVKAE")), "application/x-after-error")
    unregister_type("application/x-after-error")
  }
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
  expect_identical(sniff_files(path, max_bytes = size)$error, "cannot allocate 8796093022208 bytes")
  # No limit reads only as far as the answer needs: the first bytes decide.
  expect_identical(sniff_files(path, max_bytes = Inf)$type, "application/octet-stream")
  res <- sniff_files(path, max_bytes = 100)
  expect_identical(res$type, "application/octet-stream")
  expect_true(is.na(res$error))
})

test_that("an error in the progress callback frees the read buffer; an interrupt keeps the rows", {
  skip_if_not_installed("cli")
  dir <- withr_tempdir()
  paths <- file.path(dir, sprintf("f%03d.txt", 1:300))
  for (p in paths) writeLines("plain words", p)
  big <- file.path(dir, "big.bin")
  writeBin(raw(2^20), big)
  held <- function() .Call(tarvok:::tarvok_test_interrupt, 0)
  before <- held()
  local_binding("cli_progress_update", function(...) stop("progress bar broke"), "cli")
  for (threads in c(1L, 2L)) {
    expect_error(sniff_files(c(big, big), max_bytes = Inf, progress = TRUE, threads = threads),
                 "progress bar broke")
    expect_identical(held(), before)
  }
  interrupt <- structure(class = c("interrupt", "condition"), list(message = "", call = NULL))
  local_binding("cli_progress_update", function(...) stop(interrupt), "cli")
  for (threads in c(1L, 2L)) {
    cond <- tryCatch(sniff_files(paths, max_bytes = Inf, progress = TRUE, threads = threads),
                     interrupt = function(cond) cond)
    expect_s3_class(cond, "tarvok_interrupted")
    expect_gt(cond$done, 0)
    expect_lt(cond$done, length(paths))
    expect_true(all(cond$result$type[seq_len(cond$done)] == "text/plain"))
    expect_identical(held(), before)
  }
})

test_that("rows of paths give the file's size, so an empty file shows as such", {
  dir <- withr_tempdir()
  empty <- file.path(dir, "empty.txt")
  file.create(empty)
  words <- file.path(dir, "words.txt")
  writeLines(rep("plain words", 1000), words)
  paths <- c(empty, words, dir, file.path(dir, "missing"), NA)
  for (threads in c(1L, 2L)) {
    res <- sniff_files(paths, max_bytes = 64, threads = threads)
    expect_identical(res$size, c(0, file.size(words), NA, NA, NA))
    expect_identical(res$type[1], "text/plain")
  }
  expect_identical(sniff_raw(raw(10))$size, NA_real_)
})

test_that("max_bytes = Inf stops reading once more bytes cannot change the answer", {
  skip_on_os("windows")
  rchar <- function() {
    io <- tryCatch(readLines("/proc/self/io"), error = function(e) character())
    line <- grep("^rchar:", io, value = TRUE)
    if (length(line) == 1L) as.numeric(sub("^rchar: *", "", line)) else NA_real_
  }
  skip_if(is.na(rchar()), "the system does not count the bytes a process reads")
  dir <- withr_tempdir()
  path <- file.path(dir, "big.gif")
  writeBin(charToRaw("GIF89a"), path)
  skip_if(suppressWarnings(system2("truncate", c("-s", "1G", path), stdout = FALSE,
                                   stderr = FALSE)) != 0, "no sparse file of 1 GiB here")
  before <- rchar()
  res <- sniff_files(path, max_bytes = Inf)
  read <- rchar() - before
  expect_identical(res$type, "image/gif")
  expect_true(is.na(res$decided_at))
  # The first 64 KiB, and the few bytes of /proc/self/io read to count them.
  expect_lte(read, 65536 + 4096)
})

test_that("a file read by its head says when the rest could change the answer", {
  dir <- withr_tempdir()
  words <- file.path(dir, "words.txt")
  writeLines(rep("plain words", 10000), words)
  expect_identical(sniff_files(words, max_bytes = 4096)$decided_at, 4096)
  expect_identical(sniff_files(words)$decided_at, 65536)
  expect_true(is.na(sniff_files(words, max_bytes = Inf)$decided_at))
  gif <- file.path(dir, "pic.gif")
  writeBin(c(charToRaw("GIF89a"), raw(10000)), gif)
  expect_true(is.na(sniff_files(gif, max_bytes = 4096)$decided_at))
})
