test_that("a stream object prints its state, its settings and, once decided, its answer", {
  gif <- charToRaw("GIF89a")
  held <- sniffer(total = 100000, type = "Image/PNG; q=1", context = "image",
                  hold = c("image/gif", "Text/Plain"))
  sniffer_push(held, gif)
  decided <- sniffer()
  sniffer_push(decided, gif)
  closed <- sniffer()
  sniffer_push(closed, c(gif, raw(10)), final = TRUE)
  broken <- structure(list(stream = NULL), class = "tarvok_sniffer")
  expect_snapshot({
    sniffer()
    held
    decided
    closed
    broken
  })
})
