test_that("the catalogue holds 2632 types in byte order with one root, then the extra types", {
  mt <- media_types()
  cat <- mt$type[seq_len(2632L)]
  expect_identical(cat, sort(cat, method = "radix"))
  expect_identical(mt$type[is.na(mt$parent)], "application/octet-stream")
  expect_false(any(mt$registered))
  extra <- mt[-seq_len(2632L), ]
  expect_true(all(c("text/x-ruby", "application/x-terminfo") %in% extra$type))
  expect_false(any(extra$type %in% cat))
  expect_identical(extra$parent[extra$type == "text/x-c++"], "text/x-c")
  expect_identical(type_is(c("text/x-ruby", "application/x-terminfo"), "text/plain"), c(TRUE, FALSE))
})

test_that("type_is walks up the tree, vectorised", {
  expect_identical(
    type_is(c("image/svg+xml", "application/json", "audio/opus", "application/asyncapi+yaml",
              "not/a-type", NA), "text/plain"),
    c(TRUE, TRUE, FALSE, FALSE, FALSE, NA))
  expect_true(type_is("audio/opus", "application/ogg"))
  expect_true(type_is("application/vnd.android.package-archive", "application/zip"))
  expect_false(type_is("application/zip", "text/xml"))
  expect_error(type_is(1, "text/plain"), "`type`")
  expect_error(type_is("text/plain", c("a", "b")), "`kind`")
})

test_that("signatures() lists the rows as tabled", {
  # The row count is checked against tools/signatures.tsv by the C++ tests.
  s <- signatures()
  expect_identical(s$mask[1], "FF FF DF DF DF DF DF DF DF FF DF DF DF DF FF")
  expect_identical(s$mask[19], "FF FF FF FF FF")
  expect_identical(s$pattern[nrow(s)], "")
  expect_identical(s$flags[nrow(s)], "tar_checksum")
  expect_false(is.unsorted(s$group))
  expect_identical(sort(unique(s$group)), 0:6)
  expect_true(all(s$type %in% media_types()$type))
})

test_that("routines are reachable only through their registered objects", {
  expect_error(.Call("tarvok_sniff_raw", raw(0), list(), PACKAGE = "tarvok"))
})

test_that("media_types() gives each type its own parent, registered ones included", {
  mt <- media_types()
  parent_of <- function(t) mt$parent[match(t, mt$type)]
  expect_identical(parent_of("application/oda"), "application/octet-stream")
  expect_identical(parent_of("image/svg+xml"), "application/xml")
  expect_identical(parent_of("audio/opus"), "audio/ogg")
  id <- register_type("application/x-tarvok-catalogue-test", "application/zip")
  on.exit(unregister_type("application/x-tarvok-catalogue-test"))
  mt <- media_types()
  expect_identical(mt$parent[mt$type == "application/x-tarvok-catalogue-test"], "application/zip")
  expect_false(type_is("", ""))
})
