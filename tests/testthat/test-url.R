# sniff_url() against servers of its own on 127.0.0.1 (helper-server.R): ranges answered and
# refused, error statuses, a redirect, a stalled and a cut transfer.

skip_if_not_installed("httpuv")
skip_if_not_installed("curl")
skip_if_not_installed("callr")

url_dir <- local({
  dir <- tempfile("served")
  dir.create(dir)
  ext <- system.file("extdata", package = "tarvok")
  file.copy(list.files(ext, full.names = TRUE), dir)
  big <- docx_zip(2000, 2^20)  # its directory (about 150 KB) starts before the last 64 KiB
  writeBin(big, file.path(dir, "big.docx"))
  writeBin(big[seq_len(length(big) - 100)], file.path(dir, "cut.docx"))
  parquet <- c(charToRaw("PAR1"), as.raw(rep(1:255, 1200)), charToRaw("PAR1"))
  writeBin(parquet, file.path(dir, "data.parquet"))
  writeBin(parquet[-length(parquet)], file.path(dir, "cut.parquet"))
  file.create(file.path(dir, "empty"))
  # A macro-enabled document whose "[Content_Types].xml" lies between the head and the tail
  # (after a 10 KB part, before a 200 KB one): the parts alone would name a plain document
  types <- paste0('<?xml version="1.0"?><Types><Override PartName="/word/document.xml" ',
                  'ContentType="application/vnd.ms-word.document.macroEnabled.main+xml"/>',
                  '</Types>')
  writeBin(stored_zip(c("word/document.xml", "[Content_Types].xml", "word/media/big.bin"),
                      list(as.raw(rep(32, 1e4)), charToRaw(types), raw(2e5))),
           file.path(dir, "macro.docm"))
  dir
})
server <- start_http_server(url_dir, lifetime = 1800)
withr::defer(stop_server(server), testthat::teardown_env())
at <- function(...) paste0(server$url, ...)
size_of <- function(name) file.size(file.path(url_dir, name))

test_that("ranged reads name each resource as its file is named, reading head and tail only", {
  names <- c("big.docx", "cut.docx", "data.parquet", "cut.parquet", "paper.pdf", "logo.png",
             "report.docx", "letter.odt", "notes.txt.gz", "table.csv", "cut.zip", "macro.docm")
  for (max_bytes in c(512, 65536)) {
    res <- sniff_url(at("/range/", names), max_bytes = max_bytes, complete = TRUE)
    files <- sniff_files(file.path(url_dir, names), max_bytes = max_bytes, complete = TRUE)
    # gzip completeness needs every byte, which a range read does not take
    files$complete[names == "notes.txt.gz" & files$size > max_bytes] <- NA
    cols <- c("type", "confidence", "charset", "encrypted", "complete", "size", "decided_at")
    expect_identical(res[cols], files[cols], label = paste("max_bytes", max_bytes))
    expect_identical(res$status, rep(206L, length(names)))
    expect_identical(res$path, at("/range/", names))
    # No byte is read twice: an archive smaller than its tail window costs its size
    small <- names %in% c("report.docx", "letter.odt", "cut.zip")
    expect_identical(res$bytes[small], size_of(names[small]))
  }
  big <- res[1, ]
  expect_identical(big$type,
                   "application/vnd.openxmlformats-officedocument.wordprocessingml.document")
  expect_true(big$complete)
  expect_false(res$complete[2])
  expect_identical(res$type[names == "macro.docm"], "application/vnd.ms-word.document.macroenabled.12")
  # The head, the 64 KiB tail window and the directory before it: a fraction of the archive
  expect_lt(big$bytes, size_of("big.docx") / 4)
  # Parquet: the head (or less, once decided) and the 4 bytes of the footer's magic
  expect_lte(res$bytes[names == "data.parquet"], 65536 + 4)
})

test_that("OLE2 directories beyond a ranged head are read by ranges, as in a file", {
  skip_without_corpus()
  truth <- corpus_truth()
  ole <- truth[type_is(truth$expect, "application/x-ole-storage"), ]
  dir <- tempfile("ole")
  dir.create(dir)
  served <- sprintf("ole%02d.bin", seq_len(nrow(ole)))
  file.copy(file.path(corpus_dir(), ole$file), file.path(dir, served))
  ole_server <- start_http_server(dir, lifetime = 120)
  on.exit({
    stop_server(ole_server)
    unlink(dir, recursive = TRUE)
  })
  # 512 bytes hold the compound file header and nothing of its directory.
  res <- sniff_url(paste0(ole_server$url, "/range/", served), max_bytes = 512)
  files <- sniff_files(file.path(dir, served), max_bytes = 512)
  cols <- c("type", "encrypted", "decided_at")
  expect_identical(res[cols], files[cols])
  expect_identical(res$type, ole$expect)
})

test_that("a server that refuses ranges is read as a stream, stopped at max_bytes or decided", {
  res <- sniff_url(at("/norange/", c("big.docx", "logo.png", "table.csv")), max_bytes = 4096,
                   complete = TRUE)
  expect_identical(res$status, rep(200L, 3))
  # Only the head of the archive came (its first parts name it): whole or not cannot be told
  expect_match(res$type[1], "wordprocessingml")
  expect_identical(res$complete[1], NA)
  expect_lt(res$bytes[1], size_of("big.docx") / 8)
  expect_identical(res$type[2:3], c("image/png", "text/csv"))
  # Without a limit, asked for: the whole body, and completeness from it
  res <- sniff_url(at("/norange/big.docx"), max_bytes = Inf, complete = TRUE)
  expect_identical(res$bytes, size_of("big.docx"))
  expect_true(res$complete)
})

test_that("error statuses are error rows, never content; redirects keep the final URL", {
  res <- sniff_url(c(at("/status/404"), at("/status/500"), at("/range/missing"),
                     at("/redirect/logo.png"), NA, at("/range/empty")))
  expect_identical(res$status, c(404L, 500L, 404L, 206L, NA, 200L))
  expect_identical(res$type[1:3], rep(NA_character_, 3))
  expect_identical(as.character(res$confidence[1:3]), rep("none", 3))
  expect_identical(res$error[1:3], c("HTTP status 404 Not Found",
                                     "HTTP status 500 Internal Server Error",
                                     "HTTP status 404 Not Found"))
  expect_identical(res$type[4], "image/png")
  expect_identical(res$url[4], at("/range/logo.png"))
  expect_identical(res$path[4], at("/redirect/logo.png"))
  expect_identical(res$error[5], "missing URL")
  expect_identical(res[6, c("type", "error")], sniff_raw(raw(0))[c("type", "error")],
                   ignore_attr = TRUE)
  expect_identical(res$size[6], 0)
  expect_identical(res$url[6], at("/range/empty"))
  # The browser rules do not make an error page content either
  res <- sniff_url(at("/status/404"), rules = "browser")
  expect_identical(res$type, NA_character_)
})

test_that("a stalled or cut transfer is an error row that says how much came", {
  raw_server <- start_raw_server(stall = 10)
  on.exit(stop_server(raw_server))
  res <- sniff_url(paste0(raw_server$url, c("/close", "/stall")), timeout = 2, concurrency = 1)
  expect_identical(res$type, rep(NA_character_, 2))
  expect_identical(res$bytes, c(100, 100))
  expect_match(res$error, "^transfer failed after 100 bytes of the body: ")
  expect_match(res$error[2], "timed out|Timeout", ignore.case = TRUE)
})

test_that("a caller's handle carries headers and serves the URLs one after another", {
  h <- curl::new_handle(accept_encoding = "identity")
  curl::handle_setheaders(h, "X-Test" = "1")
  res <- sniff_url(at("/range/", c("logo.png", "big.docx")), handle = h)
  expect_identical(res$type[1], "image/png")
  expect_match(res$type[2], "wordprocessingml")
  # The handle is left without the range the call set
  plain <- curl::curl_fetch_memory(at("/range/logo.png"), handle = h)
  expect_identical(plain$status_code, 200L)
  made <- 0
  maker <- function() {
    made <<- made + 1
    curl::new_handle(accept_encoding = "identity")
  }
  res <- sniff_url(at("/range/", rep("logo.png", 5)), handle = maker, concurrency = 2)
  expect_identical(res$type, rep("image/png", 5))
  expect_identical(made, 2)
})

test_that("arguments are checked before any transfer, and named after `url`", {
  expect_error(sniff_url(1), "`url`", class = "tarvok_error_argument")
  expect_error(sniff_url(at("/range/logo.png"), NULL, 4096), "after `handle` must be named",
               class = "tarvok_error_argument")
  expect_error(sniff_url(at("/range/logo.png"), colour = 1), "`colour`",
               class = "tarvok_error_argument")
  expect_error(sniff_url(at("/range/logo.png"), concurrency = 0), "`concurrency`",
               class = "tarvok_error_argument")
  expect_error(sniff_url(at("/range/logo.png"), handle = "x"), "`handle`",
               class = "tarvok_error_argument")
  expect_error(sniff_url(at("/range/logo.png"), context = "nope"), "`context`",
               class = "tarvok_error_argument")
  expect_error(sniff_url(at("/range/logo.png"), max_bytes = 0), "`max_bytes`",
               class = "tarvok_error_argument")
  expect_identical(sniff_url(character())$url, character())
})

test_that("an interrupt cancels the transfers and keeps the rows done", {
  raw_server <- start_raw_server(stall = 30)
  on.exit(stop_server(raw_server))
  real <- curl::multi_run
  # Runs until only the stalled transfer is left in the pool, then interrupts.
  local_binding("multi_run", function(timeout = Inf, poll = FALSE, pool = NULL) {
    for (i in 1:400) {
      real(timeout = 0.05, pool = pool)
      if (length(curl::multi_list(pool)) <= 1L) break
    }
    signalCondition(structure(class = c("interrupt", "condition"),
                              list(message = "", call = NULL)))
  }, ns = "curl")
  urls <- c(at("/range/logo.png"), paste0(raw_server$url, "/stall"), at("/range/paper.pdf"))
  cond <- tryCatch(sniff_url(urls, timeout = 30, concurrency = 3), interrupt = function(c) c)
  expect_s3_class(cond, c("tarvok_interrupted", "interrupt", "condition"), exact = TRUE)
  expect_identical(cond$done, 2L)
  expect_identical(cond$result$type, c("image/png", NA, "application/pdf"))
  expect_identical(cond$result$error, c(NA, "interrupted", NA))
})
