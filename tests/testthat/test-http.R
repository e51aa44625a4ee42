# A real HTTP server on the loopback interface, started by the test: httpuv serves the files of a
# temporary folder from its own thread, so this R process can download from it. Every request
# has a time limit, and the server stops with the test.

skip_if_not_installed("httpuv")
skip_if_not_installed("curl")

extdata <- function(name) system.file("extdata", name, package = "tarvok")
read_all <- function(path) readBin(path, "raw", file.size(path))

# The folder: the sample PNG under names whose suffix makes the server send another type, a big
# PNG (the sample followed by 4 MiB) and some text.
serve_dir <- function() {
  dir <- tempfile("served")
  dir.create(dir)
  png <- read_all(extdata("logo.png"))
  writeBin(png, file.path(dir, "logo.png"))
  writeBin(png, file.path(dir, "logo.jpg"))
  writeBin(png, file.path(dir, "logo.html"))
  writeBin(c(png, raw(4 * 2^20)), file.path(dir, "big.png"))
  writeBin(charToRaw("<!DOCTYPE html><title>hi</title>"), file.path(dir, "page.txt"))
  writeLines(rep("just some words, nothing more", 200), file.path(dir, "words.txt"))
  dir
}

start_server <- function(dir) {
  port <- httpuv::randomPort(host = "127.0.0.1")
  server <- httpuv::startServer("127.0.0.1", port, list(
    call = function(req) list(status = 404L, headers = list(), body = "not found"),
    staticPaths = list(
      "/plain" = httpuv::staticPath(dir),
      "/nosniff" = httpuv::staticPath(dir, headers = list("X-Content-Type-Options" = "nosniff"))
    )
  ))
  list(server = server, url = sprintf("http://127.0.0.1:%d", port))
}

dir <- serve_dir()
srv <- start_server(dir)
withr::defer(httpuv::stopServer(srv$server), testthat::teardown_env())

handle <- function() curl::new_handle(timeout = 20, connecttimeout = 5)

# What the server sends for each file and what a browser makes of it.
http_cases <- data.frame(stringsAsFactors = FALSE,
  path = c("/plain/logo.png", "/plain/logo.jpg", "/plain/logo.html", "/nosniff/logo.jpg",
           "/plain/page.txt"),
  type = c("image/png", "image/png", "text/html", "image/jpeg", "text/plain"),
  confidence = c("definite", "definite", "none", "none", "probable")
)

test_that("a curl response is sniffed with its Content-Type and nosniff header", {
  for (i in seq_len(nrow(http_cases))) {
    resp <- curl::curl_fetch_memory(paste0(srv$url, http_cases$path[i]), handle = handle())
    expect_identical(resp$status_code, 200L)
    res <- sniff(resp, rules = "browser")
    res$confidence <- as.character(res$confidence)
    expect_identical(res[c("type", "confidence")], http_cases[i, c("type", "confidence")],
                     ignore_attr = TRUE, label = http_cases$path[i])
  }
  # Arguments given to sniff() win over the headers
  resp <- curl::curl_fetch_memory(paste0(srv$url, "/nosniff/logo.jpg"), handle = handle())
  expect_identical(sniff(resp, no_sniff = FALSE, rules = "browser")$type, "image/png")
  expect_identical(sniff(resp, type = NULL, rules = "browser")$type, "image/png")
  expect_error(sniff(resp, rules = "firefox"), "`rules`", class = "tarvok_error_argument")
})

test_that("by default a response is named by its content, beside what the server declared", {
  declared <- c("image/png", "image/jpeg", "text/html", "image/jpeg", "text/plain")
  content <- c("image/png", "image/png", "image/png", "image/png", "text/html")
  for (i in seq_len(nrow(http_cases))) {
    url <- paste0(srv$url, http_cases$path[i])
    from_curl <- sniff(curl::curl_fetch_memory(url, handle = handle()))
    from_url <- sniff_url(url, handle = handle())
    for (res in list(from_curl, from_url)) {
      expect_identical(res$type, content[i], label = url)
      expect_identical(res$declared, declared[i], label = url)
    }
  }
  expect_identical(sniff_raw(raw(4))$declared, NA_character_)
})

test_that("a flag given for a response or a URL is TRUE or FALSE, never a byte", {
  url <- paste0(srv$url, "/nosniff/logo.jpg")
  resp <- curl::curl_fetch_memory(url, handle = handle())
  expect_error(sniff(resp, no_sniff = as.raw(0), rules = "browser"), "`no_sniff` must be TRUE",
               class = "tarvok_error_argument")
  expect_error(sniff_url(url, handle = handle(), extra = as.raw(0)), "`extra` must be TRUE",
               class = "tarvok_error_argument")
})

test_that("a failed connection is a row whose error says so", {
  closed <- sprintf("http://127.0.0.1:%d/", httpuv::randomPort(host = "127.0.0.1"))
  res <- sniff_url(closed, handle = handle())
  expect_identical(res[c("type", "status", "bytes", "url")],
                   data.frame(type = NA_character_, status = NA_integer_, bytes = 0, url = closed),
                   ignore_attr = TRUE)
  expect_match(res$error, "^transfer failed after 0 bytes of the body: ")
  expect_error(sniff_url(closed, timeout = -1), "`timeout`", class = "tarvok_error_argument")
})

test_that("an httr2 response is sniffed with its Content-Type and nosniff header", {
  skip_if_not_installed("httr2")
  for (i in seq_len(nrow(http_cases))) {
    req <- httr2::req_timeout(httr2::request(paste0(srv$url, http_cases$path[i])), 20)
    res <- sniff(httr2::req_perform(req), rules = "browser")
    res$confidence <- as.character(res$confidence)
    expect_identical(res[c("type", "confidence")], http_cases[i, c("type", "confidence")],
                     ignore_attr = TRUE, label = http_cases$path[i])
  }
})

test_that("Content-Type is extracted as Fetch does, alike for curl and httr2 responses", {
  cases <- list(
    list(c("text/html", "text/plain"), "text/plain"),
    list("text/html, text/plain", "text/plain"),
    list(c("text/html", "not a type"), "text/html"),
    list("image/png, */*", "image/png"),
    list("text/plain; note=\"a, text/html\"", "text/plain"),
    list("nonsense", NULL)
  )
  for (case in cases) {
    lines <- paste0("Content-Type: ", case[[1]], "\r\n", collapse = "")
    curl_get <- raw_header_getter(charToRaw(paste0("HTTP/1.1 200 OK\r\n", lines, "\r\n")))
    expect_identical(http_sniff_args(curl_get)$type, case[[2]], label = lines)
    if (requireNamespace("httr2", quietly = TRUE)) {
      resp <- httr2::response(headers = paste0("Content-Type: ", case[[1]]),
                              body = charToRaw("<html><body>hi</body></html>"))
      expected <- if (is.null(case[[2]])) "text/html" else case[[2]]
      expect_identical(sniff(resp, rules = "browser")$type, expected, label = lines)
    }
  }
})

test_that("the headers that set the flags are read as a browser reads them", {
  get <- function(headers) raw_header_getter(charToRaw(headers))
  args <- http_sniff_args(get(paste0(
    "HTTP/1.1 301 Moved\r\nContent-Type: text/html\r\n\r\n",
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n",
    "X-Content-Type-Options: NoSniff, other\r\n\r\n")))
  expect_identical(args, list(type = "text/plain", no_sniff = TRUE, check_apache_bug = TRUE))
  args <- http_sniff_args(get("HTTP/1.1 200 OK\r\ncontent-type: not a type\r\n\r\n"))
  expect_identical(args, list(type = NULL, no_sniff = FALSE, check_apache_bug = FALSE))
  args <- http_sniff_args(get(paste0("HTTP/1.1 200 OK\r\nContent-Type: text/plain;charset=utf-8",
                                     "\r\nX-Content-Type-Options: other, nosniff\r\n\r\n")))
  expect_identical(args, list(type = "text/plain", no_sniff = FALSE, check_apache_bug = FALSE))
  expect_error(sniff(list(a = 1)), class = "tarvok_error_argument")
  # The declared length is the stream's total only for a body without a content coding
  plain <- "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"
  expect_identical(http_stream_args(get(plain))$total, 10)
  gzipped <- "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Encoding: gzip\r\n\r\n"
  expect_null(http_stream_args(get(gzipped))$total)
})

test_that("sniff_url() stops the download once the type is decided", {
  big <- file.size(file.path(dir, "big.png"))
  res <- sniff_url(paste0(srv$url, "/plain/big.png"), handle = handle())
  expect_identical(res$type, "image/png")
  expect_lt(res$bytes, big / 8)
  # Text is only decided at its end: read whole, with its charset and newline style
  res <- sniff_url(paste0(srv$url, "/plain/words.txt"), handle = handle(), rules = "browser")
  expect_identical(res[c("type", "charset", "newline")],
                   data.frame(type = "text/plain", charset = "UTF-8", newline = "lf"),
                   ignore_attr = TRUE)
  expect_identical(res$bytes, as.double(file.size(file.path(dir, "words.txt"))))
  # With the browser rules the headers count as for a response: nosniff keeps the supplied type
  res <- sniff_url(paste0(srv$url, "/nosniff/logo.jpg"), handle = handle(), rules = "browser")
  expect_identical(res$type, "image/jpeg")
})

test_that("a stream fed by curl or httr2 callbacks stops the download once decided", {
  big <- file.size(file.path(dir, "big.png"))
  url <- paste0(srv$url, "/plain/big.png")

  s <- sniffer()
  res <- tryCatch({
    curl::curl_fetch_stream(url, sniffer_callback(s, abort = TRUE), handle = handle())
    NULL
  }, tarvok_decided = function(cond) cond$result)
  expect_identical(res$type, "image/png")
  expect_lt(sniffer_state(s)$bytes, big / 8)

  skip_if_not_installed("httr2")
  s <- sniffer()
  ns <- asNamespace("httr2")
  perform <- if (exists("req_perform_stream", ns)) ns$req_perform_stream else ns$req_stream
  req <- httr2::req_timeout(httr2::request(url), 20)
  perform(req, sniffer_callback(s), buffer_kb = 16)
  expect_identical(sniffer_state(s)$state, "decided")
  expect_lt(sniffer_state(s)$bytes, big / 8)
  expect_identical(sniffer_push(s, final = TRUE)$type, "image/png")
})

test_that("a response body saved to a file is read no further than max_bytes", {
  path <- tempfile()
  on.exit(unlink(path))
  writeBin(c(read_all(extdata("logo.png")), raw(2^20)), path)
  expect_length(read_body_file(path, 4096), 4096)
  expect_length(read_body_file(path, NULL), file.size(path))
  skip_if_not_installed("httr2")
  resp <- httr2::response(headers = "Content-Type: application/octet-stream",
                          body = charToRaw("x"))
  resp$body <- path
  res <- sniff(resp, max_bytes = 4096)
  expect_identical(res[c("type", "declared")],
                   data.frame(type = "image/png", declared = "application/octet-stream"),
                   ignore_attr = TRUE)
})

test_that("a Content-Type of any length is split with work linear in its length", {
  header <- function(n) {
    values <- c(rep("text/plain;a=\"x, y\"", n - 1), "image/png")
    charToRaw(paste0("HTTP/1.1 200 OK\r\nContent-Type: ", paste(values, collapse = ", "),
                     "\r\n\r\n"))
  }
  # Bytes allocated while the headers are read: a split that grows its result one part at a
  # time allocates in proportion to the square of the parts.
  allocated <- function(n) {
    raw_headers <- header(n)
    file <- tempfile()
    on.exit(unlink(file))
    utils::Rprofmem(file, threshold = 0)
    declared <- declared_type(raw_header_getter(raw_headers))
    utils::Rprofmem(NULL)
    expect_identical(declared, "image/png")
    lines <- grep("^[0-9]+ *:", readLines(file), value = TRUE)
    sum(as.numeric(sub(" *:.*$", "", lines)))
  }
  skip_if_not(capabilities("profmem"))
  small <- allocated(2^12)
  expect_lt(allocated(2^14) / small, 4 * 1.5)
  # A megabyte of values (2^16 of them) gives the last one that parses
  resp <- list(url = "http://127.0.0.1/", status_code = 200L, headers = header(2^16),
               content = charToRaw("<html>"))
  expect_gt(length(resp$headers), 2^20)
  expect_identical(sniff(resp, rules = "browser")[c("type", "declared")],
                   data.frame(type = "image/png", declared = "image/png"), ignore_attr = TRUE)
})

test_that("a Content-Type value that is not valid UTF-8 names no type", {
  bad <- as.raw(0xE9)
  cases <- list(
    list(c(charToRaw("te"), bad, charToRaw("xt/html")), NA_character_),
    list(c(charToRaw("text/html; title=\"caf"), bad, charToRaw("\"")), NA_character_),
    list(c(charToRaw("image/png, te"), bad, charToRaw("xt/html")), "image/png")
  )
  for (case in cases) {
    headers <- c(charToRaw("HTTP/1.1 200 OK\r\nContent-Type: "), case[[1]],
                 charToRaw("\r\nX-Content-Type-Options: "), bad, charToRaw("\r\n\r\n"))
    resp <- list(url = "http://127.0.0.1/", status_code = 200L, headers = headers,
                 content = charToRaw("<html><body>hi</body></html>"))
    for (rules in c("content", "browser")) {
      res <- sniff(resp, rules = rules)
      expect_identical(res$declared, case[[2]])
      expect_identical(res$type, if (rules == "browser" && !is.na(case[[2]])) case[[2]]
                       else "text/html")
    }
  }
})
