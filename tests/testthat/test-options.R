# The options record: R builds it once per call, one converter in C reads it, and a field left
# out takes the core's default, which is the R functions' default too.

routine <- function(name) getFromNamespace(name, "tarvok")

test_that("a record without fields sniffs as the R defaults do", {
  inputs <- list(
    table = charToRaw("id,name,size\n1,alpha,10\n2,beta,20\n3,gamma,30\n"),
    gif = charToRaw("GIF89a"),
    html = charToRaw("<!DOCTYPE html><p>hi</p>"),
    binary = as.raw(c(0x7f, 0x45, 0x4c, 0x46, 2, 1, 1, 0, rep(0, 8)))
  )
  for (name in names(inputs)) {
    expect_identical(.Call(routine("tarvok_sniff_raw"), inputs[[name]], list()),
                     sniff_raw(inputs[[name]]), info = name)
  }
  # The extra rules are on in both: without them the table is plain text.
  expect_identical(sniff_raw(inputs$table, extra = FALSE)$type, "text/plain")
  expect_identical(sniff_raw(inputs$table)$type, "text/csv")
})

test_that("a record the converter cannot read is refused, naming the field", {
  source <- charToRaw("#include <stdio.h>\nint main(void) { return 0; }\n")
  refused <- list(
    list("x", "options"), list(list(FALSE), "options"),
    list(list(extra = TRUE, FALSE), "options"), list(list(colour = "blue"), "options$colour"),
    list(list(extra = TRUE, extra = FALSE), "options$extra"),
    list(list(extra = "no"), "options$extra"), list(list(extra = as.raw(0)), "options$extra"),
    list(list(no_sniff = as.raw(1)), "options$no_sniff"),
    list(list(check_apache_bug = 1L), "options$check_apache_bug"),
    list(list(extra = c(TRUE, FALSE)), "options$extra"), list(list(extra = NA), "options$extra"),
    list(list(context = -1), "options$context"), list(list(context = 99L), "options$context"),
    list(list(context = "image"), "options$context"), list(list(context = 1.5), "options$context"),
    list(list(max_bytes = "10"), "options$max_bytes"), list(list(max_bytes = -1), "options$max_bytes"),
    list(list(max_bytes = NaN), "options$max_bytes"), list(list(type = 1), "options$type"),
    list(list(type = NA_character_), "options$type"), list(list(complete = 1), "options$complete"),
    list(list(threads = 0), "options$threads"), list(list(threads = 65), "options$threads"),
    list(list(min_confidence = 4L), "options$min_confidence"),
    list(list(total = -5), "options$total"), list(list(hold = c("a/b", NA)), "options$hold")
  )
  for (case in refused) {
    res <- .Call(routine("tarvok_sniff_raw"), source, case[[1]])
    label <- deparse(case[[1]])
    expect_s3_class(res, c("tarvok_error_options", "tarvok_error", "error", "condition"),
                    exact = TRUE)
    expect_identical(res$arg, case[[2]], label = label)
    expect_true(startsWith(conditionMessage(res), sprintf("`%s` must be ", case[[2]])),
                label = label)
  }
  # NULL fields are left out, as a saved stream object of an older version leaves them.
  expect_identical(.Call(routine("tarvok_sniff_raw"), source, list(type = NULL, extra = NULL)),
                   sniff_raw(source))
  expect_identical(.Call(routine("tarvok_sniff_raw"), source, list(max_bytes = Inf)),
                   sniff_raw(source))
})

test_that("every routine that takes the record refuses one it cannot read", {
  bad <- list(context = -1)
  gif <- charToRaw("GIF89a")
  path <- tempfile()
  on.exit(unlink(path))
  writeBin(gif, path)
  answers <- list(
    sniff_raw = .Call(routine("tarvok_sniff_raw"), gif, bad),
    sniff_paths = .Call(routine("tarvok_sniff_paths"), path, bad, NULL),
    check = .Call(routine("tarvok_check"), gif, list(0L), list(0L), bad, NULL),
    stream_push = .Call(routine("tarvok_stream_push"), sniffer()$stream, gif, FALSE, bad),
    stream_bytewise = .Call(routine("tarvok_stream_bytewise"), gif, bad),
    sniff_only = .Call(routine("tarvok_sniff_only"), list(gif), bad, 1)
  )
  for (name in names(answers)) {
    expect_s3_class(answers[[name]], "tarvok_error_options")
    expect_identical(answers[[name]]$arg, "options$context", label = name)
  }
})

test_that("a stream object whose options were altered is refused by name", {
  gif <- charToRaw("GIF89a")
  tampered <- list(function(o) {o$extra <- as.raw(0); o}, function(o) {o$context <- -1; o},
                   function(o) "defaults", function(o) unname(o))
  expected <- c("`s$options$extra` must be TRUE or FALSE.", "`s$options$context` must be",
                "`s$options` must be a named list", "`s$options` must be a named list")
  for (i in seq_along(tampered)) {
    s <- sniffer()
    s$options <- tampered[[i]](s$options)
    expect_error(sniffer_push(s, gif), expected[i], fixed = TRUE, class = "tarvok_error_options")
  }
  # Each altered record is refused before a byte is taken.
  expect_identical(sniffer_state(s)$bytes, 0)
})

test_that("an integer byte cap above 2^24 keeps its value", {
  # Through a float the cap would round to 2^24 and a byte would be lost.
  cap <- as.integer(2^24) + 1L
  s <- sniffer()
  text <- rep(charToRaw("a"), cap + 10L)
  res <- .Call(routine("tarvok_stream_push"), s$stream, text, FALSE, list(max_bytes = cap))
  expect_identical(res$type, "text/plain")
  expect_identical(sniffer_state(s)$bytes, as.double(cap))
})
