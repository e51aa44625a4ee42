# Rewrites the "#>" lines of README.md's R examples with what the examples print now, as the
# README test (tests/testthat/test-readme.R) runs them. Run from the project root with the
# package installed, then read the diff: Rscript tools/readme-examples.R
suppressPackageStartupMessages(library(tarvok))
source("tests/testthat/helper-readme.R")
readme_options()
lines <- readLines("README.md", encoding = "UTF-8")
env <- new.env(parent = globalenv())
out <- character()
pos <- 1L
for (block in readme_blocks(lines)) {
  out <- c(out, lines[seq.int(pos, block$line - 1L)])
  steps <- readme_steps(block$lines)
  printed <- lapply(steps, function(step) readme_run(step$expr, env))
  lasts <- vapply(steps, `[[`, integer(1), "last")
  claimed <- startsWith(block$lines, "#>")
  for (j in seq_along(block$lines)) {
    if (claimed[j]) next
    out <- c(out, block$lines[j])
    k <- match(j, lasts)
    if (!is.na(k) && length(printed[[k]])) out <- c(out, sub("\\s+$", "", paste("#>", printed[[k]])))
  }
  pos <- block$line + length(block$lines)
}
out <- c(out, lines[seq.int(pos, length(lines))])
writeLines(out, "README.md", useBytes = TRUE)
