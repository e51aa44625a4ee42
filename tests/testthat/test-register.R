# Registered types live for the session; each test removes what it adds.

zip_bytes <- function(at30) {
  b <- c(charToRaw("PK"), as.raw(c(3, 4)), raw(26), at30)
  c(b, raw(64 - length(b)))
}

test_that("a signature under application/zip refines exactly that type, in context extended", {
  expect_invisible(name <- register_type("application/x-mine", "application/zip",
                                          pattern = charToRaw("ABCD"), offset = 30))
  on.exit(unregister_type("application/x-mine"))
  expect_identical(name, "application/x-mine")
  res <- sniff_raw(zip_bytes(charToRaw("ABCD")))
  expect_identical(res$type, "application/x-mine")
  expect_identical(as.character(res$confidence), "definite")
  expect_identical(sniff_raw(zip_bytes(charToRaw("ABCE")))$type, "application/zip")
  expect_identical(sniff_raw(zip_bytes(charToRaw("ABCD")), context = "standard")$type,
                   "application/zip")
  expect_true(type_is("application/x-mine", "application/zip"))
  expect_false(type_is("application/x-mine", "application/x-ole-storage"))
  expect_true("application/x-mine" %in% media_types()$type)
})

test_that("masks, offsets and binary parents", {
  register_type("application/x-masked", "application/octet-stream",
                pattern = as.raw(c(0x41, 0xF0)), mask = as.raw(c(0xFF, 0xF0)), offset = 2.9)
  on.exit(unregister_type("application/x-masked"))
  expect_identical(sniff_raw(as.raw(c(1, 2, 0x41, 0xF7, 0)))$type, "application/x-masked")
  expect_identical(sniff_raw(as.raw(c(1, 2, 0x41, 0xE7, 0)))$type, "application/octet-stream")
  expect_identical(sniff_raw(as.raw(c(1, 0x41, 0xF7, 0)))$type, "application/octet-stream")
})

test_that("a text type registered under text/plain keeps charset and newline", {
  register_type("text/x-mine", "text/plain", pattern = charToRaw("MINE"))
  on.exit(unregister_type("text/x-mine"))
  res <- sniff_raw(charToRaw("MINE\nrest\n"))
  expect_identical(res$type, "text/x-mine")
  expect_identical(as.character(res$confidence), "definite")
  expect_true(res$is_text)
  expect_identical(res$charset, "UTF-8")
  expect_identical(res$newline, "lf")
})

test_that("patterns: empty refines every result of the parent, none refines nothing", {
  register_type("text/x-plain-no-pattern", "text/plain")
  expect_identical(sniff_raw(charToRaw("hello"))$type, "text/plain")
  expect_true(type_is("text/x-plain-no-pattern", "text/plain"))
  unregister_type("text/x-plain-no-pattern")

  register_type("text/x-any", "text/plain", pattern = raw(0))
  expect_identical(sniff_raw(charToRaw("hello"))$type, "text/x-any")
  unregister_type("text/x-any")
  expect_identical(sniff_raw(charToRaw("hello"))$type, "text/plain")
  expect_false("text/x-any" %in% media_types()$type)
})

test_that("each name means one type: taken names and unknown parents are refused", {
  register_type("application/x-once", "application/octet-stream", pattern = raw(0))
  on.exit(unregister_type("application/x-once"))
  cases <- list(
    list("image/png", "application/octet-stream", "the catalogue holds: \"image/png\""),
    list("application/x-once", "text/plain", "already registered"),
    list("text/x-orphan", "no/such-parent", "`parent` names no type")
  )
  for (case in cases) {
    expect_error(register_type(case[[1]], case[[2]], pattern = raw(0)), case[[3]],
                 class = "tarvok_error_registry", fixed = TRUE)
  }
  # Nothing was registered by the refusals: the catalogue's PNG answer stands.
  png <- as.raw(c(0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A))
  expect_identical(sniff_raw(png)$type, "image/png")
  expect_false("text/x-orphan" %in% media_types()$type)
  # The parent may be written as an alias or in any case.
  register_type("application/x-zipped-thing", "Application/X-Zip-Compressed")
  expect_true(type_is("application/x-zipped-thing", "application/zip"))
  unregister_type("application/x-zipped-thing")
})

test_that("a parent cannot be unregistered before its children, so no id is reused under them", {
  register_type("application/x-a", "application/octet-stream")
  register_type("application/x-b", "application/x-a")
  register_type("application/x-c", "application/x-a")
  expect_error(unregister_type("application/x-a"),
               "unregister them first: \"application/x-b\", \"application/x-c\"",
               class = "tarvok_error_registry", fixed = TRUE)
  unregister_type("application/x-b")
  unregister_type("application/x-c")
  unregister_type("application/x-a")
  # The freed slot holds a new type; nothing old hangs under it.
  register_type("application/x-new", "text/plain")
  on.exit(unregister_type("application/x-new"))
  expect_false(any(media_types()$parent %in% "application/x-new"))
  expect_false(type_is("application/x-b", "text/plain"))
})

test_that("the registry holds 256 types and then says it is full", {
  names <- sprintf("application/x-fill-%d", seq_len(256))
  on.exit(for (n in names) unregister_type(n))
  for (n in names) register_type(n, "application/octet-stream")
  expect_error(register_type("application/x-one-more", "application/octet-stream"),
               "The registry is full", class = "tarvok_error_registry")
})

test_that("arguments are checked", {
  expect_silent(register_type(paste0("x/", strrep("a", 125)), "text/plain"))
  unregister_type(paste0("x/", strrep("a", 125)))
  expect_error(register_type(paste0("x/", strrep("a", 126)), "text/plain"), "`name`")
  # 100 Latin-1 letters take 200 bytes in UTF-8.
  latin1 <- paste0("x/", strrep("\xe9", 100))
  Encoding(latin1) <- "latin1"
  expect_error(register_type(latin1, "text/plain"), "at most 127 bytes in UTF-8",
               class = "tarvok_error_argument")
  bad_names <- list("X/Mixed", "x/y; a=1", " x/y", "noslash", "image/\xff", c("x/y", "x/z"))
  for (bad in bad_names) {
    expect_error(register_type(bad, "text/plain"), "`name` must be", info = bad[1],
                 class = "tarvok_error_argument")
  }
  expect_error(register_type("x/y", "text/plain", pattern = raw(65)), "`pattern`")
  expect_silent(register_type("x/y", "text/plain", pattern = raw(64)))
  unregister_type("x/y")
  expect_error(register_type("x/y", "text/plain", pattern = raw(2), mask = raw(1)), "`mask`")
  expect_error(register_type("x/y", "text/plain", mask = raw(1)), "`mask`")
  expect_error(register_type("x/y", "text/plain", offset = -1), "`offset`")
  expect_error(register_type("x/y", "text/plain", offset = 2^32), "`offset`")
  expect_error(register_type("x/y", NA_character_), "`parent`")
  expect_error(unregister_type(1), "`name`")
  expect_identical(type_is("text/plain", "application/octet-stream"), TRUE)
})

test_that("unregistering a name that is not a registered type is an error", {
  for (name in c("no/such-type", "text/plain", "application/x-powershell")) {
    err <- expect_error(unregister_type(name), "nothing to unregister",
                        class = "tarvok_error_registry")
    expect_identical(deparse(conditionCall(err)[[1]]), "unregister_type")
  }
})

test_that("errors from the helpers behind a function name the function", {
  calls <- list(
    format_media_type = function() format_media_type(list(list(type = 1))),
    register_type = function() register_type(data.frame(name = "a/b")),
    type_extensions = function() type_extensions(1)
  )
  for (fn in names(calls)) {
    err <- tryCatch(calls[[fn]](), error = function(e) e)
    expect_s3_class(err, "tarvok_error_argument")
    expect_identical(deparse(conditionCall(err)[[1]]), fn, label = fn)
  }
})

test_that("the registry cannot change while a call reads it, on either side", {
  skip_if_not_installed("cli")
  dir <- tempfile()
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  paths <- file.path(dir, c("a", "b"))
  for (p in paths) writeBin(charToRaw("TVK1 data"), p)
  register_type("application/x-tv-busy", "text/plain", pattern = charToRaw("TVK1"))
  on.exit(unregister_type("application/x-tv-busy"), add = TRUE)
  seen <- list()
  callback <- function(done) {
    seen$unregister <<- tryCatch(unregister_type("application/x-tv-busy"),
                                 error = function(e) e)
    seen$register <<- tryCatch(register_type("application/x-tv-other", "text/plain"),
                               error = function(e) e)
    TRUE
  }
  local_binding("progress_callback", function(...) callback)
  for (threads in c(1L, 2L)) {
    seen <- list()
    res <- sniff_files(paths, progress = TRUE, threads = threads)
    expect_identical(res$type, rep("application/x-tv-busy", 2))
    expect_s3_class(seen$unregister, "tarvok_error_registry_busy")
    expect_s3_class(seen$register, "tarvok_error_registry_busy")
    expect_true("application/x-tv-busy" %in% registered_types()$name)
    expect_false("application/x-tv-other" %in% registered_types()$name)
    expect_identical(sniff_raw(charToRaw("TVK1 data"))$type, "application/x-tv-busy")
  }
})

test_that("after a reload of the package the R side and the library agree", {
  rscript <- file.path(R.home("bin"), "Rscript")
  skip_if_not(file.exists(rscript) || file.exists(paste0(rscript, ".exe")), "no Rscript")
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(
    'library(tarvok)',
    'register_type("application/x-reload", "application/octet-stream", pattern = charToRaw("RL"))',
    'unloadNamespace("tarvok")',
    'library(tarvok)',
    'stopifnot(!"application/x-reload" %in% media_types()$type)',
    'stopifnot(sniff_raw(as.raw(c(0x52, 0x4C, 0, 1)))$type == "application/octet-stream")',
    'register_type("application/x-reload", "application/octet-stream")',
    'cat("ok\n")'
  ), script)
  out <- system2(rscript, script, stdout = TRUE, stderr = TRUE,
                 env = paste0("R_LIBS=", paste(.libPaths(), collapse = .Platform$path.sep)))
  expect_identical(tail(out, 1), "ok", info = paste(out, collapse = "\n"))
})
