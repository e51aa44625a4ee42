test_that("file_suffixes gives the last and double suffix of each base name", {
  names <- c("archive.tar.gz", "/home/user/Photo.JPG", "C:\\dir.d\\file", ".bashrc",
             ".config.json", "..a.b.c", "name.", "a.b.", "dir/", "...", "x.tar.GZ", "", NA,
             paste0("a.", strrep("x", 63)), paste0("a.", strrep("x", 64)), "x.\u00c9Z")
  res <- file_suffixes(names)
  expect_identical(res, data.frame(
    suffix = c("gz", "jpg", NA, NA, "json", "c", "", "", NA, NA, "gz", NA, NA, strrep("x", 63),
               NA, "\u00c9z"),
    double_suffix = c("tar.gz", NA, NA, NA, NA, "b.c", NA, "b.", NA, NA, "tar.gz", NA, NA, NA,
                      NA, NA),
    stringsAsFactors = FALSE))
  expect_identical(Encoding(res$suffix[16]), "UTF-8")
  expect_identical(nrow(file_suffixes(character())), 0L)
})

test_that("names are read as UTF-8, and names marked \"bytes\" stay bytes", {
  latin1 <- "photo.\xc9TE"
  Encoding(latin1) <- "latin1"
  res <- file_suffixes(latin1)
  expect_identical(res$suffix, "\u00c9te")
  expect_identical(Encoding(res$suffix), "UTF-8")
  bytes <- "dir\\photo.tar.\xc9TE"
  Encoding(bytes) <- "bytes"
  res <- file_suffixes(bytes)
  expect_identical(Encoding(res$suffix), "bytes")
  expect_identical(charToRaw(res$suffix), as.raw(c(0xc9, 0x74, 0x65)))
  expect_identical(charToRaw(res$double_suffix), charToRaw("tar.\xc9te"))
})

test_that("file_suffixes checks its argument", {
  expect_error(file_suffixes(1), "`x` must be a character vector of file names or paths")
  expect_error(file_suffixes(NULL), "`x` must be a character vector")
})
