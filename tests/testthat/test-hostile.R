# Hostile input through the R entry points: random and degenerate bytes, odd supplied types,
# paths that are not valid text, and long path lists that must leave no file descriptor or
# memory behind.

confidences <- c("none", "extension", "probable", "definite")
newlines <- c("lf", "crlf", "cr", "mixed")
contexts <- c("extended", "standard", "image", "audio_video", "font")

# Every value of a result row is one the package can produce.
expect_well_formed <- function(res, known_types) {
  expect_identical(nrow(res), 1L)
  expect_true(is.na(res$type) || res$type %in% known_types, info = res$type)
  expect_true(res$confidence %in% confidences)
  expect_true(is.na(res$newline) || res$newline %in% newlines)
  expect_true(is.na(res$charset) || (nzchar(res$charset) && validUTF8(res$charset)))
  expect_true(is.na(res$interpreter) || (nchar(res$interpreter, "bytes") %in% 1:31))
  expect_true(is.na(res$encrypted) || is.logical(res$encrypted))
}

# Buffers that start like the formats the probes open, then turn to noise.
hostile_buffers <- function(n) {
  set.seed(20240611)
  starts <- list(
    raw(0), as.raw(c(0x50, 0x4b, 0x03, 0x04)), as.raw(c(0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1)),
    as.raw(c(0x1f, 0x8b, 0x08)), as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)),
    as.raw(c(0x1a, 0x45, 0xdf, 0xa3)), c(charToRaw("OggS"), as.raw(0)), as.raw(c(0, 0, 0, 0x20)),
    charToRaw("\xef\xbb\xbf<?xml "), as.raw(c(0xff, 0xfe)), charToRaw("#!"), charToRaw("{\"a\":["),
    charToRaw("<svg "), charToRaw("%PDF-")
  )
  lapply(seq_len(n), function(i) {
    start <- starts[[(i - 1L) %% length(starts) + 1L]]
    c(start, as.raw(sample.int(256L, sample(c(0L, 1L, 7L, 100L, 3000L), 1L), TRUE) - 1L))
  })
}

test_that("random and truncated buffers give well-formed rows in every context", {
  known <- media_types()$type
  types <- list(NULL, "text/html", "image/png", "*/*", "application/x-not-in-the-catalogue",
                "Text/X-Thing; charset=\"a;b\"")
  buffers <- hostile_buffers(140)
  for (i in seq_along(buffers)) {
    x <- buffers[[i]]
    type <- types[[i %% length(types) + 1L]]
    for (ctx in contexts) {
      res <- sniff_raw(x, type = type, context = ctx, no_sniff = i %% 3 == 0,
                       check_apache_bug = i %% 5 == 0)
      expect_well_formed(res, c(known, "text/x-thing", type))
    }
    # Every cut of the same bytes is answered too; the cut never reads past itself.
    for (cut in unique(c(1, 2, 3, 4, 8, 16, length(x)))) {
      if (cut >= 1 && cut <= length(x)) expect_well_formed(sniff_raw(x, max_bytes = cut), known)
    }
  }
})

test_that("degenerate buffers and limits are answered", {
  known <- media_types()$type
  cases <- list(raw(0), as.raw(0), as.raw(0xff), raw(1445), raw(1446), rep(as.raw(0x20), 5000),
                rep(as.raw(0x0d), 3000), rep(charToRaw("["), 5000), rep(charToRaw("<"), 5000))
  for (x in cases) {
    for (max_bytes in c(1, 2^31, 2^53, Inf)) expect_well_formed(sniff_raw(x, max_bytes = max_bytes), known)
  }
})

test_that("a large buffer is answered as its head is", {
  # The work's linear growth is counted in the C++ tests; here the answer for 32 MiB must be the
  # one for its first kilobytes.
  big <- raw(32 * 1024^2)
  res <- sniff_raw(big)
  expect_identical(res$type, "application/octet-stream")
  expect_identical(res, sniff_raw(big[seq_len(4096)]))
})

test_that("paths that are not valid text are answered, not raised", {
  skip_on_os("windows")
  dir <- tempfile("hostile")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  writeBin(charToRaw("plain words\n"), file.path(dir, "a.txt"))

  invalid <- paste0(dir, "/a\xff\xfe.txt")  # not UTF-8, not marked
  latin1 <- paste0(dir, "/caf\xe9.txt")
  Encoding(latin1) <- "latin1"
  long <- paste0(dir, "/", strrep("n", 5000))
  res <- sniff_files(c(invalid, latin1, long, paste0(dir, "/\u00e9\u00e8")))
  expect_identical(nrow(res), 4L)
  expect_true(all(is.na(res$type)))
  expect_true(all(!is.na(res$error) & nzchar(res$error)))

  # Once the files exist they are found: bytes that are not UTF-8 pass through to the system
  # unchanged, and a Latin-1 name is translated.
  expect_true(file.copy(file.path(dir, "a.txt"), invalid))
  expect_true(file.copy(file.path(dir, "a.txt"), latin1))
  expect_identical(sniff_files(c(invalid, latin1))$type, c("text/plain", "text/plain"))
  expect_identical(has_type(c(invalid, latin1), "text/plain"), c(TRUE, TRUE))
})

test_that("a file that cannot be read for want of permission gives the system's text", {
  skip_on_os("windows")
  skip_if(identical(Sys.info()[["effective_user"]], "root"), "root reads every file")
  path <- tempfile("locked")
  writeLines("secret", path)
  on.exit(unlink(path), add = TRUE)
  Sys.chmod(path, "000")
  res <- sniff_files(path)
  expect_true(is.na(res$type))
  expect_match(res$error, "ermission")
})

# Open file descriptors of this process, where the system lists them.
open_fds <- function() length(list.files("/proc/self/fd"))
# Resident memory in KiB, where the system reports it.
resident_kib <- function() {
  status <- readLines("/proc/self/status")
  as.numeric(sub("[^0-9]*([0-9]+).*", "\\1", grep("^VmRSS:", status, value = TRUE)))
}

test_that("100,000 paths in one call leave no descriptor or memory behind", {
  skip_if_not(dir.exists("/proc/self/fd"), "no /proc here")
  dir <- tempfile("many")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  writeBin(charToRaw("plain words\n"), file.path(dir, "a.txt"))
  writeBin(as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)), file.path(dir, "b.png"))
  writeBin(as.raw(c(0x1f, 0x8b, 0x08, 0, 0, 0, 0, 0, 0, 3)), file.path(dir, "c.gz"))  # cut short
  writeBin(raw(0), file.path(dir, "empty"))
  kinds <- c(file.path(dir, c("a.txt", "b.png", "c.gz", "empty", "missing")), dir, NA)
  # Under valgrind (tools/valgrind.sh) memcheck itself tells every leaked byte; fewer paths do.
  count <- if (nzchar(Sys.getenv("TARVOK_UNDER_VALGRIND"))) 2000 else 100000
  paths <- rep(kinds, length.out = count)

  run <- function() sniff_files(paths, max_bytes = 4096, complete = TRUE, progress = FALSE)
  fds <- open_fds()
  res <- run()  # the first call also grows the head buffer and R's own pools
  expect_identical(nrow(res), as.integer(count))
  expect_identical(res$type[1:7], c("text/plain", "image/png", "application/gzip", "text/plain",
                                    NA, "inode/directory", NA))
  expect_identical(res$complete[3], FALSE)
  expect_identical(open_fds(), fds)

  rm(res)
  invisible(gc())
  before <- resident_kib()
  res <- run()
  rm(res)
  invisible(gc())
  # A leak of even 100 bytes a path would show here as 10 MB.
  if (count == 100000) expect_lt(resident_kib() - before, 8 * 1024)
  expect_identical(open_fds(), fds)
})
