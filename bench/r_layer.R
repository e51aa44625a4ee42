# The R layer against the engine, side by side in one R process:
#   1. one sniff_raw() call on a 4 KiB buffer against the bare routine (.Call of the compiled
#      entry, which builds the same one-row frame) and the engine alone (tarvok_sniff in a C loop);
#   2. sniff_raw() over a list of 10,000 buffers against the engine over the same list;
#   3. one sniff_files() call on one path against the I/O floor for that path (open, read 4096
#      bytes, close, through .C), each call timed as R code calling it.
# Buffers: the first 4096 bytes of every corpus file, in turn. Each figure is the median of
# `rounds` rounds; within a round the contestants alternate which goes first.
# Usage: Rscript bench/r_layer.R --floor-lib=PATH [--rounds=7] [--corpus=DIR], with the package
# on .libPaths() (R_LIBS).
args <- commandArgs(trailingOnly = TRUE)
opt <- function(name, default) {
  hit <- grep(paste0("^--", name, "="), args, value = TRUE)
  if (length(hit)) sub(paste0("^--", name, "="), "", hit[1]) else default
}
floor_lib <- opt("floor-lib", "build/bench/io_floor_r.so")
rounds <- as.integer(opt("rounds", "7"))
shared <- Sys.getenv("TARVOK_SHARED", file.path("..", "shared"))
corpus <- opt("corpus", file.path(shared, "corpus"))
suppressPackageStartupMessages(library(tarvok))
ns <- asNamespace("tarvok")
if (!exists("tarvok_sniff_only", envir = ns)) stop("this build of tarvok has no engine loop")
dyn.load(floor_lib)

files <- list.files(corpus, full.names = TRUE)
files <- files[file.info(files)$size > 0 & !grepl("truth\\.tsv$", files)]
heads <- lapply(files, function(f) readBin(f, "raw", 4096))
n_list <- 10000L
buffers <- heads[(seq_len(n_list) - 1L) %% length(heads) + 1L]
one <- heads[[which.max(lengths(heads))]]
engine_only <- get("tarvok_sniff_only", envir = ns)
routine <- get("tarvok_sniff_raw", envir = ns)
options <- get("sniff_options", envir = ns)()  # the record sniff_raw() builds for its defaults

# Seconds per call of f, over `reps` calls.
per_call <- function(f, reps) {
  t <- system.time(for (i in seq_len(reps)) f())[["elapsed"]]
  t / reps
}
median_of <- function(x) stats::median(unlist(x))

reps <- 20000L
single <- list(engine = list(), routine = list(), sniff_raw = list())
lists <- list(engine = list(), sniff_raw = list())
path <- tempfile("tarvok-bench-")
writeBin(one, path)
on.exit(unlink(path))
paths <- list(floor = list(), sniff_files = list())
floor_one <- function() .C("io_floor_paths", path, 1L, 4096L, seconds = 0, failed = 0L)
for (r in seq_len(rounds)) {
  # The engine figure: tarvok_sniff over the buffer `reps` times inside one C loop.
  single$engine[[r]] <- system.time(.Call(engine_only, list(one), list(), reps))[["elapsed"]] / reps
  a <- function() per_call(function() .Call(routine, one, options), reps)
  b <- function() per_call(function() sniff_raw(one), reps)
  if (r %% 2) {
    single$routine[[r]] <- a()
    single$sniff_raw[[r]] <- b()
  } else {
    single$sniff_raw[[r]] <- b()
    single$routine[[r]] <- a()
  }
  e <- function() system.time(.Call(engine_only, buffers, list(), 1))[["elapsed"]]
  s <- function() system.time(sniff_raw(buffers))[["elapsed"]]
  if (r %% 2) {
    lists$engine[[r]] <- e()
    lists$sniff_raw[[r]] <- s()
  } else {
    lists$sniff_raw[[r]] <- s()
    lists$engine[[r]] <- e()
  }
  f <- function() per_call(floor_one, 5000L)
  g <- function() per_call(function() sniff_files(path, max_bytes = 4096, progress = FALSE), 5000L)
  if (r %% 2) {
    paths$floor[[r]] <- f()
    paths$sniff_files[[r]] <- g()
  } else {
    paths$sniff_files[[r]] <- g()
    paths$floor[[r]] <- f()
  }
}
us <- function(x) 1e6 * median_of(x)
cat(sprintf("R layer: %d rounds; buffers are the first 4096 bytes of %d corpus files\n", rounds,
            length(heads)))
cat(sprintf("  one 4 KiB buffer (%d bytes):\n", length(one)))
cat(sprintf("    engine alone (C loop)             %8.2f us\n", us(single$engine)))
cat(sprintf("    bare routine (.Call, frame in C)  %8.2f us\n", us(single$routine)))
cat(sprintf("    sniff_raw()                       %8.2f us\n", us(single$sniff_raw)))
ratio <- median_of(single$sniff_raw) / median_of(single$routine)
cat(sprintf("    sniff_raw / bare routine  %.2fx  (goal: at most 5x)  %s\n", ratio,
            if (ratio <= 5) "MET" else "NOT MET"))
per_engine <- us(lists$engine) / n_list
per_list <- us(lists$sniff_raw) / n_list
cat(sprintf("  a list of %d buffers:\n", n_list))
cat(sprintf("    engine alone                      %8.3f us per buffer\n", per_engine))
cat(sprintf("    sniff_raw(list)                   %8.3f us per buffer\n", per_list))
cat(sprintf("    sniff_raw(list) / engine  %.2fx per buffer, or engine + %.2f us  (goal: at most 1.5x + a small constant)  %s\n",
            per_list / per_engine, per_list - per_engine,
            if (per_list <= 1.5 * per_engine + 0.5) "MET" else "NOT MET"))
cat("  one path (4096 bytes read):\n")
cat(sprintf("    I/O floor (.C: open, read, close) %8.2f us\n", us(paths$floor)))
cat(sprintf("    sniff_files()                     %8.2f us\n", us(paths$sniff_files)))
gap <- us(paths$sniff_files) - us(paths$floor)
cat(sprintf("    sniff_files - floor       %.1f us  (goal: within 60 us)  %s\n", gap,
            if (gap <= 60) "MET" else "NOT MET"))
