# Two local workers, as a user would start them: a PSOCK cluster and mirai daemons. Each
# worker is a fresh R process, so the registry reaches it only through registered_types().

# Paths that repeat the sample files (and one that is missing) in a shuffled order, with a file
# of a registered type among them.
worker_paths <- function(n) {
  samples <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
  own <- tempfile(fileext = ".tvk")
  writeBin(c(charToRaw("TVK1"), as.raw(0:40)), own)
  pool <- c(samples, own, file.path(tempdir(), "no-such-file"))
  pool[(seq_len(n) * 7919L) %% length(pool) + 1L]
}

# The recipe of the vignette: chunks by count, sniffed where the workers are, rows bound back
# in the order of the chunks.
sniff_chunks <- function(paths, size) split(paths, ceiling(seq_along(paths) / size))

register_sample_type <- function() {
  register_type("application/x-tarvok-sample", "application/octet-stream",
                pattern = charToRaw("TVK1"))
}

test_that("a PSOCK cluster gives the answers of one process, registered types included", {
  skip_on_cran()
  register_sample_type()
  on.exit(unregister_type("application/x-tarvok-sample"), add = TRUE)
  paths <- worker_paths(3000)
  expected <- sniff_files(paths)
  expect_true("application/x-tarvok-sample" %in% expected$type)

  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl), add = TRUE)
  parallel::clusterCall(cl, .libPaths, .libPaths())
  parallel::clusterCall(cl, library, "tarvok", character.only = TRUE)
  # Without the registry a worker answers differently: the registered type is missing there
  bare <- do.call(rbind, parallel::parLapply(cl, sniff_chunks(paths, 250), sniff_files))
  expect_false("application/x-tarvok-sample" %in% bare$type)

  parallel::clusterCall(cl, register_type, registered_types())
  res <- do.call(rbind, parallel::parLapply(cl, sniff_chunks(paths, 250), sniff_files))
  rownames(res) <- NULL
  expect_identical(res, expected)
})

test_that("mirai daemons give the answers of one process, registered types included", {
  skip_on_cran()
  skip_if_not_installed("mirai")
  register_sample_type()
  on.exit(unregister_type("application/x-tarvok-sample"), add = TRUE)
  paths <- worker_paths(3000)
  expected <- sniff_files(paths)

  mirai::daemons(2)
  on.exit(mirai::daemons(0), add = TRUE)
  mirai::everywhere({
    .libPaths(lib)
    library(tarvok)
    register_type(reg)
  }, lib = .libPaths(), reg = registered_types())
  parts <- mirai::mirai_map(sniff_chunks(paths, 250), function(p) tarvok::sniff_files(p))[]
  res <- do.call(rbind, parts)
  rownames(res) <- NULL
  expect_identical(res, expected)
})
