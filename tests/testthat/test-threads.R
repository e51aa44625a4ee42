# Reading files on several threads: the same rows in the same order as on one.

test_that("two threads give the rows of one, in the order of the paths", {
  skip_without_corpus()
  files <- file.path(corpus_dir(), corpus_truth()$file)
  # Missing paths, a missing file and a directory among the files, in several places.
  paths <- c(NA, files, file.path(tempdir(), "no-such-file"), tempdir(), rev(files), NA)
  for (max_bytes in c(4096, Inf)) {
    one <- sniff_files(paths, max_bytes = max_bytes, complete = TRUE, threads = 1)
    two <- sniff_files(paths, max_bytes = max_bytes, complete = TRUE, threads = 2)
    expect_identical(two, one)
    expect_identical(sniff(paths, max_bytes = max_bytes, threads = 2), one)
  }
  types <- c("application/zip", "image/png", "text/plain")
  expect_identical(has_type(paths, types, threads = 2), has_type(paths, types, threads = 1))
})

test_that("threads comes from the option and is checked", {
  dir <- tempfile("tarvok-threads-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  writeLines("words", file.path(dir, "a.txt"))
  old <- options(tarvok.threads = 2)
  on.exit(options(old), add = TRUE)
  expect_identical(sniff_files(file.path(dir, "a.txt"))$type, "text/plain")
  for (bad in list(0, 1.5, NA, "2", c(1, 2), Inf)) {
    expect_error(sniff_files(file.path(dir, "a.txt"), threads = bad),
                 class = "tarvok_error_argument", regexp = "`threads`")
    expect_error(has_type(file.path(dir, "a.txt"), "text/plain", threads = bad),
                 class = "tarvok_error_argument", regexp = "`threads`")
  }
  options(tarvok.threads = 0)
  expect_error(sniff_files(file.path(dir, "a.txt")), class = "tarvok_error_argument")
})

test_that("R CMD check's core limit caps the threads at two", {
  before <- Sys.getenv("_R_CHECK_LIMIT_CORES_", unset = NA)
  on.exit(if (is.na(before)) Sys.unsetenv("_R_CHECK_LIMIT_CORES_") else
    Sys.setenv("_R_CHECK_LIMIT_CORES_" = before), add = TRUE)
  check_threads <- getFromNamespace("check_threads", "tarvok")
  Sys.setenv("_R_CHECK_LIMIT_CORES_" = "TRUE")
  expect_identical(check_threads(8), 2L)
  expect_identical(check_threads(1), 1L)
  Sys.setenv("_R_CHECK_LIMIT_CORES_" = "false")
  expect_identical(check_threads(8), 8L)
})
