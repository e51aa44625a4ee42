# README.md is not part of the built package: this test reads it from the source tree. It skips
# where there is none (an installed copy), except under CI=true, where that is a failure.
test_that("README.md's R examples run and print what the README shows", {
  path <- readme_path()
  if (is.null(path)) {
    if (identical(Sys.getenv("CI"), "true")) {
      stop("README.md not found under CI: set TARVOK_SOURCE_DIR to the source tree")
    }
    skip("README.md not found: set TARVOK_SOURCE_DIR to the source tree")
  }
  old <- readme_options()
  on.exit(options(old), add = TRUE)
  blocks <- readme_blocks(readLines(path, encoding = "UTF-8"))
  expect_gt(length(blocks), 0L)
  env <- new.env(parent = globalenv())
  for (block in blocks) {
    for (step in readme_steps(block$lines)) {
      expect_identical(readme_run(step$expr, env), step$expected,
                       info = sprintf("README.md line %d: %s", block$line + step$last - 1L,
                                      step$code))
    }
  }
})
