# The shared corpus: $TARVOK_SHARED/corpus, else ../shared/corpus beside the project. Tests skip
# without it, except under CI=true, where that fails.
corpus_dir <- function() {
  shared <- Sys.getenv("TARVOK_SHARED")
  candidates <- c(if (nzchar(shared)) file.path(shared, "corpus"),
                  file.path(testthat::test_path(), "..", "..", "..", "shared", "corpus"))
  for (d in candidates) if (file.exists(file.path(d, "truth.tsv"))) return(normalizePath(d))
  NULL
}

skip_without_corpus <- function() {
  if (!is.null(corpus_dir())) return(invisible(TRUE))
  if (identical(Sys.getenv("CI"), "true")) stop("the shared corpus is missing under CI")
  testthat::skip("shared corpus not found")
}

corpus_truth <- function() {
  read.delim(file.path(corpus_dir(), "truth.tsv"), colClasses = "character", quote = "",
             na.strings = character())
}

corpus_bytes <- function(file) {
  path <- file.path(corpus_dir(), file)
  readBin(path, "raw", file.size(path))
}
