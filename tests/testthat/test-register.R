# Registered types live for the session; each test removes what it adds.

zip_bytes <- function(at30) {
  b <- c(charToRaw("PK"), as.raw(c(3, 4)), raw(26), at30)
  c(b, raw(64 - length(b)))
}

test_that("a signature under application/zip refines exactly that type, in context extended", {
  id <- register_type("application/x-mine", "application/zip", pattern = charToRaw("ABCD"),
                      offset = 30)
  on.exit(unregister_type("application/x-mine"))
  expect_true(is.integer(id) && id >= 2632L)
  res <- sniff_raw(zip_bytes(charToRaw("ABCD")))
  expect_identical(res$type, "application/x-mine")
  expect_identical(res$confidence, "definite")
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
  expect_identical(res$confidence, "definite")
  expect_true(res$is_text)
  expect_identical(res$charset, "UTF-8")
  expect_identical(res$newline, "lf")
})

test_that("patterns: empty refines every result of the parent, none refines nothing", {
  register_type("text/x-plain-no-pattern", "text/plain")
  expect_identical(sniff_raw(charToRaw("hello"))$type, "text/plain")
  expect_true(type_is("text/x-plain-no-pattern", "text/plain"))
  unregister_type("text/x-plain-no-pattern")

  register_type("text/x-orphan", "no/such-parent", pattern = raw(0))
  expect_false(type_is("text/x-orphan", "application/octet-stream"))
  expect_identical(sniff_raw(charToRaw("hello"))$type, "text/plain")
  unregister_type("text/x-orphan")

  register_type("text/x-any", "text/plain", pattern = raw(0))
  expect_identical(sniff_raw(charToRaw("hello"))$type, "text/x-any")
  unregister_type("text/x-any")
  expect_identical(sniff_raw(charToRaw("hello"))$type, "text/plain")
  expect_false("text/x-any" %in% media_types()$type)
})

test_that("a name registered twice fills two slots, freed lowest first", {
  first <- register_type("application/x-twice", "application/octet-stream", pattern = raw(0))
  second <- register_type("application/x-twice", "application/octet-stream")
  expect_identical(second, first + 1L)
  expect_identical(sniff_raw(as.raw(0))$type, "application/x-twice")
  unregister_type("application/x-twice")
  # The second slot (no pattern) remains: the name still resolves, nothing is refined.
  expect_true(type_is("application/x-twice", "application/octet-stream"))
  expect_identical(sniff_raw(as.raw(0))$type, "application/octet-stream")
  unregister_type("application/x-twice")
  expect_false("application/x-twice" %in% media_types()$type)
  # Ids are reused.
  expect_identical(register_type("application/x-again", "text/plain"), first)
  unregister_type("application/x-again")
})

test_that("the registry holds 256 types", {
  ids <- vapply(seq_len(257), function(i) {
    register_type(sprintf("application/x-fill-%d", i), "application/octet-stream")
  }, integer(1))
  on.exit(for (i in seq_len(257)) unregister_type(sprintf("application/x-fill-%d", i)))
  expect_identical(sum(!is.na(ids)), 256L)
  expect_true(is.na(ids[257]))
})

test_that("arguments are checked", {
  expect_silent(id <- register_type(strrep("a", 127), "text/plain"))
  unregister_type(strrep("a", 127))
  expect_error(register_type(strrep("a", 128), "text/plain"), "`name`")
  expect_error(register_type("x/y", "text/plain", pattern = raw(65)), "`pattern`")
  expect_silent(register_type("x/y", "text/plain", pattern = raw(64)))
  unregister_type("x/y")
  expect_error(register_type("x/y", "text/plain", pattern = raw(2), mask = raw(1)), "`mask`")
  expect_error(register_type("x/y", "text/plain", mask = raw(1)), "`mask`")
  expect_error(register_type("x/y", "text/plain", offset = -1), "`offset`")
  expect_error(register_type("x/y", "text/plain", offset = 2^32), "`offset`")
  expect_error(register_type(c("x/y", "x/z"), "text/plain"), "`name`")
  expect_error(register_type("x/y", NA_character_), "`parent`")
  expect_error(unregister_type(1), "`name`")
  expect_null(unregister_type("no/such-type"))
  expect_null(unregister_type("text/plain"))
  expect_identical(type_is("text/plain", "application/octet-stream"), TRUE)
})

test_that("a catalogue name can be registered but not unregistered", {
  # Keep this test last: the slot it fills cannot be freed for the rest of the session.
  id <- register_type("image/png", "application/octet-stream")
  expect_false(is.na(id))
  unregister_type("image/png")
  expect_identical(register_type("application/x-next", "text/plain"), id + 1L)
  unregister_type("application/x-next")
  png <- as.raw(c(0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A))
  expect_identical(sniff_raw(png)$type, "image/png")
})
