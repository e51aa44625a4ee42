# URLs: sniff_url() as users run it (its defaults: 64 KiB heads, ranges, 8 transfers at a time,
# extra = TRUE) against local servers started here (bench/url_server.py, in processes of their
# own).
#
# 1. Many URLs: one sniff_url() call over N URLs against a loop of N single-URL calls, on a
#    server that refuses ranges, one that answers them (both bench/url_server.py), and the same
#    answering each request `--latency-ms` late (default 20: an object store's time to the first byte, where many
#    transfers at once pay off; on the loopback alone the client's own work bounds both ways).
#    The files are copies of the package's sample files (generated data is fine for speed).
#    The two ways alternate over `--rounds` rounds; wall and CPU time per URL are medians, the
#    ratio is of the wall medians. Wall time on a shared machine is at the mercy of its load,
#    which is printed.
# 2. Bytes: a 50 MB ZIP-based document and a 50 MB Parquet file (built here), sniffed with
#    complete = TRUE by ranges, against the bytes of a download (the file's size). Types and
#    completeness are printed so the saving is seen to cost nothing.
# Usage: Rscript bench/url.R [--urls=1000] [--rounds=3] [--big-mb=50] [--latency-ms=20], with
#        the tarvok package on .libPaths() (R_LIBS); it sources the test suite's helpers.
args <- commandArgs(trailingOnly = TRUE)
opt <- function(name, default) {
  hit <- grep(paste0("^--", name, "="), args, value = TRUE)
  if (length(hit)) sub(paste0("^--", name, "="), "", hit[1]) else default
}
n_urls <- as.integer(opt("urls", "1000"))
rounds <- as.integer(opt("rounds", "3"))
big_mb <- as.numeric(opt("big-mb", "50"))
latency <- as.numeric(opt("latency-ms", "20")) / 1000
for (pkg in c("curl", "httpuv", "processx")) {
  if (!requireNamespace(pkg, quietly = TRUE)) {
    cat("url: the", pkg, "package is missing; skipped\n")
    quit(status = 0)
  }
}
suppressPackageStartupMessages(library(tarvok))
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1]))
helpers <- file.path(dirname(script), "..", "tests", "testthat")
source(file.path(helpers, "helper-server.R"))  # wait_for_server(), stop_server()
source(file.path(helpers, "helper-zip.R"))

dir <- tempfile("bench-url")
dir.create(dir)
samples <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
names <- sprintf("f%04d-%s", seq_len(n_urls), basename(rep_len(samples, n_urls)))
invisible(file.copy(rep_len(samples, n_urls), file.path(dir, names)))

# The big files: a document whose parts lie before a 50 MB body, and a Parquet file whose
# footer (metadata, its length, "PAR1") ends it.
big <- big_mb * 2^20
writeBin(docx_zip(200, big), file.path(dir, "big.docx"))
con <- file(file.path(dir, "big.parquet"), "wb")
writeBin(charToRaw("PAR1"), con)
block <- as.raw(rep_len(0:255, 2^20))
for (i in seq_len(big_mb)) writeBin(block, con)
footer <- as.raw(rep_len(1:200, 4096))
writeBin(c(footer, as.raw(c(0, 16, 0, 0)), charToRaw("PAR1")), con)
close(con)

# The servers: bench/url_server.py answering ranges, at once and `latency` late (threads, so
# that delays overlap), and refusing them. (httpuv's static files are no fair server here: on a
# kept connection each answer waits for a delayed acknowledgement, some 40 ms.)
python <- Sys.which("python3")
if (!nzchar(python)) {
  cat("url: python3 is missing; skipped\n")
  quit(status = 0)
}
start_server <- function(latency_ms, ...) {
  port <- httpuv::randomPort(host = "127.0.0.1")
  process <- processx::process$new(python, c(file.path(dirname(script), "url_server.py"), dir,
                                              port, sprintf("--latency-ms=%g", latency_ms), ...))
  url <- sprintf("http://127.0.0.1:%d", port)
  wait_for_server(paste0(url, "/none"))
  list(process = process, url = url)
}
# processx ends the servers with this R process at the latest.
server <- start_server(0)
whole <- start_server(0, "--no-ranges")
remote <- start_server(1000 * latency)

cat(sprintf("sniff_url() over %d URLs (%d sample files repeated), median of %d rounds\n",
            n_urls, length(samples), rounds))
servers <- list(
  "no ranges" = paste0(whole$url, "/", names),
  "ranges" = paste0(server$url, "/", names),
  "ranges, late" = paste0(remote$url, "/", names)
)
names(servers)[3] <- sprintf("ranges, %.0f ms late", 1000 * latency)
load <- function() {
  avg <- tryCatch(readLines("/proc/loadavg", n = 1L), error = function(e) "unknown")
  strsplit(avg, " ")[[1]][1]
}
cat(sprintf("  load average before: %s on %s cores\n", load(), parallel::detectCores()))
timed <- function(expr) {
  t <- system.time(expr)
  c(wall = t[["elapsed"]], cpu = t[["user.self"]] + t[["sys.self"]])
}
for (label in names(servers)) {
  urls <- servers[[label]]
  one <- NULL
  many <- NULL
  for (r in seq_len(rounds)) {
    many <- rbind(many, timed(res <- sniff_url(urls, progress = FALSE)))
    one <- rbind(one, timed(for (u in urls) sniff_url(u)))
  }
  stopifnot(all(is.na(res$error)))
  per <- function(x) 1000 * stats::median(x) / n_urls
  cat(sprintf(paste0("  %-20s one call: %6.2f ms/URL wall, %5.2f CPU   ",
                     "loop of single calls: %6.2f ms/URL wall, %5.2f CPU   ratio %.1fx\n"),
              label, per(many[, "wall"]), per(many[, "cpu"]), per(one[, "wall"]),
              per(one[, "cpu"]), stats::median(one[, "wall"]) / stats::median(many[, "wall"])))
}
cat(sprintf("  load average after: %s\n", load()))

cat(sprintf("\nbytes transferred: sniff_url(url, complete = TRUE) by ranges against a download\n"))
for (name in c("big.docx", "big.parquet")) {
  size <- file.size(file.path(dir, name))
  res <- sniff_url(paste0(server$url, "/", name), complete = TRUE)
  cat(sprintf("  %-12s %9.0f bytes of %10.0f (%6.0fx fewer)  type %s, complete %s\n", name,
              res$bytes, size, size / res$bytes, res$type, res$complete))
}
invisible(stop_server(server))
invisible(stop_server(remote))
invisible(stop_server(whole))
unlink(dir, recursive = TRUE)
