test_that("parse_media_type builds records of UTF-8 strings", {
  recs <- parse_media_type(c(a = "Text/HTML; Charset=\"utf-8\"", b = "text/plain;x=\u00e9",
                             c = "text/plain"))
  expect_named(recs, c("a", "b", "c"))
  expect_identical(recs$a, list(type = "text", subtype = "html",
                                parameters = list(charset = "utf-8")))
  expect_identical(recs$b$parameters$x, "\u00e9")
  expect_identical(Encoding(recs$b$parameters$x), "UTF-8")
  # no parameters: still a named list
  expect_identical(recs$c$parameters, structure(list(), names = character()))
})

test_that("NA and strings that are no media type give NULL", {
  recs <- parse_media_type(c("text/plain", NA, "", "text", "/plain", "text/", "te xt/plain",
                             "\u20ac/x"))
  expect_length(recs, 8L)
  expect_false(is.null(recs[[1]]))
  for (i in 2:8) expect_null(recs[[i]])
  expect_identical(parse_media_type(character()), list())
})

test_that("parsing then formatting gives the standard form", {
  cases <- c(
    " text/plain ;charset=utf-8 " = "text/plain;charset=utf-8",
    "text/plain;charset=\"a\\\"b\"" = "text/plain;charset=\"a\\\"b\"",
    "text/plain;a=1;A=2" = "text/plain;a=1",
    "text/plain;a=;b=2" = "text/plain;b=2",
    "text/plain;a=\"\"" = "text/plain;a=\"\"",
    "text/plain;=x;a;b=1" = "text/plain;b=1",
    "text/plain;a=\"unterminated" = "text/plain;a=unterminated",
    "text/plain;a=\"x\" junk;b=2" = "text/plain;a=x;b=2",
    "text/plain;a=\u00e9" = "text/plain;a=\"\u00e9\"",
    "text/plain;a=\u20ac;b=1" = "text/plain;b=1",
    "text/plain;a=\001;b=\t1" = "text/plain;b=\"\t1\""
  )
  expect_identical(format_media_type(parse_media_type(names(cases))), unname(cases))
})

test_that("strings are read as UTF-8 whatever their declared encoding", {
  latin1 <- "text/plain;a=\xe9"
  Encoding(latin1) <- "latin1"
  expect_identical(parse_media_type(latin1)[[1]]$parameters$a, "\u00e9")
  # a "bytes" string is read byte by byte, as header bytes are
  bytes <- "text/plain;a=\xe9;b=\xc3\xa9"
  Encoding(bytes) <- "bytes"
  rec <- parse_media_type(bytes)[[1]]
  expect_identical(rec$parameters$a, "\u00e9")
  expect_identical(rec$parameters$b, "\u00c3\u00a9")
  # bytes that are not UTF-8 in a UTF-8 string become U+FFFD, which no value may hold
  bad <- "text/plain;a=\xff;b=1"
  Encoding(bad) <- "UTF-8"
  expect_identical(parse_media_type(bad)[[1]]$parameters, list(b = "1"))
})

test_that("format_media_type takes one record, NULL, or a list of both", {
  rec <- list(type = "text", subtype = "plain", parameters = list(charset = "utf-8", q = "a b"))
  expect_identical(format_media_type(rec), "text/plain;charset=utf-8;q=\"a b\"")
  expect_identical(format_media_type(NULL), NA_character_)
  expect_identical(format_media_type(list(one = rec, two = NULL)),
                   c(one = "text/plain;charset=utf-8;q=\"a b\"", two = NA))
  expect_identical(format_media_type(list()), character())
  # parameters may be left out, NULL or a named character vector; nothing is lower-cased
  expect_identical(format_media_type(list(type = "Text", subtype = "X")), "Text/X")
  expect_identical(format_media_type(list(type = "a", subtype = "b", parameters = NULL)), "a/b")
  expect_identical(format_media_type(list(type = "a", subtype = "b",
                                          parameters = c(Z = "", y = "\\"))),
                   "a/b;Z=\"\";y=\"\\\\\"")
  out <- format_media_type(list(type = "a", subtype = "b", parameters = list(x = "\u00e9")))
  expect_identical(out, "a/b;x=\"\u00e9\"")
  expect_identical(Encoding(out), "UTF-8")
  latin1 <- "\xe9"
  Encoding(latin1) <- "latin1"
  expect_identical(format_media_type(list(type = "a", subtype = "b", parameters = list(x = latin1))),
                   "a/b;x=\"\u00e9\"")
})

test_that("arguments are checked with errors that name them", {
  expect_error(parse_media_type(1), "`x` must be a character vector")
  expect_error(parse_media_type(list("text/plain")), "`x` must be a character vector")
  expect_error(format_media_type("text/plain"), "`x` must be a media type record")
  expect_error(format_media_type(list(list(type = NA_character_, subtype = "b"))),
               "`x\\[\\[1\\]\\]` must be NULL or a media type record")
  expect_error(format_media_type(list(NULL, list(type = "a", subtype = c("b", "c")))),
               "`x\\[\\[2\\]\\]`")
  # a single record is named as `x`
  expect_error(format_media_type(list(type = "a")), "`x` must be NULL or a media type record")
  expect_error(format_media_type(list(type = "a", subtype = "b", parameters = list("x"))),
               "`x` must be NULL or a media type record")
  expect_error(format_media_type(list(type = "a", subtype = "b", parameters = list(q = 1))),
               "`x` must be NULL or a media type record")
  expect_error(format_media_type(list(list(type = "a", subtype = "b", parameters = list(q = NA)))),
               "`x\\[\\[1\\]\\]`")
})

test_that("hostile strings of a megabyte are parsed and written back", {
  big <- 2^20
  inputs <- c(
    long_value = paste0("text/plain;a=", strrep("v", big)),
    many_names = paste0("text/plain", paste0(";p", seq_len(1e5), "=v", collapse = "")),
    one_name = paste0("text/plain", strrep(";a=1", big / 4)),
    controls = paste0("text/plain", strrep(";a=\001\002;b=\177", big / 12)),
    escapes = paste0("text/plain;a=\"", strrep("\\\"", big / 2)),
    whitespace = paste0(strrep(" ", big), "a/b", strrep("\t", big))
  )
  invalid <- paste0("text/plain;a=", strrep("\xff\xc3", big / 2))
  Encoding(invalid) <- "UTF-8"
  inputs <- c(inputs, invalid = invalid)
  # The parser's steps are counted, and their linear growth checked, in the C++ tests.
  recs <- parse_media_type(inputs)
  expect_identical(lengths(lapply(recs, `[[`, "parameters")),
                   c(long_value = 1L, many_names = 100000L, one_name = 1L, controls = 0L,
                     escapes = 1L, whitespace = 0L, invalid = 0L))
  out <- format_media_type(recs)
  expect_identical(nchar(out[["escapes"]]), nchar(inputs[["escapes"]]) + 1L)
})
