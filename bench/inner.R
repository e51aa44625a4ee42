# What compressed data holds, at what cost: sniff_files() with its defaults (extra = TRUE,
# max_bytes = 65536) on a gzip of 1 GiB of zeros against a gzip of 64 KiB of zeros, beside
# `file -z` on the same two files; then complete = TRUE on the large one, which stops at the
# work budget. Ratios are from one run of this script; times are medians of 21 calls, each on
# the path repeated 200 times (per path in the output).
#   Rscript bench/inner.R --data=DIR   (DIR keeps the two files between runs)
args <- commandArgs(trailingOnly = TRUE)
data <- sub("^--data=", "", grep("^--data=", args, value = TRUE))
if (length(data) == 0) data <- tempdir()
dir.create(data, showWarnings = FALSE, recursive = TRUE)
suppressPackageStartupMessages(library(tarvok))

reps <- 21L
zeros_gz <- function(path, bytes) {
  if (file.exists(path)) return(path)
  con <- gzfile(path, "wb", compression = 6)
  chunk <- raw(2^20)
  left <- bytes
  while (left > 0) {
    n <- min(left, length(chunk))
    writeBin(chunk[seq_len(n)], con)
    left <- left - n
  }
  close(con)
  path
}
big <- zeros_gz(file.path(data, "zeros-1GiB.gz"), 2^30)
small <- zeros_gz(file.path(data, "zeros-64KiB.gz"), 2^16)

median_time <- function(f) {
  times <- vapply(seq_len(reps), function(i) system.time(f())[["elapsed"]], 0)
  stats::median(times)
}

cat(sprintf("files: %s (%.0f bytes), %s (%.0f bytes)\n", basename(big), file.size(big),
            basename(small), file.size(small)))
print(sniff_files(c(big, small))[, c("path", "type", "inner_type", "size")])

per_call <- 200L
t_big <- median_time(function() sniff_files(rep(big, per_call))) / per_call
t_small <- median_time(function() sniff_files(rep(small, per_call))) / per_call
cat(sprintf("sniff_files(path) defaults, per path: 1 GiB of zeros %.1f us, 64 KiB %.1f us, ratio %.2f\n",
            t_big * 1e6, t_small * 1e6, t_big / t_small))
t_plain <- median_time(function() sniff_files(rep(big, per_call), max_bytes = 64)) / per_call
cat(sprintf("  (the same path with max_bytes = 64, too few bytes to decode anything: %.1f us)\n",
            t_plain * 1e6))

if (nzchar(Sys.which("file"))) {
  file_time <- function(path) median_time(function() system2("file", c("-z", "-b", path), stdout = TRUE))
  f_big <- file_time(big)
  f_small <- file_time(small)
  cat(sprintf("file -z -b, median of %d: 1 GiB of zeros %.4f s, 64 KiB %.4f s, ratio %.2f\n",
              reps, f_big, f_small, f_big / f_small))
  cat(sprintf("file -z says: %s\n", system2("file", c("-z", "-b", big), stdout = TRUE)))
}

t_complete <- system.time(res <- sniff_files(big, complete = TRUE))[["elapsed"]]
cat(sprintf("sniff_files(path, complete = TRUE) on 1 GiB of zeros: %.3f s, complete = %s, error = %s\n",
            t_complete, res$complete, res$error))
