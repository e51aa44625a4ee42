# The charset of real legacy-encoded files from R: sniff_files() as users call it (extra = TRUE,
# the first 64 KiB), and with extra = FALSE beside it, against readr::guess_encoding() (ICU's
# detector through stringi, its defaults), which R users reach for to tell an encoding.
# Files: those of tools/accuracy/charset-labels.tsv that are on this machine under ROOT (default
# /; Debian's vim-runtime, skkdic and hunspell dictionaries, tools/accuracy/packages-charset.txt).
# Each contestant takes the whole list `passes` times per round (sniff_files() more often, so that
# its time is well above the clock's tick) after one warm-up pass; the contestants alternate which
# goes first; figures are per pass, medians of `rounds` rounds, and ratios within the run.
# Usage: Rscript bench/charset_readr.R [--root=/] [--rounds=5], with the package on .libPaths().
args <- commandArgs(trailingOnly = TRUE)
opt <- function(name, default) {
  hit <- grep(paste0("^--", name, "="), args, value = TRUE)
  if (length(hit)) sub(paste0("^--", name, "="), "", hit[1]) else default
}
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1]))
root <- opt("root", "/")
rounds <- as.integer(opt("rounds", "5"))
if (!requireNamespace("readr", quietly = TRUE)) stop("readr is not installed (bench/deps.sh)")
suppressPackageStartupMessages(library(tarvok))

labels <- utils::read.delim(file.path(dirname(script), "..", "tools", "accuracy",
                                      "charset-labels.tsv"), colClasses = "character")
paths <- file.path(root, labels$path)
present <- file.exists(paths)
paths <- paths[present]
if (!length(paths)) stop("no labelled files under ", root)
bytes <- sum(file.size(paths))

passes <- c(tarvok = 20, tarvok_no_extra = 20, readr = 1)
contestants <- list(
  tarvok = function() sniff_files(paths, progress = FALSE),
  tarvok_no_extra = function() sniff_files(paths, extra = FALSE, progress = FALSE),
  readr = function() lapply(paths, readr::guess_encoding)
)
for (f in contestants) invisible(f())  # warm-up: the page cache, and readr's first load
# Elapsed and CPU seconds (user and system, of every thread) per round; on a loaded machine the
# CPU time is the steadier figure.
elapsed <- lapply(contestants, function(f) numeric(rounds))
cpu <- elapsed
for (r in seq_len(rounds)) {
  order <- if (r %% 2) seq_along(contestants) else rev(seq_along(contestants))
  for (k in order) {
    n <- passes[[names(contestants)[k]]]
    t <- system.time(for (i in seq_len(n)) contestants[[k]]())
    elapsed[[k]][r] <- t[["elapsed"]] / n
    cpu[[k]][r] <- (t[["user.self"]] + t[["sys.self"]]) / n
  }
}
median_ms <- function(x) vapply(x, function(s) 1000 * stats::median(s), 0)
ms <- median_ms(elapsed)
cpu_ms <- median_ms(cpu)

cat(sprintf("%d of %d labelled legacy-encoded files present (%.1f MB); one pass over all of them,
median of %d rounds:\n", length(paths), length(present), bytes / 1e6, rounds))
rows <- c(tarvok = "sniff_files(paths)                   (extra = TRUE, the default)",
          tarvok_no_extra = "sniff_files(paths, extra = FALSE)",
          readr = "lapply(paths, readr::guess_encoding)")
cat(sprintf("  %-66s %10s %10s\n", "", "elapsed", "CPU"))
for (k in names(rows)) {
  cat(sprintf("  %-66s %7.1f ms %7.1f ms\n", rows[[k]], ms[[k]], cpu_ms[[k]]))
}
ratio <- c(tarvok = "readr::guess_encoding / sniff_files (extra = TRUE)",
           tarvok_no_extra = "readr::guess_encoding / sniff_files (extra = FALSE)")
for (k in names(ratio)) {
  cat(sprintf("  %-66s %9.1fx %9.1fx\n", ratio[[k]], ms[["readr"]] / ms[[k]],
              cpu_ms[["readr"]] / cpu_ms[[k]]))
}
