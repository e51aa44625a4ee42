# URLs: sniff_url() as users run it (its defaults: 64 KiB heads, ranges, 8 transfers at a time,
# extra = TRUE) against a local server started here (the test suite's, tests/testthat/
# helper-server.R, in a process of its own).
#
# 1. Many URLs: one sniff_url() call over N URLs against a loop of N single-URL calls, on a
#    server that refuses ranges (httpuv's static files, served from its own thread), one that
#    answers them (an R handler in its own process), and the same answering each request
#    `--latency-ms` late (default 20: an object store's time to the first byte, where many
#    transfers at once pay off; on the loopback alone the client's own work bounds both ways). The files are copies of the package's sample files
#    (generated data is fine for speed). The two ways alternate over `--rounds` rounds; wall
#    time per URL is the median, the ratio is of medians.
# 2. Bytes: a 50 MB ZIP-based document and a 50 MB Parquet file (built here), sniffed with
#    complete = TRUE by ranges, against the bytes of a download (the file's size). Types and
#    completeness are printed so the saving is seen to cost nothing.
# Usage: Rscript bench/url.R [--urls=1000] [--rounds=3] [--big-mb=50] [--latency-ms=20], with
#        the tarvok package
#        on .libPaths() (R_LIBS); run from the source tree (it sources the test helpers).
args <- commandArgs(trailingOnly = TRUE)
opt <- function(name, default) {
  hit <- grep(paste0("^--", name, "="), args, value = TRUE)
  if (length(hit)) sub(paste0("^--", name, "="), "", hit[1]) else default
}
n_urls <- as.integer(opt("urls", "1000"))
rounds <- as.integer(opt("rounds", "3"))
big_mb <- as.numeric(opt("big-mb", "50"))
latency <- as.numeric(opt("latency-ms", "20")) / 1000
for (pkg in c("curl", "httpuv", "callr", "promises", "later")) {
  if (!requireNamespace(pkg, quietly = TRUE)) {
    cat("url: the", pkg, "package is missing; skipped\n")
    quit(status = 0)
  }
}
suppressPackageStartupMessages(library(tarvok))
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1]))
helpers <- file.path(dirname(script), "..", "tests", "testthat")
source(file.path(helpers, "helper-server.R"))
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

server <- start_http_server(dir, lifetime = 3600)
on.exit(stop_server(server), add = TRUE)
remote <- start_http_server(dir, lifetime = 3600, latency = latency)
on.exit(stop_server(remote), add = TRUE)
static_port <- httpuv::randomPort(host = "127.0.0.1")
static <- httpuv::startServer("127.0.0.1", static_port,
                              list(staticPaths = list("/s" = httpuv::staticPath(dir))))
on.exit(httpuv::stopServer(static), add = TRUE)

cat(sprintf("sniff_url() over %d URLs (%d sample files repeated), median of %d rounds\n",
            n_urls, length(samples), rounds))
servers <- list(
  "no ranges, static" = sprintf("http://127.0.0.1:%d/s/%s", static_port, names),
  "ranges, R handler" = paste0(server$url, "/range/", names),
  "ranges, +latency" = paste0(remote$url, "/range/", names)
)
names(servers)[3] <- sprintf("ranges, %.0f ms late", 1000 * latency)
for (label in names(servers)) {
  urls <- servers[[label]]
  one <- numeric(0)
  many <- numeric(0)
  for (r in seq_len(rounds)) {
    many <- c(many, system.time(res <- sniff_url(urls, progress = FALSE))[["elapsed"]])
    one <- c(one, system.time(for (u in urls) sniff_url(u))[["elapsed"]])
  }
  stopifnot(all(is.na(res$error)))
  cat(sprintf("  %-20s one call: %6.3f ms/URL [%.3f-%.3f]   loop of single calls: %6.3f ms/URL [%.3f-%.3f]   ratio %.1fx\n",
              label, 1000 * median(many) / n_urls, 1000 * min(many) / n_urls,
              1000 * max(many) / n_urls, 1000 * median(one) / n_urls,
              1000 * min(one) / n_urls, 1000 * max(one) / n_urls, median(one) / median(many)))
}

cat(sprintf("\nbytes transferred: sniff_url(url, complete = TRUE) by ranges against a download\n"))
for (name in c("big.docx", "big.parquet")) {
  size <- file.size(file.path(dir, name))
  res <- sniff_url(paste0(server$url, "/range/", name), complete = TRUE)
  cat(sprintf("  %-12s %9.0f bytes of %10.0f (%6.0fx fewer)  type %s, complete %s\n", name,
              res$bytes, size, size / res$bytes, res$type, res$complete))
}
