stream_routine <- function(name) getFromNamespace(name, "tarvok")
buffer_of <- function(s) .Call(stream_routine("tarvok_stream_buffer"), s$stream)

gif <- c(charToRaw("GIF89a"), as.raw(c(0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00)))

# Pushes x in chunks of `chunk` bytes until the stream answers, as a reader would, then closes
# it; returns the early answer (if any), the closing answer and the state after it.
push_in_chunks <- function(x, chunk, ...) {
  s <- sniffer(...)
  first <- NULL
  for (from in seq_len(ceiling(length(x) / chunk)) * chunk - chunk + 1L) {
    first <- sniffer_push(s, x[from:min(length(x), from + chunk - 1L)])
    if (!is.null(first)) break
  }
  last <- sniffer_push(s, final = TRUE)
  list(first = first, last = last, state = sniffer_state(s))
}

test_that("a stream answers once more bytes cannot change the answer, then keeps it", {
  s <- sniffer()
  res <- sniffer_push(s, gif[1:6])
  expect_identical(res$type, "image/gif")
  expect_identical(as.character(res$confidence), "definite")
  expect_identical(sniffer_state(s), data.frame(state = "decided", bytes = 6))
  # A later piece is ignored and the cached answer comes back.
  expect_identical(sniffer_push(s, gif[7:13]), res)
  expect_identical(sniffer_state(s)$bytes, 6)
  expect_identical(sniffer_push(s, final = TRUE), res)
  expect_identical(sniffer_state(s)$state, "closed")
})

test_that("a png waits for the header of its first image data chunk", {
  png <- readBin(system.file("extdata", "logo.png", package = "tarvok"), "raw", 1e5)
  idat_header_end <- grepRaw("IDAT", png) + 3L
  s <- sniffer()
  expect_null(sniffer_push(s, png[1:8]))
  expect_null(sniffer_push(s, png[9:(idat_header_end - 1L)]))
  expect_identical(sniffer_push(s, png[idat_header_end])$type, "image/png")
  expect_identical(sniff_bytewise(png),
                   data.frame(type = "image/png", bytes = as.numeric(idat_header_end),
                              decided = TRUE))
})

test_that("text is answered only at its end, with the charset of the whole", {
  text <- charToRaw(strrep("one line of plain text\r\n", 100))
  s <- sniffer()
  expect_null(sniffer_push(s, text[1:2000]))
  expect_null(sniffer_push(s, text[2001:length(text)]))
  expect_identical(sniffer_state(s)$state, "open")
  expect_identical(sniffer_push(s, final = TRUE), sniff_raw(text))
  expect_identical(sniff_bytewise(text),
                   data.frame(type = "text/plain", bytes = as.numeric(length(text)),
                              decided = FALSE))
  expect_identical(sniff_bytewise(gif)$bytes, 6)
})

test_that("a declared total cuts what is kept and settles the answer", {
  s <- sniffer(total = 10)
  res <- sniffer_push(s, charToRaw("abcdefghijklmnop"))
  expect_identical(res, sniff_raw(charToRaw("abcdefghij")))
  expect_identical(sniffer_state(s), data.frame(state = "decided", bytes = 10))
  # With every declared byte in, the bytes are the whole content, not a prefix of it.
  cut <- c(charToRaw("caf"), as.raw(c(0xC3, 0xA9, 0x20, 0xE2, 0x82)))
  expect_identical(sniffer_push(sniffer(total = length(cut)), cut), sniff_raw(cut))
  expect_identical(sniff_bytewise(charToRaw("abcdefghijklmnop"), total = 10),
                   data.frame(type = "text/plain", bytes = 10, decided = TRUE))
})

test_that("held types wait for the end or the declared total", {
  s <- sniffer(hold = "image/gif")
  expect_null(sniffer_push(s, gif))
  expect_identical(sniffer_push(s, final = TRUE)$type, "image/gif")
  s <- sniffer(total = length(gif), hold = c("image/png", "IMAGE/GIF"))
  expect_null(sniffer_push(s, gif[1:8]))
  expect_identical(sniffer_push(s, gif[9:length(gif)])$type, "image/gif")
  expect_identical(sniffer_state(s)$state, "decided")
})

test_that("a supplied type that stands is reported as that type", {
  s <- sniffer(type = "text/html")
  expect_null(sniffer_push(s, gif))
  res <- sniffer_push(s, final = TRUE)
  expect_identical(res$type, "text/html")
  expect_true(res$is_text)
  res <- sniffer_push(sniffer(type = "application/pdf"), gif)
  expect_identical(res$type, "application/pdf")
  expect_identical(sniff_bytewise(gif, type = "application/pdf"),
                   data.frame(type = "application/pdf", bytes = 1, decided = TRUE))
})

test_that("the buffer doubles, from one byte when empty, and never beyond the total", {
  new_stream <- stream_routine("tarvok_stream_new")
  buffer <- stream_routine("tarvok_stream_buffer")
  for (cap in list(100, 10000, 0, -5, NaN)) {
    expect_length(.Call(buffer, .Call(new_stream, cap)), if (identical(cap, 100)) 100L else 4096L)
  }
  s <- sniffer(capacity = 0.5)
  expect_length(buffer_of(s), 0L)
  sniffer_push(s, as.raw(c(0, 0, 0)))
  expect_length(buffer_of(s), 4L)
  s <- sniffer(capacity = 2)
  sniffer_push(s, as.raw(1:5))
  expect_length(buffer_of(s), 8L)
  expect_identical(buffer_of(s)[1:6], as.raw(c(1:5, 0)))
  s <- sniffer(total = 6, capacity = 2)
  sniffer_push(s, as.raw(1:5))
  expect_length(buffer_of(s), 6L)
})

test_that("a saved and restored stream reads as open and keeps its bytes", {
  s <- sniffer()
  sniffer_push(s, gif[1:6])
  restored <- unserialize(serialize(s, NULL))
  expect_identical(sniffer_state(restored), data.frame(state = "open", bytes = 6))
  expect_identical(sniffer_push(restored)$type, "image/gif")
  expect_output(print(restored), "decided, 6 bytes buffered")
  expect_output(print(restored), "answer: image/gif")
})

test_that("the routines take anything that is not a stream object without harm", {
  routines <- c("tarvok_stream_state", "tarvok_stream_valid", "tarvok_stream_buffer")
  foreign_pointer <- stream_routine("tarvok_sniff_raw")$address  # an external pointer, no stream
  not_streams <- list(NULL, 1, "x", raw(4), list(raw(1), 0, NULL, 0L), new.env(), sum,
                      foreign_pointer)
  for (x in not_streams) {
    expect_false(.Call(stream_routine("tarvok_stream_valid"), x))
    expect_null(.Call(stream_routine("tarvok_stream_state"), x))
    expect_null(.Call(stream_routine("tarvok_stream_buffer"), x))
    expect_null(.Call(stream_routine("tarvok_stream_push"), x, gif, TRUE, list()))
  }
  expect_null(.Call(stream_routine("tarvok_stream_bytewise"), "GIF89a", list()))
  expect_error(sniffer_push(structure(list(stream = foreign_pointer), class = "tarvok_sniffer")),
               "`s` must be a stream object")
})

test_that("a decided stream answers from its cache only when every argument would pass", {
  s <- sniffer()
  res <- sniffer_push(s, gif[1:6])
  answer <- stream_routine("tarvok_stream_answer")
  expect_identical(.Call(answer, s, NULL, FALSE), res)
  expect_identical(.Call(answer, s, gif, FALSE), res)
  # Anything in doubt goes the full way, where the checks name the argument.
  unclassed <- unclass(s)
  renamed <- s
  names(renamed)[1] <- "other"
  doubtful <- list(list(sniffer(), NULL, FALSE), list(unclassed, NULL, FALSE),
                   list(renamed, NULL, FALSE), list(s, "abc", FALSE), list(s, 1L, FALSE),
                   list(s, NULL, NA), list(s, NULL, c(TRUE, TRUE)), list(s, NULL, 1))
  for (args in doubtful) expect_false(do.call(.Call, c(list(answer), args)))
  expect_identical(sniffer_state(s)$state, "decided")
  expect_error(sniffer_push(unclassed), "`s` must be a stream object")
  expect_error(sniffer_push(renamed), "`s` must be a stream object")
  expect_error(sniffer_push(s, "abc"), "`chunk` must be NULL or a raw vector")
  expect_error(sniffer_push(s, final = NA), "`final` must be TRUE or FALSE")
  expect_identical(sniffer_state(s)$state, "decided")
})

test_that("arguments are checked with errors that name them", {
  s <- sniffer()
  expect_error(sniffer(total = -1), "`total` must be NA")
  expect_error(sniffer(total = 2.5), "`total`")
  expect_error(sniffer(total = NaN), "`total`")
  expect_error(sniffer(total = NA_character_), "`total`")
  expect_error(sniffer(hold = NA_character_), "`hold` must be a character vector")
  expect_error(sniffer(capacity = 0), "`capacity` must be a single positive number")
  expect_error(sniffer(context = "video"), "`context` must be one of")
  expect_error(sniffer(type = 1), "`type`")
  expect_error(sniffer_push(list()), "`s` must be a stream object made by sniffer")
  expect_error(sniffer_push(s, "abc"), "`chunk` must be NULL or a raw vector")
  expect_error(sniffer_push(s, raw(1), final = NA), "`final` must be TRUE or FALSE")
  expect_error(sniffer_state(1), "`s` must be a stream object")
  expect_error(sniff_bytewise("abc"), "`x` must be a raw vector")
  expect_error(sniff_connection("file.txt"), "`con` must be a connection")
  con <- rawConnection(raw(1))
  on.exit(close(con))
  expect_error(sniff_connection(con, chunk_size = 0), "`chunk_size`")
})

test_that("sniff_connection stops reading once the answer is decided", {
  path <- system.file("extdata", "logo.png", package = "tarvok")
  png <- readBin(path, "raw", file.size(path))
  idat_header_end <- grepRaw("IDAT", png) + 3L
  con <- file(path, "rb")
  on.exit(close(con), add = TRUE)
  expect_identical(sniff_connection(con, chunk_size = 16), sniff_raw(png))
  expect_identical(seek(con), 16 * ceiling(idat_header_end / 16))

  # Text is read to its end; an unopened connection is opened and closed.
  text_path <- system.file("extdata", "table.csv", package = "tarvok")
  text <- readBin(text_path, "raw", file.size(text_path))
  con2 <- file(text_path, "rb")
  on.exit(close(con2), add = TRUE)
  expect_identical(sniff_connection(con2, chunk_size = 16), sniff_raw(text))
  expect_identical(seek(con2), as.numeric(length(text)))
  con4 <- file(text_path)
  on.exit(close(con4), add = TRUE)
  expect_identical(sniff_connection(con4, chunk_size = 7), sniff_raw(text))
  raw_con <- rawConnection(gif)
  on.exit(close(raw_con), add = TRUE)
  expect_identical(sniff_connection(raw_con, total = length(gif))$type, "image/gif")

  con3 <- file(text_path, "r")
  on.exit(close(con3), add = TRUE)
  expect_error(sniff_connection(con3), "`con` must be a connection open for reading in binary")
})

test_that("pieces of 1, 7 and 512 bytes give the answer of the whole file", {
  skip_without_corpus()
  files <- c("A-png-1.png", "A-apng-1.png", "A-gif-1.gif", "A-jpeg-1.jpg", "A-jls-1.jls",
             "A-docx-1.docx", "A-doc-1.doc", "A-mp4-1.mp4", "A-heic-1.heic", "A-webm-1.webm",
             "A-opus-1.opus", "A-mp3-1.mp3", "A-midi-1.mid", "B-rds-gzip-1.rds", "B-utf8-1.txt",
             "B-utf16le-1.txt", "B-cp1252-1.txt", "B-html-meta-1.html", "B-json-object-1.json",
             "B-script-python-1.py", "B-pdf-1.pdf", "B-tar-v7-1.tar", "B-cpio-1.cpio",
             "B-zip-truncated-1.zip", "B-wasm-1.wasm")
  for (f in files) {
    bytes <- corpus_bytes(f)
    whole <- sniff_raw(bytes)
    for (chunk in c(1L, 7L, 512L)) {
      for (total in list(NA, length(bytes))) {
        run <- push_in_chunks(bytes, chunk, total = total)
        label <- sprintf("%s, chunks of %d, total %s", f, chunk, format(total))
        expect_identical(run$last, whole, label = label)
        if (!is.null(run$first)) expect_identical(run$first, whole, label = label)
        expect_identical(run$state$state, "closed", label = label)
      }
    }
  }
})

test_that("every corpus file pushed in 512-byte pieces gives the answer of the whole file", {
  skip_without_corpus()
  for (f in corpus_truth()$file) {
    bytes <- corpus_bytes(f)
    whole <- sniff_raw(bytes)
    for (total in list(NA, length(bytes))) {
      run <- push_in_chunks(bytes, 512L, total = total)
      expect_identical(run$last, whole, label = sprintf("%s, total %s", f, format(total)))
    }
  }
})

test_that("an unopened file connection is read as stored, not decompressed", {
  gz <- system.file("extdata", "notes.txt.gz", package = "tarvok")
  con <- file(gz)
  expect_identical(sniff_connection(con)$type, "application/gzip")
  close(con)
  con <- gzfile(gz, "rb")
  on.exit(close(con))
  expect_true(type_is(sniff_connection(con)$type, "text/plain"))
})

test_that("a connection passed in is never destroyed; an open one stays open", {
  gz <- system.file("extdata", "notes.txt.gz", package = "tarvok")
  for (con in list(file(gz), gzfile(gz))) {
    sniff_connection(con)
    expect_false(isOpen(con))
    # Still a valid connection: it can be opened again and closed by its owner.
    open(con, "rb")
    expect_length(readBin(con, "raw", 4), 4L)
    expect_silent(close(con))
  }
  con <- gzfile(gz, "rb")
  expect_true(type_is(sniff_connection(con, chunk_size = 4)$type, "text/plain"))
  expect_true(isOpen(con))
  expect_silent(close(con))
})

test_that("a stream holds at most max_bytes and then answers from them", {
  s <- sniffer(max_bytes = 1000)
  expect_null(sniffer_push(s, charToRaw(strrep("y\n", 300))))
  res <- sniffer_push(s, charToRaw(strrep("y\n", 300)))
  # The answer of the first 1000 bytes of more, which the rest could change: it says so.
  expect_identical(res, sniff_raw(charToRaw(strrep("y\n", 600)), max_bytes = 1000))
  expect_identical(res$decided_at, 1000)
  expect_identical(sniffer_state(s), data.frame(state = "decided", bytes = 1000))
  s <- sniffer(max_bytes = 10000, capacity = 16)
  for (i in 1:20) sniffer_push(s, charToRaw(strrep("y\n", 500)))
  expect_identical(sniffer_state(s)$bytes, 10000)
  expect_lte(length(buffer_of(s)), 10000L)
  # An endless text stream stops being read at the cap.
  con <- rawConnection(charToRaw(strrep("y\n", 50000)))
  on.exit(close(con))
  expect_identical(sniff_connection(con, max_bytes = 4096, chunk_size = 1000)$type, "text/plain")
  expect_identical(seek(con), 5000)
  expect_error(sniffer(max_bytes = 0), "`max_bytes`", class = "tarvok_error_argument")
})

test_that("a FIFO named by an unopened file() is answered by its kind, without opening it", {
  skip_on_os("windows")
  path <- tempfile()
  skip_if(system2("mkfifo", path) != 0L, "no mkfifo")
  on.exit(unlink(path))
  con <- suppressWarnings(file(path))  # R notes that a FIFO is read raw
  on.exit(close(con), add = TRUE)
  # No writer: opening would block for ever.
  res <- sniff_connection(con)
  expect_identical(res$type, sniff_files(path)$type)
  expect_identical(res$type, "inode/fifo")
  expect_identical(names(res), common_columns)
})

test_that("a non-blocking connection is waited for, not taken as ended", {
  skip_on_os("windows")
  skip_if_not_installed("parallel")
  path <- tempfile()
  skip_if(system2("mkfifo", path) != 0L, "no mkfifo")
  on.exit(unlink(path))
  png <- readBin(system.file("extdata", "logo.png", package = "tarvok"), "raw", 10000)
  con <- fifo(path, open = "rb", blocking = FALSE)
  on.exit(close(con), add = TRUE)
  # A writer held open here: while the FIFO is empty a read finds no data yet, not its end.
  hold <- fifo(path, open = "wb")
  on.exit(close(hold), add = TRUE)
  # The writer sends the signature, then (a moment later) the rest: a reader that took an
  # empty read for the end would answer from at most 8 bytes.
  writer <- parallel::mcparallel({
    out <- fifo(path, open = "wb", blocking = TRUE)
    writeBin(png[1:8], out)
    flush(out)
    Sys.sleep(0.5)
    writeBin(png[-(1:8)], out)
    close(out)
  })
  on.exit(parallel::mccollect(writer), add = TRUE)
  res <- sniff_connection(con, chunk_size = 4)
  expect_identical(res$type, "image/png")
})

test_that("with its total declared a text stream answers as the whole, without one it says so", {
  # Bytes after the 64 KiB the extra rules read change both answers: a Latin-1 letter makes the
  # text windows-1252, junk at the end makes the array no JSON.
  latin <- rep(charToRaw("a"), 72006)
  latin[seq(80L, length(latin), by = 80L)] <- charToRaw("\n")
  latin[65536L + 101L] <- as.raw(0xE9)
  item <- charToRaw("{\"id\": 12345, \"name\": \"entry\"},\n")
  json <- c(charToRaw("["), rep(item, ceiling(70000 / length(item))))
  json <- c(json[seq_len(70000)], charToRaw("junk!"))
  expect_length(json, 70005)
  for (b in list(latin, json)) {
    whole <- sniff_raw(b)
    prefix <- sniff_raw(b, max_bytes = 65536)
    expect_false(identical(prefix[c("type", "charset")], whole[c("type", "charset")]))
    expect_identical(prefix$decided_at, 65536)
    expect_identical(push_in_chunks(b, 8192L, total = length(b))$first, whole)
    con <- rawConnection(b)
    expect_identical(sniff_connection(con, total = length(b)), whole)
    close(con)
    # Without a total the stream answers at the reach of the extra rules: the answer of that
    # prefix, and the row says how many bytes it was made from.
    con <- rawConnection(b)
    expect_identical(sniff_connection(con), prefix)
    close(con)
    expect_identical(push_in_chunks(b, 8192L)$first, prefix)
  }
})
