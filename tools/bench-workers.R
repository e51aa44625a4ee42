# Sniffs N paths (default 10^6) in one process and split across 2 PSOCK workers, checks that the
# rows agree in order, and prints the times and their ratio. The paths repeat the files of the
# shared corpus (or of /usr/share when there is none), so the figure measures the sniffing and
# the transport of rows, with the files in the page cache.
# Run from the project root with the package installed: Rscript tools/bench-workers.R [N] [CHUNK]
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.numeric(args[1]) else 1e6
chunk <- if (length(args) >= 2) as.numeric(args[2]) else 1e4
library(tarvok)

shared <- Sys.getenv("TARVOK_SHARED", "../shared")
pool <- list.files(file.path(shared, "corpus"), full.names = TRUE)
pool <- pool[!dir.exists(pool)]
if (!length(pool)) pool <- list.files("/usr/share/doc", recursive = TRUE, full.names = TRUE)
paths <- rep_len(pool, n)
cat(sprintf("%.0f paths over %d distinct files, chunks of %.0f\n", n, length(pool), chunk))

t1 <- system.time(one <- sniff_files(paths, progress = FALSE))[["elapsed"]]

cl <- parallel::makePSOCKcluster(2)
invisible(parallel::clusterCall(cl, .libPaths, .libPaths()))
invisible(parallel::clusterCall(cl, library, "tarvok", character.only = TRUE))
t2 <- system.time({
  chunks <- split(paths, ceiling(seq_along(paths) / chunk))
  parts <- parallel::parLapply(cl, chunks, sniff_files, progress = FALSE)
  two <- do.call(rbind, parts)
  rownames(two) <- NULL
})[["elapsed"]]
parallel::stopCluster(cl)

stopifnot(identical(one, two))
cat(sprintf("1 process: %.1f s (%.1f us/path); 2 PSOCK workers: %.1f s; ratio %.2f\n",
            t1, 1e6 * t1 / n, t2, t1 / t2))
