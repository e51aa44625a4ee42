# Test servers on 127.0.0.1 in a process of their own (callr), so that this R process can fetch
# from them while it waits inside curl. Each stops by itself after `lifetime` seconds, and
# stop_test_server() ends it sooner. The lifetime is only a bound on a server left behind, never a
# test of speed: it is long enough for the slowest machine to finish the tests.
#
# The HTTP server (httpuv) serves the files of `dir`:
#   /range/NAME     with ranges (206 and Content-Range; 416 for a range past the end)
#   /norange/NAME   the whole body, whatever Range asks (status 200)
#   /redirect/NAME  302 to /range/NAME
#   /status/CODE    that status with an HTML body
#   /count          how many requests came so far, as text
# The raw server (plain sockets, one connection at a time) misbehaves:
#   /stall          headers and 100 bytes of a PNG declared 100,000 bytes long, then nothing
#   /close          the same, then the connection closes
http_server_main <- function(dir, port, lifetime) {
  deadline <- Sys.time() + lifetime
  count <- 0
  file_of <- function(name) {
    path <- file.path(dir, basename(name))
    if (file.exists(path)) path else NULL
  }
  html <- function(status, text) {
    list(status = status, headers = list("Content-Type" = "text/html"),
         body = paste0("<!DOCTYPE html><html><body><h1>", text, "</h1></body></html>"))
  }
  read_range <- function(path, from, to) {
    con <- file(path, "rb")
    on.exit(close(con))
    seek(con, from)
    readBin(con, "raw", to - from + 1)
  }
  respond <- function(req) {
    count <<- count + 1
    parts <- strsplit(sub("^/", "", req$PATH_INFO), "/", fixed = TRUE)[[1]]
    kind <- parts[1]
    name <- if (length(parts) > 1) parts[2] else ""
    if (identical(kind, "count")) {
      return(list(status = 200L, headers = list("Content-Type" = "text/plain"),
                  body = as.character(count)))
    }
    if (identical(kind, "status")) return(html(as.integer(name), paste("status", name)))
    if (identical(kind, "redirect")) {
      return(list(status = 302L, headers = list(Location = paste0("/range/", name)),
                  body = "moved"))
    }
    path <- file_of(name)
    if (is.null(path) || !kind %in% c("range", "norange")) return(html(404L, "Not Found"))
    size <- file.size(path)
    type <- list("Content-Type" = "application/octet-stream")
    range <- req$HTTP_RANGE
    if (kind == "norange" || is.null(range)) {
      return(list(status = 200L, headers = type, body = c(file = path)))
    }
    m <- regmatches(range, regexec("^bytes=([0-9]+)-([0-9]*)$", range))[[1]]
    from <- as.numeric(m[2])
    to <- if (nzchar(m[3])) min(as.numeric(m[3]), size - 1) else size - 1
    if (from >= size) {
      return(list(status = 416L, headers = list("Content-Range" = sprintf("bytes */%.0f", size)),
                  body = ""))
    }
    list(status = 206L,
         headers = c(type, list("Content-Range" = sprintf("bytes %.0f-%.0f/%.0f", from, to, size),
                                "Accept-Ranges" = "bytes")),
         body = read_range(path, from, to))
  }
  app <- list(call = respond)
  server <- httpuv::startServer("127.0.0.1", port, app)
  on.exit(httpuv::stopServer(server))
  while (Sys.time() < deadline) httpuv::service(10)
}

raw_server_main <- function(port, lifetime, stall) {
  deadline <- Sys.time() + lifetime
  png <- as.raw(c(0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, rep(0, 92)))
  server <- serverSocket(port)
  on.exit(close(server))
  while (Sys.time() < deadline) {
    con <- tryCatch(socketAccept(server, blocking = TRUE, open = "r+b", timeout = 5),
                    error = function(e) NULL)
    if (is.null(con)) next
    tryCatch({
      request <- readLines(con, n = 1)
      while (length(line <- readLines(con, n = 1)) && nzchar(line)) NULL
      writeBin(charToRaw(paste0("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n",
                                "Content-Length: 100000\r\n\r\n")), con)
      writeBin(png, con)
      flush(con)
      if (any(grepl("/stall", request, fixed = TRUE))) Sys.sleep(stall)
    }, error = function(e) NULL)
    close(con)
  }
}

# Waits until `url` answers, even with a cut body (at most 10 s).
wait_for_server <- function(url) {
  for (i in 1:100) {
    ok <- tryCatch({
      curl::curl_fetch_memory(url, handle = curl::new_handle(timeout = 1))
      TRUE
    }, error = function(e) !grepl("connect", conditionMessage(e), ignore.case = TRUE))
    if (ok) return(invisible(TRUE))
    Sys.sleep(0.1)
  }
  stop("the test server did not start")
}

start_http_server <- function(dir, lifetime = 1800) {
  port <- httpuv::randomPort(host = "127.0.0.1")
  process <- callr::r_bg(http_server_main, list(dir = dir, port = port, lifetime = lifetime))
  url <- sprintf("http://127.0.0.1:%d", port)
  wait_for_server(paste0(url, "/count"))
  list(process = process, url = url)
}

# The raw server serves one connection at a time: a test that stalls it starts its own.
start_raw_server <- function(lifetime = 600, stall = 5) {
  port <- httpuv::randomPort(host = "127.0.0.1")
  process <- callr::r_bg(raw_server_main, list(port = port, lifetime = lifetime, stall = stall))
  url <- sprintf("http://127.0.0.1:%d", port)
  wait_for_server(paste0(url, "/close"))
  list(process = process, url = url)
}

stop_server <- function(server) server$process$kill()
