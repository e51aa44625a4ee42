# The same argument is checked the same way, with the same message, by every function that takes it.
test_that("every max_bytes takes a positive whole number or Inf, with one message", {
  calls <- list(
    sniff_raw = function(m) sniff_raw(raw(4), max_bytes = m),
    sniff_files = function(m) sniff_files(tempfile(), max_bytes = m),
    has_type_raw = function(m) has_type(raw(4), "text/plain", max_bytes = m),
    has_type_path = function(m) has_type(tempfile(), "text/plain", max_bytes = m)
  )
  for (name in names(calls)) {
    call <- calls[[name]]
    expect_error(call(1.5), "^`max_bytes` must be a whole number of bytes \\(Inf for no limit\\)\\.$",
                 info = name)
    for (bad in list(0, -1, NA, "10", c(1, 2))) {
      expect_error(call(bad), "^`max_bytes` must be a single positive number of bytes", info = name)
    }
    expect_no_error(call(Inf))
    expect_no_error(call(3))
  }
})

test_that("a supplied type is checked alike and reported as its essence where it stands", {
  bad <- "`type` must be NULL or a single media type string such as \"text/html\"."
  for (type in list(1, NA_character_, "", c("text/html", "text/xml"))) {
    expect_error(sniff_raw(raw(1), type = type), bad, fixed = TRUE)
    expect_error(sniff_files(tempfile(), type = type), bad, fixed = TRUE)
    expect_error(sniffer(type = type), bad, fixed = TRUE)
    expect_error(sniff_bytewise(raw(1), type = type), bad, fixed = TRUE)
  }
  path <- tempfile()
  writeBin(charToRaw("plain words"), path)
  supplied <- "Text/HTML; charset=UTF-8"
  expect_identical(sniff_raw(charToRaw("plain words"), type = supplied)$type, "text/html")
  expect_identical(sniff_files(path, type = supplied)$type, "text/html")
  expect_identical(sniff_bytewise(charToRaw("plain words"), type = supplied)$type, "text/html")
  s <- sniffer(type = supplied)
  expect_identical(sniffer_push(s, charToRaw("plain words"), final = TRUE)$type, "text/html")
})

test_that("progress takes NULL, TRUE or FALSE", {
  expect_error(sniff_files(character(), progress = NA), "`progress` must be NULL, TRUE or FALSE.",
               fixed = TRUE)
  expect_error(sniff_files(character(), progress = "yes"), "`progress` must be NULL")
  expect_identical(nrow(sniff_files(character(), progress = FALSE)), 0L)
})
