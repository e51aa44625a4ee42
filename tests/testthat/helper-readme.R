# README.md's R examples. Every ```r block runs, in order and in one environment, as a reader
# would paste it; each top-level expression prints what R would print at the console, and that
# must equal the "#>" lines that follow the expression in the README.

# README.md of the source tree: $TARVOK_SOURCE_DIR (the Makefile sets it), else the tree these
# tests sit in when they run from it. NULL when neither has one (an installed or checked copy).
readme_path <- function() {
  dirs <- c(Sys.getenv("TARVOK_SOURCE_DIR"), file.path(getwd(), "..", ".."))
  for (d in dirs[nzchar(dirs)]) {
    path <- file.path(d, "README.md")
    if (file.exists(path) && file.exists(file.path(d, "DESCRIPTION"))) return(normalizePath(path))
  }
  NULL
}

# The ```r blocks: their first line number in the file and their lines.
readme_blocks <- function(lines) {
  opens <- grep("^```r\\s*$", lines)
  closes <- grep("^```\\s*$", lines)
  lapply(opens, function(o) {
    end <- closes[closes > o][1]
    list(line = o + 1L, lines = lines[seq.int(o + 1L, length.out = end - o - 1L)])
  })
}

# The top-level expressions of a block, each with the line it ends on and the "#>" lines after
# it (before the next expression), without their "#> " prefix.
readme_steps <- function(lines) {
  claimed <- startsWith(lines, "#>")
  code <- ifelse(claimed, "", lines)
  exprs <- parse(text = code, keep.source = TRUE)
  refs <- attr(exprs, "srcref")
  firsts <- vapply(refs, function(r) r[[1]], integer(1))
  lasts <- vapply(refs, function(r) r[[3]], integer(1))
  lapply(seq_along(exprs), function(i) {
    upto <- if (i < length(exprs)) firsts[i + 1L] - 1L else length(lines)
    after <- seq_len(max(0L, upto - lasts[i])) + lasts[i]
    out <- lines[after][claimed[after]]
    list(expr = exprs[[i]], code = paste(lines[firsts[i]:lasts[i]], collapse = "\n"),
         last = lasts[i], expected = sub("^#> ?", "", out))
  })
}

# Runs one expression as the console would and returns what it printed, with the warnings and
# errors it raised as "Warning: ..." and "Error: ..." lines so that they cannot pass unseen.
readme_run <- function(expr, env) {
  problems <- character()
  printed <- utils::capture.output({
    tryCatch(withCallingHandlers({
      res <- withVisible(eval(expr, env))
      if (res$visible) print(res$value)
    }, warning = function(w) {
      problems <<- c(problems, paste("Warning:", conditionMessage(w)))
      invokeRestart("muffleWarning")
    }), error = function(e) problems <<- c(problems, paste("Error:", conditionMessage(e))))
  })
  sub("\\s+$", "", c(printed, problems))
}

# Console settings the README's outputs were made with.
readme_options <- function() options(width = 100, digits = 7, useFancyQuotes = FALSE)
