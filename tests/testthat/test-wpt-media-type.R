# Every web-platform-tests case for parsing and serialising media types, through the R functions.

# Inputs (as written in the JSON files) that cannot reach the R functions, with the reason.
wpt_departures <- c(
  "\"\\u0000/x\"" = "R strings cannot hold U+0000",
  "\"x/\\u0000\"" = "R strings cannot hold U+0000",
  "\"x/x;\\u0000=x;bonus=x\"" = "R strings cannot hold U+0000",
  "\"x/x;x=\\u0000;bonus=x\"" = "R strings cannot hold U+0000",
  "\"x/x;x=\\\"\\u0000\\\";bonus=x\"" = "R strings cannot hold U+0000"
)

run_wpt <- function(file) {
  cases <- wpt_cases(file)
  expect_gt(nrow(cases), 0L)
  input <- vapply(cases$input, json_string, character(1), USE.NAMES = FALSE)
  want <- ifelse(cases$output == "null", NA_character_,
                 vapply(cases$output, json_string, character(1), USE.NAMES = FALSE))
  unreadable <- is.na(input)
  expect_setequal(cases$input[unreadable], intersect(names(wpt_departures), cases$input))
  got <- format_media_type(parse_media_type(input[!unreadable]))
  want <- want[!unreadable]
  same <- (is.na(got) & is.na(want)) | (!is.na(got) & !is.na(want) & got == want)
  expect_identical(input[!unreadable][!same], character())
  cat(sprintf("\nwpt %s: %d of %d cases passed, %d listed departures\n", file, sum(same),
              nrow(cases), sum(unreadable)))
}

test_that("mime-types.json parses and serialises as expected", {
  run_wpt("mime-types.json")
})

test_that("generated-mime-types.json parses and serialises as expected", {
  run_wpt("generated-mime-types.json")
})
