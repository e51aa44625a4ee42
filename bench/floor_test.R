# The floor wrapper reads what it is asked to read, counts what it cannot open, and refuses
# arguments the C loop would misread. Usage: Rscript bench/floor_test.R --floor-lib=PATH
args <- commandArgs(trailingOnly = TRUE)
lib <- sub("^--floor-lib=", "", grep("^--floor-lib=", args, value = TRUE)[1])
source(file.path(dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(),
                                                                value = TRUE)[1]))), "floor.R"))
dyn.load(lib)
failures <- 0L
check <- function(what, ok) {
  if (!isTRUE(ok)) {
    failures <<- failures + 1L
    cat("FAILED:", what, "\n")
  }
}
errors <- function(expr) inherits(tryCatch(expr, error = function(e) e), "error")

dir <- tempfile("floor-test-")
dir.create(dir)
sizes <- c(0, 10, 4096, 5000, 70000, 2^20 + 3)
paths <- file.path(dir, paste0("f", seq_along(sizes)))
for (i in seq_along(sizes)) writeBin(as.raw(seq_len(sizes[i]) %% 256), paths[i])

# Bytes read: each file up to the limit; Inf reads whole files, past the loop's 1 MiB buffer.
cases <- list(list(max = 4096, stat = TRUE), list(max = 4096, stat = FALSE),
              list(max = 65536, stat = TRUE), list(max = 1, stat = TRUE),
              list(max = Inf, stat = TRUE))
for (k in cases) {
  got <- io_floor(paths, k$max, k$stat)
  check(sprintf("bytes at max_bytes = %s, with_stat = %s", k$max, k$stat),
        got[["bytes"]] == sum(pmin(sizes, k$max)) && got[["failed"]] == 0)
}
check("an integer limit is taken as a number", io_floor(paths, 4096L)[["bytes"]] == sum(pmin(sizes, 4096)))
# A path that is missing fails at the status query or at the open.
missing <- c(paths[2], file.path(dir, "missing"))
for (st in c(TRUE, FALSE)) {
  got <- io_floor(missing, 4096, st)
  check(sprintf("one missing path, with_stat = %s", st), got[["failed"]] == 1 && got[["bytes"]] == 10)
}
check("no paths", all(io_floor(character())[c("failed", "bytes")] == 0))
t <- io_time(for (i in 1:20) io_floor(paths, Inf))
check("the clocks move forward", t[["wall"]] > 0 && t[["cpu"]] > 0)
check("evicting", io_evict(paths) == 0 && io_evict(file.path(dir, "missing")) == 1)
# Arguments the C loop would misread are refused.
check("NA path", errors(io_floor(NA_character_)))
check("paths not text", errors(io_floor(1:3)))
for (bad in list(0, -1, NA, 1.5, "4096", c(1, 2))) {
  check(sprintf("max_bytes = %s", deparse(bad)), errors(io_floor(paths, bad)))
}
check("with_stat NA", errors(io_floor(paths, 4096, NA)))
unlink(dir, recursive = TRUE)
if (failures) {
  cat(failures, "floor wrapper checks failed\n")
  quit(status = 1)
}
cat("floor wrapper: all checks passed\n")
