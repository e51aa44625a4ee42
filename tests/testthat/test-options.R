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

test_that("fields of another kind or unknown names keep the defaults", {
  source <- charToRaw("#include <stdio.h>\nint main(void) { return 0; }\n")
  same_as_default <- list(list(colour = "blue"), list(extra = "no"), list(context = "image"),
                          list(FALSE), list(max_bytes = "10"))
  for (record in same_as_default) {
    expect_identical(.Call(routine("tarvok_sniff_raw"), source, record), sniff_raw(source),
                     info = deparse(record))
  }
  # A context code outside the table is the font context, as in the core.
  expect_identical(.Call(routine("tarvok_sniff_raw"), source, list(context = 99L)),
                   sniff_raw(source, context = "font"))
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
