# Files by path: sniff_files() over warm files of /usr against the I/O floor, in one interleaved
# run. The floor is a plain C loop (io_floor_r.so, loaded into this R process through .C) that
# opens each file, reads its first 4096 bytes (or all of it) and closes it, with and without a
# status query first; sniff_files() runs at 4 KiB, at its default limit (64 KiB) and with no
# limit, on one thread and on two. After a warm-up round that fills the page cache, each round
# walks the list in chunks and runs every variant on every chunk, in an order that rotates from
# chunk to chunk, so that all meet the same load on a shared machine. Wall and CPU time (user +
# system of the whole process, so of every thread) per file are reported as the median of the
# rounds with their range, and ratios of medians against the floors. Then the peak memory of
# sniff_files() over 10^5 paths, each in a fresh R process, and, with --direct, the per-file sniff
# and the batch runner without R (files_direct) over the same list.
# Usage: Rscript bench/files.R --floor-lib=PATH [--direct=PATH] [--files=30000] [--rounds=7]
#        [--root=/usr] [--max-size=262144] [--memory-paths=100000], with the tarvok package on
#        .libPaths() (R_LIBS).
args <- commandArgs(trailingOnly = TRUE)
opt <- function(name, default) {
  hit <- grep(paste0("^--", name, "="), args, value = TRUE)
  if (length(hit)) sub(paste0("^--", name, "="), "", hit[1]) else default
}
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1]))

floor_lib <- opt("floor-lib", "build/bench/io_floor_r.so")
direct_bin <- opt("direct", "")
n_files <- as.integer(opt("files", "30000"))
rounds <- as.integer(opt("rounds", "7"))
root <- opt("root", "/usr")
max_size <- as.numeric(opt("max-size", "262144"))
memory_paths <- as.integer(opt("memory-paths", "100000"))
chunk_size <- 3000L

# The peak memory of one call, in a child process: Rscript bench/files.R --memory-child=THREADS.
memory_child <- opt("memory-child", "")
if (nzchar(memory_child)) {
  status_kib <- function(field) {
    line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
    as.numeric(gsub("[^0-9]", "", line))
  }
  paths <- readLines(opt("list", ""))
  paths <- rep_len(paths, memory_paths)
  invisible(tarvok::sniff_files(paths[1:100], progress = FALSE))
  invisible(gc())
  before <- status_kib("VmRSS")
  # Resets the peak to the current size (Linux 4.0 and later).
  reset <- tryCatch({ writeLines("5", "/proc/self/clear_refs"); TRUE }, error = function(e) FALSE)
  if (!reset) before <- status_kib("VmHWM")
  args <- list(paths, progress = FALSE)
  if ("threads" %in% names(formals(tarvok::sniff_files))) args$threads <- as.integer(memory_child)
  res <- do.call(tarvok::sniff_files, args)
  cat(sprintf("%.1f %d\n", (status_kib("VmHWM") - before) / 1024, nrow(res)))
  quit(save = "no")
}

# Regular files of at most max_size bytes under root, spread over the whole tree.
usr_files <- function(root, n, max_size) {
  all <- list.files(root, recursive = TRUE, full.names = TRUE, all.files = TRUE, no.. = TRUE)
  info <- file.info(all, extra_cols = FALSE)
  ok <- !is.na(info$isdir) & !info$isdir & info$size <= max_size & file.access(all, 4) == 0
  files <- sort(all[ok])
  if (length(files) < n) stop("only ", length(files), " files under ", root)
  files[unique(round(seq(1, length(files), length.out = n)))]
}
paths <- usr_files(root, n_files, max_size)
list_file <- tempfile("tarvok-bench-list-", fileext = ".txt")
writeLines(paths, list_file)
chunks <- split(paths, (seq_along(paths) - 1L) %/% chunk_size)
cat(sprintf("files by path: %d regular files of %s (at most %.0f KiB, %.1f MiB), warm, %d rounds, chunks of %d\n",
            length(paths), root, max_size / 1024, sum(file.size(paths)) / 2^20, rounds, chunk_size))
cat(sprintf("  load average before: %s\n", paste(readLines("/proc/loadavg"), collapse = " ")))

dyn.load(floor_lib)
floor_run <- function(max_bytes, with_stat) function(p) {
  out <- .C("io_floor_paths", p, length(p), as.double(max_bytes), as.integer(with_stat),
            seconds = 0, cpu = 0, failed = 0L)
  if (out$failed) stop(out$failed, " files could not be opened by the floor loop")
  c(wall = out$seconds, cpu = out$cpu)
}
# Whether this build of the package takes `threads`; without it the two-thread rows are left out.
has_threads <- "threads" %in% names(formals(tarvok::sniff_files))
sniff_run <- function(max_bytes, threads) function(p) {
  res <- NULL
  args <- list(p, max_bytes = max_bytes, progress = FALSE)
  if (has_threads) args$threads <- threads
  t <- system.time(res <- do.call(tarvok::sniff_files, args))
  bad <- sum(!is.na(res$error))
  if (bad) stop(bad, " files failed in sniff_files(): ", res$error[!is.na(res$error)][1])
  c(wall = t[["elapsed"]], cpu = t[["user.self"]] + t[["sys.self"]])
}
variants <- list(
  "floor: open, read 4 KiB, close"          = floor_run(4096, FALSE),
  "floor: status, open, read 4 KiB, close"  = floor_run(4096, TRUE),
  "floor: status, open, read all, close"    = floor_run(0, TRUE),
  "sniff_files(max_bytes = 4096)"           = sniff_run(4096, 1L),
  "sniff_files() (64 KiB)"                  = sniff_run(65536, 1L),
  "sniff_files(max_bytes = Inf)"            = sniff_run(Inf, 1L),
  "sniff_files(max_bytes = 4096, threads = 2)" = sniff_run(4096, 2L),
  "sniff_files(threads = 2) (64 KiB)"       = sniff_run(65536, 2L)
)
if (!has_threads) variants <- variants[1:6]
keys <- names(variants)

# Warm-up: page cache, code.
for (f in variants) invisible(f(paths))

wall <- matrix(0, rounds, length(keys), dimnames = list(NULL, keys))
cpu <- wall
for (r in seq_len(rounds)) {
  for (k in seq_along(chunks)) {
    order <- (seq_along(keys) + r + k) %% length(keys) + 1L
    for (v in order) {
      t <- variants[[v]](chunks[[k]])
      wall[r, v] <- wall[r, v] + t[["wall"]]
      cpu[r, v] <- cpu[r, v] + t[["cpu"]]
    }
  }
}
per_file <- 1e6 / length(paths)
cat(sprintf("  %-44s %22s %22s\n", "per file, median [range] of rounds", "wall us", "CPU us"))
for (v in keys) {
  cat(sprintf("  %-44s %7.2f [%5.2f-%5.2f] %7.2f [%5.2f-%5.2f]\n", v,
              median(wall[, v]) * per_file, min(wall[, v]) * per_file, max(wall[, v]) * per_file,
              median(cpu[, v]) * per_file, min(cpu[, v]) * per_file, max(cpu[, v]) * per_file))
}
# A ratio of two variants: of the medians, and the range of the per-round ratios.
ratio <- function(m, a, b) {
  per_round <- m[, a] / m[, b]
  c(median(m[, a]) / median(m[, b]), min(per_round), max(per_round))
}
show <- function(label, m, a, b, goal = NA) {
  x <- ratio(m, a, b)
  verdict <- if (is.na(goal)) "" else sprintf("  (goal: at most %.2fx)  %s", goal, if (x[1] <= goal) "MET" else "NOT MET")
  cat(sprintf("  %-62s %5.2fx [%4.2f-%4.2f]%s\n", label, x[1], x[2], x[3], verdict))
}
f0 <- keys[1]; fs <- keys[2]; fa <- keys[3]
cat("ratios of medians [range of the per-round ratios]\n")
cat(" CPU per file, one thread:\n")
show("sniff_files(max_bytes = 4096) / floor with status", cpu, keys[4], fs, 1.15)
show("sniff_files() at 64 KiB / floor with status", cpu, keys[5], fs, 1.3)
show("sniff_files(max_bytes = Inf) / floor with status, read all", cpu, keys[6], fa)
show("sniff_files(max_bytes = 4096) / floor without status", cpu, keys[4], f0)
show("sniff_files() at 64 KiB / floor without status", cpu, keys[5], f0)
show("floor with status / floor without", cpu, fs, f0)
cat(" wall per file, one thread:\n")
show("sniff_files(max_bytes = 4096) / floor with status", wall, keys[4], fs, 1.15)
show("sniff_files() at 64 KiB / floor with status", wall, keys[5], fs, 1.3)
show("sniff_files(max_bytes = Inf) / floor with status, read all", wall, keys[6], fa)
if (has_threads) {
cat(" wall per file, two threads against the single-threaded floor:\n")
show("sniff_files(max_bytes = 4096, threads = 2) / floor with status", wall, keys[7], fs, 0.65)
show("sniff_files(threads = 2) at 64 KiB / floor with status", wall, keys[8], fs, 0.65)
show("sniff_files(threads = 2) at 64 KiB / floor without status", wall, keys[8], f0)
show("sniff_files(threads = 2) / sniff_files() at 64 KiB", wall, keys[8], keys[5])
} else {
  cat(" two threads: this build of sniff_files() takes no `threads`; see files_direct below\n")
}
cat(sprintf("  load average after: %s\n", paste(readLines("/proc/loadavg"), collapse = " ")))

# Peak memory: each in a fresh R process, so that nothing earlier counts.
rscript <- file.path(R.home("bin"), "Rscript")
for (threads in if (has_threads) c(1L, 2L) else 1L) {
  out <- system2(rscript, c(shQuote(script), paste0("--memory-child=", threads),
                            paste0("--list=", shQuote(list_file)),
                            paste0("--memory-paths=", memory_paths)), stdout = TRUE)
  got <- strsplit(tail(out, 1), " ")[[1]]
  mib <- as.numeric(got[1])
  cat(sprintf("peak memory of sniff_files(threads = %d) over %d paths: +%.1f MiB (%s rows)  (goal: at most +20 MiB)  %s\n",
              threads, memory_paths, mib, got[2], if (!is.na(mib) && mib <= 20) "MET" else "NOT MET"))
}

if (nzchar(direct_bin)) {
  out <- system2(direct_bin, c(shQuote(list_file), paste0("--rounds=", rounds)), stdout = TRUE)
  cat(out, sep = "\n")
}
unlink(list_file)
