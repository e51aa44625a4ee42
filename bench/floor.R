# The I/O floor from R: the one way the R benchmarks call the C loop of io_floor.c (loaded from
# io_floor_r.so with dyn.load()). Every argument is checked and converted to the exact type .C()
# passes, so the loop never sees a wrong count or limit. Tested by bench/floor_test.R, which
# `make bench` runs before the benchmarks that use it.

# Opens, reads at most `max_bytes` bytes of (Inf: all of) and closes each of `paths`, with a status
# query first when `with_stat`. Returns wall and CPU seconds of the loop, the number of paths that
# could not be opened and the bytes read.
io_floor <- function(paths, max_bytes = 4096, with_stat = TRUE) {
  if (!is.character(paths) || anyNA(paths)) stop("`paths` must be a character vector without NA")
  if (length(paths) > .Machine$integer.max) stop("`paths` is too long for the floor loop")
  if (!is.numeric(max_bytes) || length(max_bytes) != 1L || is.na(max_bytes) || max_bytes < 1 ||
      (is.finite(max_bytes) && max_bytes != floor(max_bytes))) {
    stop("`max_bytes` must be a whole number of bytes, at least 1, or Inf")
  }
  if (!is.logical(with_stat) || length(with_stat) != 1L || is.na(with_stat)) {
    stop("`with_stat` must be TRUE or FALSE")
  }
  if (!is.loaded("io_floor_paths")) stop("io_floor_r.so is not loaded (dyn.load() it first)")
  out <- .C("io_floor_paths", paths, length(paths), if (is.finite(max_bytes)) as.double(max_bytes) else 0,
            as.integer(with_stat), seconds = 0, cpu = 0, failed = 0L, bytes = 0)
  c(wall = out$seconds, cpu = out$cpu, failed = out$failed, bytes = out$bytes)
}

# Drops the cached pages of each of `paths`, so that the next read of them comes from the disk.
# Returns the number of paths whose pages could not be dropped.
io_evict <- function(paths) {
  if (!is.character(paths) || anyNA(paths)) stop("`paths` must be a character vector without NA")
  if (!is.loaded("io_evict_paths")) stop("io_floor_r.so is not loaded (dyn.load() it first)")
  .C("io_evict_paths", paths, length(paths), failed = 0L)$failed
}

# Wall and CPU seconds (of the whole process, every thread) spent evaluating `expr`, on the floor
# loop's own clocks.
io_time <- function(expr) {
  if (!is.loaded("io_clocks")) stop("io_floor_r.so is not loaded (dyn.load() it first)")
  t0 <- .C("io_clocks", wall = 0, cpu = 0)
  force(expr)
  t1 <- .C("io_clocks", wall = 0, cpu = 0)
  c(wall = t1$wall - t0$wall, cpu = t1$cpu - t0$cpu)
}
