# The R layer against the engine, side by side in one R process, with the options users get
# (extra = TRUE, the extended context) and, beside them, extra = FALSE on both sides:
#   1. one sniff_raw() call on a 4 KiB buffer against the bare routine (.Call of the compiled
#      entry, which builds the same one-row frame) and the engine alone (tarvok_sniff in a C loop);
#   2. sniff_raw() over a list of 10,000 buffers against the engine over the same list;
#   3. one sniff_files() call on one path against the I/O floor for that path (status, open, read
#      4096 bytes, close, through io_floor() of bench/floor.R), each call timed as R code calling it;
#   4. sniffer_push() to a stream that has already decided, against the bare .Call of its cache.
# Buffers: the first 4096 bytes of every corpus file, in turn. Each figure is the median of
# `rounds` rounds; within a round the contestants alternate which goes first.
# Usage: Rscript bench/r_layer.R --floor-lib=PATH [--rounds=7] [--corpus=DIR], with the package
# on .libPaths() (R_LIBS).
args <- commandArgs(trailingOnly = TRUE)
opt <- function(name, default) {
  hit <- grep(paste0("^--", name, "="), args, value = TRUE)
  if (length(hit)) sub(paste0("^--", name, "="), "", hit[1]) else default
}
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1]))
source(file.path(dirname(script), "floor.R"))
floor_lib <- opt("floor-lib", "build/bench/io_floor_r.so")
rounds <- as.integer(opt("rounds", "7"))
shared <- Sys.getenv("TARVOK_SHARED", file.path("..", "shared"))
corpus <- opt("corpus", file.path(shared, "corpus"))
suppressPackageStartupMessages(library(tarvok))
ns <- asNamespace("tarvok")
dyn.load(floor_lib)

files <- list.files(corpus, full.names = TRUE)
files <- files[file.info(files)$size > 0 & !grepl("truth\\.tsv$", files)]
if (!length(files)) stop("no corpus files under ", corpus)
heads <- lapply(files, function(f) readBin(f, "raw", 4096))
n_list <- 10000L
buffers <- heads[(seq_len(n_list) - 1L) %% length(heads) + 1L]
one <- heads[[which.max(lengths(heads))]]
engine_only <- get("tarvok_sniff_only", envir = ns)
routine <- get("tarvok_sniff_raw", envir = ns)
# The options record sniff_raw() builds for its defaults, with the extra rules as `extra` says;
# the engine loop and the bare routine take it as sniff_raw() sends it.
record <- function(extra) get("sniff_options", envir = ns)(extra = extra)
answer_routine <- get("tarvok_stream_answer", envir = ns)
stopifnot(engine_only$numParameters == 3L, routine$numParameters == 2L,
          answer_routine$numParameters == 3L)

# Seconds per call of f, over `reps` calls.
per_call <- function(f, reps) {
  t <- system.time(for (i in seq_len(reps)) f())[["elapsed"]]
  t / reps
}
# Runs the named functions of `contestants` (each returns seconds) in an order that alternates
# from round to round; returns a list of per-round seconds per contestant.
race <- function(contestants) {
  out <- lapply(contestants, function(f) numeric(rounds))
  for (r in seq_len(rounds)) {
    order <- if (r %% 2) seq_along(contestants) else rev(seq_along(contestants))
    for (k in order) out[[k]][r] <- contestants[[k]]()
  }
  out
}
us <- function(x) 1e6 * stats::median(x)
verdict <- function(ok) if (ok) "MET" else "NOT MET"

reps <- 20000L
path <- tempfile("tarvok-bench-")
writeBin(one, path)
on.exit(unlink(path))
floor_check <- io_floor(path, 4096)
if (floor_check[["bytes"]] != length(one)) stop("the floor loop read ", floor_check[["bytes"]], " bytes")

cat(sprintf("R layer: %d rounds; buffers are the first 4096 bytes of %d corpus files; load average %s (2 cores)\n",
            rounds, length(heads), paste(strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3], collapse = " ")))
for (extra in c(TRUE, FALSE)) {
  options <- record(extra)
  cat(sprintf("extra = %s%s:\n", extra, if (extra) " (the default)" else ""))
  single <- race(c(
    list(engine = function() system.time(.Call(engine_only, list(one), options, reps))[["elapsed"]] / reps),
    list(routine = function() per_call(function() .Call(routine, one, options), reps)),
    list(sniff_raw = function() per_call(function() sniff_raw(one, extra = extra), reps))))
  if (extra) single_default <- single
  cat(sprintf("  one 4 KiB buffer (%d bytes):\n", length(one)))
  cat(sprintf("    engine alone (C loop)             %8.2f us\n", us(single$engine)))
  cat(sprintf("    bare routine (.Call, frame in C)  %8.2f us\n", us(single$routine)))
  cat(sprintf("    sniff_raw(extra = %-5s)           %8.2f us\n", extra, us(single$sniff_raw)))
  ratio <- stats::median(single$sniff_raw) / stats::median(single$routine)
  cat(sprintf("    sniff_raw / bare routine  %.2fx  (goal: at most 5x)  %s\n", ratio, verdict(ratio <= 5)))
  lists <- race(list(
    engine = function() system.time(.Call(engine_only, buffers, options, 1))[["elapsed"]],
    sniff_raw = function() system.time(sniff_raw(buffers, extra = extra))[["elapsed"]]))
  per_engine <- us(lists$engine) / n_list
  per_list <- us(lists$sniff_raw) / n_list
  cat(sprintf("  a list of %d buffers:\n", n_list))
  cat(sprintf("    engine alone                      %8.3f us per buffer\n", per_engine))
  cat(sprintf("    sniff_raw(list, extra = %-5s)     %8.3f us per buffer\n", extra, per_list))
  cat(sprintf("    sniff_raw(list) / engine  %.2fx per buffer, or engine + %.2f us  (goal: at most 1.5x + a small constant)  %s\n",
              per_list / per_engine, per_list - per_engine,
              verdict(per_list <= 1.5 * per_engine + 0.5)))
  paths <- race(list(
    floor = function() per_call(function() io_floor(path, 4096), 5000L),
    sniff_files = function() per_call(function() sniff_files(path, max_bytes = 4096, extra = extra, progress = FALSE), 5000L)))
  cat("  one path (4096 bytes read):\n")
  cat(sprintf("    I/O floor (io_floor: status, open, read, close) %8.2f us\n", us(paths$floor)))
  cat(sprintf("    sniff_files(max_bytes = 4096, extra = %-5s)   %8.2f us\n", extra, us(paths$sniff_files)))
  gap <- us(paths$sniff_files) - us(paths$floor)
  cat(sprintf("    sniff_files - floor       %.1f us  (goal: within 60 us)  %s\n", gap, verdict(gap <= 60)))
}

# A stream that has decided: a GIF header decides at once.
s <- sniffer()
gif <- c(charToRaw("GIF89a"), as.raw(c(1, 0, 1, 0, 0x80, 0, 0)))
if (is.null(sniffer_push(s, gif))) stop("the stream did not decide")
empty <- function() NULL
# The least any R function with sniffer_push()'s arguments can do: call the routine.
least <- function(s, chunk = NULL, final = FALSE) .Call(answer_routine, s, chunk, final)
reps_push <- 200000L
pushes <- race(list(
  empty = function() per_call(empty, reps_push),
  bare = function() per_call(function() .Call(answer_routine, s, NULL, FALSE), reps_push),
  least = function() per_call(function() least(s, gif), reps_push),
  push = function() per_call(function() sniffer_push(s), reps_push),
  push_chunk = function() per_call(function() sniffer_push(s, gif), reps_push)))
cat("a push to a stream that has decided (extra = TRUE, the default):\n")
cat(sprintf("  an empty R function call (the loop's own cost)      %6.3f us\n", us(pushes$empty)))
cat(sprintf("  the bare .Call of the cached answer                 %6.3f us\n", us(pushes$bare)))
cat(sprintf("  an R function of the same arguments that only calls it %6.3f us\n", us(pushes$least)))
cat(sprintf("  sniffer_push(s)                                     %6.3f us\n", us(pushes$push)))
cat(sprintf("  sniffer_push(s, chunk)                              %6.3f us\n", us(pushes$push_chunk)))
beyond <- us(pushes$push_chunk) - us(pushes$least)
cat(sprintf("  sniffer_push(s, chunk): R work beyond calling it    %6.3f us  (goal: well under 1 us)  %s\n",
            beyond, verdict(beyond < 0.5)))
cat(sprintf("  sniffer_push(s, chunk) / one sniff_raw() of 4 KiB   %6.3fx\n",
            us(pushes$push_chunk) / us(single_default$sniff_raw)))
