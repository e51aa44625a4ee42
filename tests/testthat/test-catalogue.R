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
  expect_identical(s$mask[s$pattern == "25 50 44 46 2D"], "FF FF FF FF FF")  # PDF: no mask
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
  expect_false(type_is("", "text/plain"))
})

test_that("type_is() takes several kinds, wildcards, exclusions and exact names", {
  types <- c(csv = "text/csv", svg = "image/svg+xml", html = "text/html", png = "image/png",
             docm = "application/vnd.ms-word.document.macroenabled.12", none = NA)
  docx <- "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
  cases <- list(
    list(kind = "text/plain", exclude = character(), exact = FALSE,
         want = c(TRUE, TRUE, TRUE, FALSE, FALSE, NA)),
    list(kind = "text/plain", exclude = c("text/html", "application/xml"), exact = FALSE,
         want = c(TRUE, FALSE, FALSE, FALSE, FALSE, NA)),
    list(kind = c("image/*", "text/csv"), exclude = character(), exact = FALSE,
         want = c(TRUE, TRUE, FALSE, TRUE, FALSE, NA)),
    list(kind = c("text/plain", "text/csv"), exclude = character(), exact = TRUE,
         want = c(TRUE, FALSE, FALSE, FALSE, FALSE, NA)),
    list(kind = docx, exclude = character(), exact = FALSE,
         want = c(FALSE, FALSE, FALSE, FALSE, TRUE, NA)),
    list(kind = docx, exclude = "application/vnd.ms-word.document.macroenabled.12",
         exact = FALSE, want = c(FALSE, FALSE, FALSE, FALSE, FALSE, NA))
  )
  for (case in cases) {
    expect_identical(type_is(types, case$kind, exclude = case$exclude, exact = case$exact),
                     stats::setNames(case$want, names(types)),
                     label = paste(c(case$kind, "-", case$exclude, case$exact), collapse = " "))
  }
  for (bad in list("text/plian", "", NA_character_, character())) {
    expect_error(type_is("text/plain", bad), class = "tarvok_error_argument")
  }
  expect_error(type_is("text/plain", "text/plain", exclude = "nope/nope"),
               class = "tarvok_error_unknown_type")
})
