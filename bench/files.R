# Files by path: sniff_files() over files of /usr against the I/O floor, in one interleaved run.
# The floor is a plain C loop (io_floor_r.so, loaded into this R process and called through
# io_floor() of bench/floor.R) that opens each file, reads its first bytes and closes it, with and
# without a status query first. sniff_files() runs as users run it (the defaults: extra = TRUE,
# the extended context, 64 KiB, one thread) beside extra = FALSE, at 4 KiB, at 64 KiB and with no
# limit, and on two threads.
#
# Warm: after a warm-up round that fills the page cache, each round walks the list in chunks and
# runs every variant on every chunk, in an order that rotates from chunk to chunk, so that all
# meet the same load on a shared machine. Cold: a separate, smaller list whose cached pages are
# dropped (posix_fadvise) before every variant, so reading from the disk bounds the work; there
# one, two and four threads race the floor. Wall and CPU time (user + system of the whole process, so
# of every thread) per file are the median of the rounds with their range; ratios are of medians.
# Then the peak memory of sniff_files() over 10^6 paths, each in a fresh R process, and, with
# --direct, the per-file sniff and the batch runner without R (files_direct) over the same list,
# and the cold list beside the floor on one, two and four threads.
# Usage: Rscript bench/files.R --floor-lib=PATH [--direct=PATH] [--files=20000] [--rounds=5]
#        [--cold-files=2000] [--cold-rounds=3] [--root=/usr] [--max-size=262144]
#        [--memory-paths=1000000], with the tarvok package on .libPaths() (R_LIBS).
args <- commandArgs(trailingOnly = TRUE)
opt <- function(name, default) {
  hit <- grep(paste0("^--", name, "="), args, value = TRUE)
  if (length(hit)) sub(paste0("^--", name, "="), "", hit[1]) else default
}
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1]))
source(file.path(dirname(script), "floor.R"))

floor_lib <- opt("floor-lib", "build/bench/io_floor_r.so")
direct_bin <- opt("direct", "")
n_files <- as.integer(opt("files", "20000"))
rounds <- as.integer(opt("rounds", "5"))
n_cold <- as.integer(opt("cold-files", "2000"))
cold_rounds <- as.integer(opt("cold-rounds", "3"))
root <- opt("root", "/usr")
max_size <- as.numeric(opt("max-size", "262144"))
memory_paths <- as.integer(opt("memory-paths", "1000000"))
chunk_size <- 2000L
# The walk over `root` looks at no more entries than this, however large the tree.
max_entries <- 600000L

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
  res <- tarvok::sniff_files(paths, progress = FALSE, threads = as.integer(memory_child))
  cat(sprintf("%.1f %d %.1f\n", (status_kib("VmHWM") - before) / 1024, nrow(res),
              as.numeric(utils::object.size(res)) / 2^20))
  quit(save = "no")
}

# Regular files of at most max_size bytes under root, readable, spread over the tree. The walk
# goes folder level by folder level, never follows a symbolic link (so loops such as X11 -> . or
# build -> .. are never entered, and no file is listed twice) and stops after max_entries entries.
tree_files <- function(root, max_size, max_entries) {
  level <- root
  found <- character()
  looked <- 0L
  while (length(level) && looked < max_entries) {
    entries <- list.files(level, full.names = TRUE, all.files = TRUE, no.. = TRUE)
    if (looked + length(entries) > max_entries) entries <- entries[seq_len(max_entries - looked)]
    looked <- looked + length(entries)
    entries <- entries[!nzchar(Sys.readlink(entries))]
    info <- file.info(entries, extra_cols = FALSE)
    dir <- !is.na(info$isdir) & info$isdir
    regular <- !is.na(info$isdir) & !info$isdir & info$size <= max_size
    found <- c(found, entries[regular])
    level <- entries[dir]
  }
  found <- found[file.access(found, 4) == 0]
  sort(found)
}
spread <- function(files, n) files[unique(round(seq(1, length(files), length.out = n)))]

dyn.load(floor_lib)
all_files <- tree_files(root, max_size, max_entries)
if (length(all_files) < n_files + n_cold) {
  stop("only ", length(all_files), " regular files under ", root)
}
# The cold list takes files the warm list leaves out, so the warm rounds never warm them.
paths <- spread(all_files, n_files)
cold_paths <- spread(setdiff(all_files, paths), n_cold)
list_file <- tempfile("tarvok-bench-list-", fileext = ".txt")
writeLines(paths, list_file)
chunks <- split(paths, (seq_along(paths) - 1L) %/% chunk_size)
load_now <- function() paste(strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3], collapse = " ")
cat(sprintf("files by path: %d regular files of %s (at most %.0f KiB, %.1f MiB; %d found), warm, %d rounds, chunks of %d\n",
            length(paths), root, max_size / 1024, sum(file.size(paths)) / 2^20, length(all_files),
            rounds, chunk_size))
cat(sprintf("  options: sniff_files(path, progress = FALSE, ...) with the defaults (extra = TRUE, context = \"extended\", max_bytes = 65536, threads = 1) unless a row says otherwise\n"))
cat(sprintf("  load average before: %s (2 cores)\n", load_now()))

floor_run <- function(max_bytes, with_stat) function(p) {
  out <- io_floor(p, max_bytes, with_stat)
  if (out[["failed"]]) stop(out[["failed"]], " files could not be opened by the floor loop")
  out[c("wall", "cpu")]
}
sniff_run <- function(...) function(p) {
  res <- NULL
  t <- io_time(res <- tarvok::sniff_files(p, progress = FALSE, ...))
  bad <- sum(!is.na(res$error))
  if (bad) stop(bad, " files failed in sniff_files(): ", res$error[!is.na(res$error)][1])
  t
}
variants <- list(
  "floor: open, read 4 KiB, close"             = floor_run(4096, FALSE),
  "floor: status, open, read 4 KiB, close"     = floor_run(4096, TRUE),
  "floor: status, open, read 64 KiB, close"    = floor_run(65536, TRUE),
  "floor: status, open, read all, close"       = floor_run(Inf, TRUE),
  "sniff_files(max_bytes = 4096)"              = sniff_run(max_bytes = 4096),
  "sniff_files(max_bytes = 4096, extra = F)"   = sniff_run(max_bytes = 4096, extra = FALSE),
  "sniff_files()  [64 KiB]"                    = sniff_run(),
  "sniff_files(extra = F)  [64 KiB]"           = sniff_run(extra = FALSE),
  "sniff_files(max_bytes = Inf)"               = sniff_run(max_bytes = Inf),
  "sniff_files(threads = 2)  [64 KiB]"         = sniff_run(threads = 2L)
)
keys <- names(variants)
k_floor0 <- keys[1]; k_floor <- keys[2]; k_floor64 <- keys[3]; k_floor_all <- keys[4]
k_4k <- keys[5]; k_4k_off <- keys[6]; k_64k <- keys[7]; k_64k_off <- keys[8]; k_inf <- keys[9]
k_two <- keys[10]

# Runs `variants` over `chunks` for `rounds` rounds in a rotating order; `before` runs ahead of
# every variant on every chunk (not timed). Returns the wall and CPU seconds per round.
race <- function(variants, chunks, rounds, before = function(p) NULL) {
  keys <- names(variants)
  wall <- matrix(0, rounds, length(keys), dimnames = list(NULL, keys))
  cpu <- wall
  for (r in seq_len(rounds)) {
    for (k in seq_along(chunks)) {
      order <- (seq_along(keys) + r + k) %% length(keys) + 1L
      for (v in order) {
        before(chunks[[k]])
        t <- variants[[v]](chunks[[k]])
        wall[r, v] <- wall[r, v] + t[["wall"]]
        cpu[r, v] <- cpu[r, v] + t[["cpu"]]
      }
    }
  }
  list(wall = wall, cpu = cpu)
}
table_of <- function(m, n) {
  per_file <- 1e6 / n
  cat(sprintf("  %-44s %22s %22s\n", "per file, median [range] of rounds", "wall us", "CPU us"))
  for (v in colnames(m$wall)) {
    w <- m$wall[, v] * per_file
    c <- m$cpu[, v] * per_file
    cat(sprintf("  %-44s %7.2f [%6.2f-%6.2f] %7.2f [%6.2f-%6.2f]\n", v, median(w), min(w), max(w),
                median(c), min(c), max(c)))
  }
}
# A ratio of two variants: of the medians, and the range of the per-round ratios.
show <- function(label, m, a, b, goal = NA) {
  per_round <- m[, a] / m[, b]
  x <- median(m[, a]) / median(m[, b])
  verdict <- if (is.na(goal)) "" else sprintf("  (goal: at most %.2fx)  %s", goal, if (x <= goal) "MET" else "NOT MET")
  cat(sprintf("  %-66s %5.2fx [%4.2f-%4.2f]%s\n", label, x, min(per_round), max(per_round), verdict))
}

for (f in variants) invisible(f(paths))  # warm-up: page cache, code
warm <- race(variants, chunks, rounds)
table_of(warm, length(paths))
cat("ratios of medians [range of the per-round ratios]; the floor: status, open, read 4 KiB, close\n")
cat(" CPU per file, one thread:\n")
show("sniff_files(max_bytes = 4096) / floor", warm$cpu, k_4k, k_floor, 1.25)
show("sniff_files() at 64 KiB / floor", warm$cpu, k_64k, k_floor, 1.35)
show("sniff_files(max_bytes = 4096, extra = FALSE) / floor", warm$cpu, k_4k_off, k_floor)
show("sniff_files(extra = FALSE) at 64 KiB / floor", warm$cpu, k_64k_off, k_floor)
show("sniff_files() at 64 KiB / floor reading 64 KiB", warm$cpu, k_64k, k_floor64, 1.5)
show("sniff_files(max_bytes = Inf) / floor reading all", warm$cpu, k_inf, k_floor_all)
show("sniff_files(max_bytes = 4096) / extra = FALSE", warm$cpu, k_4k, k_4k_off)
show("sniff_files() / extra = FALSE at 64 KiB", warm$cpu, k_64k, k_64k_off)
show("floor with status / floor without", warm$cpu, k_floor, k_floor0)
cat(" wall per file:\n")
show("sniff_files(max_bytes = 4096) / floor", warm$wall, k_4k, k_floor, 1.25)
show("sniff_files() at 64 KiB / floor", warm$wall, k_64k, k_floor, 1.35)
show("sniff_files(threads = 2) / sniff_files() at 64 KiB, warm", warm$wall, k_two, k_64k)
show("sniff_files(threads = 2) at 64 KiB / floor, warm", warm$wall, k_two, k_floor)
cat(sprintf("  load average after: %s\n", load_now()))

# Cold: every variant reads files whose cached pages were just dropped.
cold_variants <- list(
  "floor: status, open, read 4 KiB, close" = floor_run(4096, TRUE),
  "sniff_files()  [64 KiB]"                = sniff_run(),
  "sniff_files(threads = 2)  [64 KiB]"     = sniff_run(threads = 2L),
  "sniff_files(threads = 4)  [64 KiB]"     = sniff_run(threads = 4L)
)
if (n_cold > 0 && io_evict(cold_paths) == 0) {
  cold_chunks <- split(cold_paths, (seq_along(cold_paths) - 1L) %/% 500L)
  cat(sprintf("files by path, cold: %d other regular files of %s (%.1f MiB), their pages dropped before each variant, %d rounds; load average %s\n",
              length(cold_paths), root, sum(file.size(cold_paths)) / 2^20, cold_rounds, load_now()))
  cold <- race(cold_variants, cold_chunks, cold_rounds, before = function(p) io_evict(p))
  table_of(cold, length(cold_paths))
  show("sniff_files(threads = 2) / sniff_files(), cold, wall", cold$wall, 3, 2, 0.6)
  show("sniff_files() / floor, cold, wall", cold$wall, 2, 1)
  show("sniff_files(threads = 2) / floor, cold, wall", cold$wall, 3, 1)
  show("sniff_files(threads = 4) / sniff_files(), cold, wall", cold$wall, 4, 2)
  cat(sprintf("  load average after: %s\n", load_now()))
} else {
  cat("files by path, cold: not run (the cached pages of the files cannot be dropped here)\n")
}

# Peak memory: each in a fresh R process, so that nothing earlier counts.
rscript <- file.path(R.home("bin"), "Rscript")
for (threads in c(1L, 2L)) {
  out <- system2(rscript, c(shQuote(script), paste0("--memory-child=", threads),
                            paste0("--list=", shQuote(list_file)),
                            paste0("--memory-paths=", memory_paths)), stdout = TRUE)
  got <- as.numeric(strsplit(tail(out, 1), " ")[[1]])
  cat(sprintf("peak memory of sniff_files(threads = %d) over %d paths: +%.1f MiB (%.0f rows; the result frame %.1f MiB)  (goal: at most +110 MiB)  %s\n",
              threads, memory_paths, got[1], got[2], got[3],
              if (!is.na(got[1]) && got[1] <= 110) "MET" else "NOT MET"))
}

if (nzchar(direct_bin)) {
  # The cold list follows the warm one: files_direct races the floor against the batch runner
  # on one, two and four threads over its last --cold paths, with their pages dropped.
  both_file <- tempfile("tarvok-bench-both-", fileext = ".txt")
  writeLines(c(paths, cold_paths), both_file)
  for (max in c(4096, 65536)) {
    cold_arg <- if (max == 65536 && n_cold > 0) paste0("--cold=", length(cold_paths))
    out <- system2(direct_bin, c(shQuote(if (is.null(cold_arg)) list_file else both_file),
                                 paste0("--rounds=", rounds), paste0("--max=", max), cold_arg),
                   stdout = TRUE)
    cat(out, sep = "\n")
  }
  unlink(both_file)
}
unlink(list_file)
