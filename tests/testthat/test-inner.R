# What compressed data holds: the inner columns through bytes, files and connections.

csv_lines <- c("id,city,temp", sprintf("%d,Zürich %d,%0.1f", 1:400, 1:400 %% 7, (1:400) / 3))

# Writes `lines` through each of R's compressing connections; the paths, named by compressor.
compressed_files <- function(lines, dir) {
  makers <- list(gzip = gzfile, bzip2 = bzfile, xz = xzfile)
  vapply(names(makers), function(kind) {
    path <- file.path(dir, paste0("data.csv.", kind))
    con <- makers[[kind]](path, "wb")
    writeLines(lines, con)
    close(con)
    path
  }, character(1))
}

test_that("files, bytes and connections name the content of gzip, bzip2 and xz data", {
  dir <- withr::local_tempdir()
  plain <- file.path(dir, "data.csv")
  writeBin(charToRaw(enc2utf8(paste0(paste(csv_lines, collapse = "\n"), "\n"))), plain)
  paths <- compressed_files(enc2utf8(csv_lines), dir)
  expected <- sniff_files(plain)
  expect_identical(expected$type, "text/csv")

  by_file <- sniff_files(paths)
  expect_identical(by_file$type, c("application/gzip", "application/x-bzip2", "application/x-xz"))
  expect_identical(by_file$inner_type, rep(expected$type, 3))
  expect_identical(by_file$inner_charset, rep(expected$charset, 3))
  expect_true(all(is.na(by_file$inner_member_type)))

  by_bytes <- sniff_raw(lapply(paths, function(p) readBin(p, "raw", file.size(p))))
  expect_identical(by_bytes$inner_type, by_file$inner_type)
  expect_identical(by_bytes$inner_charset, by_file$inner_charset)

  for (p in paths) {
    con <- file(p, "rb")
    res <- sniff_connection(con)
    close(con)
    expect_identical(res$inner_type, expected$type, label = basename(p))
  }
  # A sniffer fed in small pieces waits for what the data holds.
  s <- sniffer()
  b <- readBin(paths[["gzip"]], "raw", file.size(paths[["gzip"]]))
  got <- NULL
  for (start in seq(1, length(b), by = 64)) {
    got <- sniffer_push(s, b[start:min(length(b), start + 63)])
    if (!is.null(got)) break
  }
  if (is.null(got)) got <- sniffer_push(s, final = TRUE)
  expect_identical(got$inner_type, "text/csv")
})

test_that("what is not compressed, or is sniffed in another context, has no inner type", {
  gz <- readBin(system.file("extdata", "notes.txt.gz", package = "tarvok"), "raw", 10000)
  res <- sniff_raw(list(charToRaw("a,b\n1,2\n"), gz))
  expect_identical(is.na(res$inner_type), c(TRUE, FALSE))
  expect_true(is.na(sniff_raw(gz, context = "standard")$inner_type))
  expect_true(is.na(sniff_raw(gz, type = "text/plain", no_sniff = TRUE)$inner_type))
  expect_true(all(is.na(sniff_files(c(NA, tempfile()))$inner_type)))
})

test_that("max_bytes bounds the decoded bytes as well as the bytes read", {
  dir <- withr::local_tempdir()
  path <- compressed_files(csv_lines, dir)[["gzip"]]
  b <- readBin(path, "raw", file.size(path))
  plain <- charToRaw(enc2native(paste(csv_lines, collapse = "\n")))
  # 300 compressed bytes decode to more than 300: the inner sniff sees the first 300 alone, as
  # a sniff of the uncompressed bytes with the same limit does.
  expect_identical(sniff_raw(b, max_bytes = 300)[, c("inner_type", "inner_charset")],
                   setNames(sniff_raw(plain, max_bytes = 300)[, c("type", "charset")],
                            c("inner_type", "inner_charset")))
})

test_that("a tar archive inside names its first file", {
  dir <- withr::local_tempdir()
  src <- file.path(dir, "src")
  dir.create(file.path(src, "pkg"), recursive = TRUE)
  writeLines(csv_lines, file.path(src, "pkg", "a.csv"))
  tarball <- file.path(dir, "pkg.tar.gz")
  old <- setwd(src)
  on.exit(setwd(old))
  utils::tar(tarball, "pkg", compression = "gzip", tar = "internal")
  setwd(old)
  res <- sniff_files(tarball)
  expect_identical(res$inner_type, "application/x-tar")
  expect_identical(res$inner_member_type, "text/csv")
})

test_that("every compressed file of the shared corpus is named inside", {
  skip_without_corpus()
  files <- file.path(corpus_dir(), corpus_truth()$file)
  # Compressed by its first bytes: gzip, xz, bzip2, a zstd frame or skippable frame, lz4 (frame
  # and legacy).
  magic <- vapply(files, function(f) paste(readBin(f, "raw", 4), collapse = ""), "")
  compressed <- grepl("^1f8b|^fd377a58|^425a68|^28b52ffd|^5[0-9a-f]2a4d18|^04224d18|^02214c18",
                      magic)
  res <- sniff_files(files[compressed])
  expect_gte(nrow(res), 15)
  expect_identical(res$path[is.na(res$inner_type)], character(0))
  inner <- setNames(res$inner_type, basename(res$path))
  expect_identical(unname(inner[c("B-rds-gzip-1.rds", "B-rds-xz-1.rds", "B-xz-1.xz",
                                  "B-zstd-pzstd-1.zst", "B-targz-1.tar.gz")]),
                   c("application/x-rds", "application/x-rds", "application/json",
                     "application/x-tar", "application/x-tar"))
})
