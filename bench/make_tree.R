# Builds a tree of small files for the files-by-path benchmark: the corpus files of at most
# `max_size` bytes, copied in turn until there are `n` of them, 100 to a folder, each keeping its
# name (so its suffix) behind a running number. Returns the paths.
# Standalone: Rscript bench/make_tree.R CORPUS_DIR OUT_DIR [N]
make_tree <- function(corpus, out, n = 10000L, max_size = 65536) {
  truth <- utils::read.delim(file.path(corpus, "truth.tsv"), colClasses = "character")
  src <- file.path(corpus, truth$file)
  src <- src[file.exists(src) & file.size(src) <= max_size]
  if (length(src) == 0L) stop("no corpus files under ", corpus)
  pick <- src[(seq_len(n) - 1L) %% length(src) + 1L]
  folder <- file.path(out, sprintf("d%03d", (seq_len(n) - 1L) %/% 100L))
  for (d in unique(folder)) dir.create(d, recursive = TRUE, showWarnings = FALSE)
  dest <- file.path(folder, sprintf("%05d-%s", seq_len(n), basename(pick)))
  ok <- file.copy(pick, dest, overwrite = TRUE)
  if (!all(ok)) stop("could not copy ", sum(!ok), " files into ", out)
  dest
}

if (sys.nframe() == 0L) {
  args <- commandArgs(trailingOnly = TRUE)
  if (length(args) < 2L) stop("usage: Rscript bench/make_tree.R CORPUS_DIR OUT_DIR [N]")
  paths <- make_tree(args[1], args[2], if (length(args) > 2L) as.integer(args[3]) else 10000L)
  cat(length(paths), "files under", args[2], "\n")
}
