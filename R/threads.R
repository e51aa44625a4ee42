# The `threads` argument of the functions that read files by path.

#' Threads for reading files
#'
#' [sniff_files()], [has_type()] and [sniff()] on paths take `threads`: how many threads read
#' and sniff the files. The default comes from the option `tarvok.threads` (1 when it is not
#' set), as vroom and data.table take theirs from options. Under `R CMD check` (when
#' `_R_CHECK_LIMIT_CORES_` is set) at most 2 threads are used.
#'
#' The answers and the order of the rows are the same for any number of threads: the worker
#' threads only read and sniff, and the rows are put in place in the order of the paths. While
#' a call runs, [register_type()] and [unregister_type()] are refused, so the threads all see
#' the same registered types. An interrupt is noticed within a fraction of a second; the files
#' open at that moment are closed before the call ends.
#'
#' Threads help when each file waits for its storage: cold caches (the first pass over a folder
#' after a restart), network file systems, slow disks, and long lists of small files whose time
#' goes to opening and closing them. They help little, or cost a little, when the files are
#' already in memory on a machine whose cores are busy with other work, for short lists (a
#' thread handles 64 paths at a time), and with `max_bytes = Inf` over a few large files, where
#' the time goes to reading one file after another.
#'
#' @name tarvok-threads
#' @examples
#' files <- list.files(R.home("doc"), full.names = TRUE, recursive = TRUE)
#' one <- sniff_files(files, threads = 1)
#' two <- sniff_files(files, threads = 2)
#' identical(one, two)
#'
#' # A default for the session
#' old <- options(tarvok.threads = 2)
#' nrow(sniff_files(files))
#' options(old)
NULL

# The number of threads: a single whole number of at least 1; at most 2 under R CMD check.
check_threads <- function(threads, arg = "threads", call = sys.call(-1)) {
  if (!is.numeric(threads) || length(threads) != 1L || is.na(threads) || threads < 1 ||
      threads != floor(threads) || is.infinite(threads)) {
    stop_arg(arg, "a single whole number of threads, at least 1", call)
  }
  limit <- Sys.getenv("_R_CHECK_LIMIT_CORES_", "")
  if (nzchar(limit) && !identical(tolower(limit), "false")) threads <- min(threads, 2)
  as.integer(threads)
}
