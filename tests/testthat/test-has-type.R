# The declared-type check.

png_bytes <- as.raw(c(0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D))

counted <- function(expr) {
  before <- probe_counts()
  value <- force(expr)
  list(value = value, delta = probe_counts() - before)
}

test_that("probe_counts() names its two counters", {
  counts <- probe_counts()
  expect_identical(names(counts), c("prefilter_lookups", "full_checks"))
  expect_type(counts, "double")
})

test_that("raw bytes pass the pre-filter only when the quick answer could lead to a match", {
  hit <- counted(has_type(png_bytes, "image/png", min_confidence = "definite"))
  expect_true(hit$value)
  expect_equal(unname(hit$delta), c(1, 1))
  miss <- counted(has_type(png_bytes, "application/zip"))
  expect_false(miss$value)
  expect_equal(unname(miss$delta), c(1, 0))
  # Accepting a type accepts its descendants, not its ancestors.
  expect_true(has_type(png_bytes, "application/octet-stream"))
  expect_false(has_type(png_bytes, "image/apng"))
  expect_false(has_type(charToRaw("plain words"), "application/json"))
})

test_that("the confidence floor applies", {
  text <- charToRaw("plain words\n")
  expect_true(has_type(text, "text/plain"))
  expect_false(has_type(text, "text/plain", min_confidence = "definite"))
  expect_true(has_type(png_bytes, "image/png", min_confidence = "none"))
})

test_that("paths give one answer each: a file that cannot be read is FALSE, with its reason", {
  dir <- tempfile("tarvok-check-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  writeBin(png_bytes, file.path(dir, "a.png"))
  paths <- c(file.path(dir, "a.png"), NA, file.path(dir, "gone"), dir)
  reasons <- c(NA, NA, "No such file or directory", NA)
  expect_identical(has_type(paths, "image/png"),
                   structure(c(TRUE, NA, FALSE, FALSE), error = reasons))
  expect_identical(has_type(paths, "inode/directory"),
                   structure(c(FALSE, NA, FALSE, TRUE), error = reasons))
  # The answer works in a condition without a test for NA
  expect_false(if (has_type(paths[3], "image/png")) TRUE else FALSE)
  # The attribute is there only when some file could not be read
  expect_identical(has_type(paths[c(1, 2, 4)], "image/png"), c(TRUE, NA, FALSE))
  expect_identical(has_type(character(), "image/png"), logical())
})

test_that("registered types are accepted through their parents", {
  bytes <- c(charToRaw("TVK1"), as.raw(c(0, 1, 2)))
  expect_true(has_type(bytes, "application/octet-stream", min_confidence = "none"))
  register_type("application/x-tarvok-check", "application/octet-stream",
                pattern = charToRaw("TVK1"))
  on.exit(unregister_type("application/x-tarvok-check"))
  expect_identical(sniff_raw(bytes)$type, "application/x-tarvok-check")
  # The sets built before the registration must not be reused for the same types.
  expect_true(has_type(bytes, "application/octet-stream", min_confidence = "none"))
  expect_true(has_type(bytes, "application/x-tarvok-check", min_confidence = "none"))
  expect_false(has_type(as.raw(c(0, 1, 2, 3)), "application/x-tarvok-check",
                        min_confidence = "none"))
})

test_that("arguments are checked with errors that name them", {
  expect_error(has_type(1, "image/png"), "`x` must be")
  expect_error(has_type(png_bytes, character()), "`types` must be")
  expect_error(has_type(png_bytes, c("image/png", "image/no-such", "nope/*")),
               "`types` holds names the catalogue does not know: \"image/no-such\", \"nope/\\*\"",
               class = "tarvok_error_unknown_type")
  expect_error(has_type(list(png_bytes, 1), "image/png"), "`x[[2]]` must be a raw vector",
               fixed = TRUE)
  expect_error(has_type(png_bytes, "image/png", min_confidence = "sure"), "`min_confidence`")
  expect_error(has_type(png_bytes, "image/png", max_bytes = -1), "`max_bytes`")
  expect_true(has_type(png_bytes, "Image/PNG; q=1"))
})

test_that("names are read through aliases and wildcards, as type_is() reads them", {
  jpeg <- as.raw(c(0xFF, 0xD8, 0xFF, 0xE0))
  cases <- list(
    list(jpeg, "image/jpg", TRUE), list(jpeg, "IMAGE/PJPEG", TRUE), list(jpeg, "image/*", TRUE),
    list(jpeg, "*/*", TRUE), list(jpeg, "audio/*", FALSE),
    list(charToRaw("<?xml version='1.0'?><a/>"), "text/xml", TRUE),
    list(as.raw(c(0x1F, 0x8B, 8, 0)), "application/x-gzip", TRUE),
    list(c(charToRaw("PK"), as.raw(c(3, 4)), raw(60)), "application/x-zip-compressed", TRUE)
  )
  for (case in cases) {
    expect_identical(has_type(case[[1]], case[[2]]), case[[3]], info = case[[2]])
  }
  expect_true(all(type_is(c("image/jpeg", "Image/JPEG; q=0.5"), "image/jpg")))
  expect_true(type_is("text/xml", "text/plain"))
  expect_true(all(type_aliases()$type %in% media_types()$type))
})

test_that("lists of buffers are checked element by element, keeping names", {
  out <- has_type(list(png = png_bytes, none = NULL, text = charToRaw("hi")), "image/png")
  expect_identical(out, c(png = TRUE, none = NA, text = FALSE))
  expect_identical(has_type(c(a = tempfile()), "image/png"),
                   structure(c(a = FALSE), error = "No such file or directory"))
})

test_that("bytes in memory are looked at whole by default, as sniff_raw() looks at them", {
  skip_without_corpus()
  # Its OLE2 directory lies beyond 64 KiB: a file read goes back for it, a buffer must hold it.
  ppt <- corpus_bytes("A-ppt-1.ppt")
  kind <- "application/vnd.ms-powerpoint"
  expect_identical(sniff_raw(ppt)$type, kind)
  expect_true(has_type(ppt, kind))
  expect_true(has_type(list(ppt), kind))
  expect_false(has_type(ppt, kind, max_bytes = 65536))  # a limit given still holds
})

test_that("over the corpus, has_type agrees with the full sniff for each answer and its ancestors", {
  skip_without_corpus()
  truth <- corpus_truth()
  paths <- file.path(corpus_dir(), truth$file)
  full <- sniff_files(paths)
  ok <- full$confidence %in% c("probable", "definite")
  # Every answer, every ancestor of one, and a few types no corpus file has.
  kinds <- unique(unlist(lapply(unique(full$type), function(t) {
    c(t, tarvok:::catalogue_names[tarvok:::type_ancestors(tarvok:::type_id(t)) + 1L])
  })))
  kinds <- c(kinds, "image/x-tga", "model/stl")
  bytes <- lapply(truth$file, corpus_bytes)
  raw_full <- do.call(rbind, lapply(bytes, sniff_raw))
  raw_ok <- raw_full$confidence %in% c("probable", "definite")
  head <- sniff_files(paths, max_bytes = 512)
  head_ok <- head$confidence %in% c("probable", "definite")
  for (kind in kinds) {
    expect_identical(has_type(paths, kind), type_is(full$type, kind) & ok, label = kind)
    # With a short head the deep reads (tar, ISO, OLE2 directory, ZIP directory) decide.
    expect_identical(has_type(paths, kind, max_bytes = 512), type_is(head$type, kind) & head_ok,
                     label = paste("512 bytes,", kind))
    raw_answers <- has_type(bytes, kind, max_bytes = Inf)
    expect_identical(raw_answers, type_is(raw_full$type, kind) & raw_ok, label = paste("raw", kind))
  }
  # The pre-filter does filter: most files never reach the full sniff for a narrow type.
  delta <- counted(has_type(paths, "image/png"))$delta
  expect_lt(delta[["full_checks"]], length(paths) / 2)
})

test_that("exclude refuses branches and exact accepts the named types alone", {
  x <- list(svg = charToRaw("<svg xmlns='http://www.w3.org/2000/svg'><script/></svg>"),
            html = charToRaw("<!DOCTYPE html><html><body>hi</body></html>"),
            words = charToRaw("just some plain words\n"))
  expect_identical(has_type(x, "text/plain"), c(svg = TRUE, html = TRUE, words = TRUE))
  expect_identical(has_type(x, "text/plain", exclude = c("text/html", "application/xml")),
                   c(svg = FALSE, html = FALSE, words = TRUE))
  expect_identical(has_type(x, "text/plain", exact = TRUE),
                   c(svg = FALSE, html = FALSE, words = TRUE))
  expect_identical(has_type(x, c("text/plain", "text/html"), exact = TRUE),
                   c(svg = FALSE, html = TRUE, words = TRUE))
  expect_error(has_type(x, "text/plain", exclude = "text/nope"),
               class = "tarvok_error_unknown_type")
  expect_error(has_type(x, "text/plain", exact = NA), "`exact`", class = "tarvok_error_argument")
})

test_that("other detectors' spellings join tarvok's names", {
  theirs <- c("application/x-archive", "application/x-lzip", "text/x-shellscript",
              "application/x-msi", "application/x-hdf", "audio/x-opus+ogg",
              "application/x-pie-executable", "application/vnd.debian.binary-package")
  ours <- c("application/x-unix-archive", "application/lzip", "application/x-sh",
            "application/x-ms-installer", "application/x-hdf5", "audio/opus",
            "application/x-executable", "application/x-deb")
  for (i in seq_along(theirs)) {
    expect_true(type_is(theirs[i], ours[i], exact = TRUE), info = theirs[i])
  }
  expect_false(type_is("application/x-archive", "application/x-deb"))
  expect_true(all(nzchar(type_aliases()$source)))
  expect_false(any(type_aliases()$alias %in% media_types()$type))
})

test_that("ELF files are named by kind, each a kind of application/x-elf", {
  skip_on_os(c("windows", "mac"))
  r <- file.path(R.home("bin"), "exec", "R")
  skip_if_not(file.exists(r))
  # R's front end asks for an interpreter, PIE or not: an executable.
  type <- sniff_type(r)
  expect_identical(type, "application/x-executable")
  expect_true(type_is(type, "application/x-elf"))
  expect_identical(sniff_type(r, extra = FALSE), "application/x-elf")
})
