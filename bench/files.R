# Files by path: sniff_files() over ~10,000 small files with max_bytes = 4096, against
#   the I/O floor: a plain C loop that opens each file, reads the same 4096 bytes and closes it,
#     loaded into this R process (io_floor_r.so, through .C) and timed by its own clock, and
#   `file --mime-type -f LIST` over the same list (timed as the whole command, as users run it).
# After a warm-up round that fills the page cache, each round walks the list in chunks of 1000
# paths and runs the floor and sniff_files() on every chunk, alternating which goes first, so that
# both meet the same load on a shared machine; `file` then runs once over the whole list. The
# median of the rounds is reported.
# With --direct=PATH it then runs files_direct over the same tree: the per-file sniff without R
# against the I/O floor with and without a status query.
# Usage: Rscript bench/files.R --floor-lib=PATH [--direct=PATH] [--files=10000] [--rounds=7]
#        [--corpus=DIR], with the tarvok package on .libPaths() (R_LIBS).
args <- commandArgs(trailingOnly = TRUE)
opt <- function(name, default) {
  hit <- grep(paste0("^--", name, "="), args, value = TRUE)
  if (length(hit)) sub(paste0("^--", name, "="), "", hit[1]) else default
}
script_dir <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])))
source(file.path(script_dir, "make_tree.R"))

floor_lib <- opt("floor-lib", "build/bench/io_floor_r.so")
direct_bin <- opt("direct", "")
n_files <- as.integer(opt("files", "10000"))
rounds <- as.integer(opt("rounds", "7"))
chunk_size <- 1000L
max_bytes <- 4096L
shared <- Sys.getenv("TARVOK_SHARED", file.path(getwd(), "..", "shared"))
corpus <- opt("corpus", file.path(shared, "corpus"))

tree <- tempfile("tarvok-bench-tree-")
on.exit(unlink(tree, recursive = TRUE), add = TRUE)
paths <- make_tree(corpus, tree, n_files)
list_file <- file.path(tree, "list.txt")
writeLines(paths, list_file)
chunks <- split(paths, (seq_along(paths) - 1L) %/% chunk_size)
cat(sprintf("files by path: %d files (%.1f MiB, corpus files of at most 64 KiB), max_bytes = %d, %d rounds\n",
            length(paths), sum(file.size(paths)) / 2^20, max_bytes, rounds))

dyn.load(floor_lib)
have_tarvok <- requireNamespace("tarvok", quietly = TRUE) &&
  exists("sniff_files", envir = asNamespace("tarvok"), inherits = FALSE)
have_file <- nzchar(Sys.which("file"))

run_floor <- function(p) {
  out <- .C("io_floor_paths", p, length(p), max_bytes, seconds = 0, failed = 0L)
  if (out$failed) stop(out$failed, " files could not be opened by the floor loop")
  out$seconds
}
run_tarvok <- function(p) {
  res <- NULL
  t <- system.time(res <- tarvok::sniff_files(p, max_bytes = max_bytes, progress = FALSE))[["elapsed"]]
  bad <- sum(!is.na(res$error))
  if (bad) stop(bad, " files failed in sniff_files()")
  t
}
run_file <- function() {
  system.time(system2("file", c("--mime-type", "-f", shQuote(list_file)), stdout = FALSE))[["elapsed"]]
}

# Warm-up: page cache, code, the magic database.
invisible(run_floor(paths))
if (have_tarvok) invisible(run_tarvok(paths))
if (have_file) invisible(run_file())

times <- list(floor = numeric(0), tarvok = numeric(0), file = numeric(0))
for (r in seq_len(rounds)) {
  t_floor <- 0
  t_tarvok <- 0
  for (k in seq_along(chunks)) {
    if (have_tarvok && (r + k) %% 2 == 0) t_tarvok <- t_tarvok + run_tarvok(chunks[[k]])
    t_floor <- t_floor + run_floor(chunks[[k]])
    if (have_tarvok && (r + k) %% 2 == 1) t_tarvok <- t_tarvok + run_tarvok(chunks[[k]])
  }
  times$floor <- c(times$floor, t_floor)
  if (have_tarvok) times$tarvok <- c(times$tarvok, t_tarvok)
  if (have_file) times$file <- c(times$file, run_file())
}
med <- vapply(times, function(x) if (length(x)) stats::median(x) else NA_real_, numeric(1))
rate <- function(t) length(paths) / t
line <- function(label, s) cat(sprintf("  %-40s %8.3f s  %9.0f files/s\n", label, med[[s]], rate(med[[s]])))
line("I/O floor (open, read 4096 bytes, close)", "floor")
if (have_tarvok) line("tarvok::sniff_files(max_bytes = 4096)", "tarvok") else
  cat("  tarvok::sniff_files                      not in this build of the package: not measured\n")
if (have_file) line("file --mime-type -f LIST", "file") else cat("  file                                     not installed: not measured\n")
if (have_tarvok) {
  r_floor <- med[["tarvok"]] / med[["floor"]]
  cat(sprintf("  sniff_files / I/O floor  %.2fx  (goal: within 1.5x)  %s\n", r_floor,
              if (r_floor <= 1.5) "MET" else "NOT MET"))
  if (have_file) {
    r_file <- med[["file"]] / med[["tarvok"]]
    cat(sprintf("  file / sniff_files       %.1fx  (goal: at least 20x)  %s\n", r_file,
                if (r_file >= 20) "MET" else "NOT MET"))
  }
}
if (have_file) cat(sprintf("  file / I/O floor         %.1fx\n", med[["file"]] / med[["floor"]]))
if (nzchar(direct_bin)) {
  out <- system2(direct_bin, c(shQuote(list_file), paste0("--rounds=", rounds)), stdout = TRUE)
  cat(out, sep = "\n")
}
