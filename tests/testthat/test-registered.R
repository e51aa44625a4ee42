# Other tests may leave registrations behind, so each test looks only at the types it registers
# and removes them at its end.

mine <- c("application/x-tva", "application/x-tvb", "text/x-tvc", "text/x-tvd", "text/x-tv-orphan",
          "application/x-tv-child", "application/x-tv-parent")

unregister_mine <- function() {
  for (name in rev(registered_types()$name)) if (name %in% mine) unregister_type(name)
}

registered_mine <- function() {
  reg <- registered_types()
  reg <- reg[reg$name %in% mine, ]
  rownames(reg) <- NULL
  reg
}

test_that("registered_types() lists what each type was registered with", {
  on.exit(unregister_mine())
  register_type("application/x-tva", "application/octet-stream", pattern = charToRaw("AA"),
                offset = 3.7, mask = as.raw(c(0xDF, 0xFF)))
  register_type("application/x-tvb", "application/x-tva", pattern = charToRaw("B"), offset = 5)
  register_type("text/x-tvc", "text/plain")
  register_type("text/x-tvd", "text/x-tvc", pattern = raw(0))
  reg <- registered_mine()
  expect_named(registered_types(), c("name", "parent", "pattern", "mask", "offset"))
  expect_identical(reg$name,
                   c("application/x-tva", "application/x-tvb", "text/x-tvc", "text/x-tvd"))
  expect_identical(reg$parent, c("application/octet-stream", "application/x-tva", "text/plain",
                                 "text/x-tvc"))
  expect_identical(reg$pattern, list(charToRaw("AA"), charToRaw("B"), NULL, raw(0)))
  expect_identical(reg$mask, list(as.raw(c(0xDF, 0xFF)), NULL, NULL, NULL))
  expect_identical(reg$offset, c(3, 5, 0, 0))

  unregister_type("text/x-tvd")
  expect_identical(registered_mine()$name, c("application/x-tva", "application/x-tvb", "text/x-tvc"))
})

test_that("a registry replayed from its data frame gives the same slots and answers", {
  on.exit(unregister_mine())
  register_type("application/x-tva", "application/octet-stream", pattern = charToRaw("aa"),
                mask = as.raw(c(0xDF, 0xDF)))
  register_type("application/x-tvb", "application/x-tva", pattern = charToRaw("B"), offset = 2)
  register_type("text/x-tv-orphan", "text/markdown", pattern = raw(0))
  samples <- list(charToRaw("AA\001\002"), charToRaw("aaB\001"), charToRaw("AAC\001"),
                  charToRaw("hello"))
  before <- vapply(samples, function(b) sniff_raw(b)$type, "")
  expect_identical(before, c("application/x-tva", "application/x-tvb", "application/x-tva",
                             "text/plain"))
  reg <- registered_mine()
  unregister_mine()
  expect_identical(sniff_raw(samples[[2]])$type, "application/octet-stream")

  expect_identical(register_type(reg), reg$name)
  expect_identical(vapply(samples, function(b) sniff_raw(b)$type, ""), before)
  expect_identical(registered_mine(), reg)
  # A second replay finds every row registered already and takes no slot
  n <- nrow(registered_types())
  expect_identical(register_type(reg), reg$name)
  expect_identical(nrow(registered_types()), n)
})

test_that("a row waits for a parent registered by a later row", {
  on.exit(unregister_mine())
  reg <- data.frame(name = c("application/x-tv-child", "application/x-tv-parent"),
                    parent = c("application/x-tv-parent", "application/octet-stream"),
                    offset = c(1, 0))
  reg$pattern <- list(charToRaw("C"), charToRaw("P"))
  reg$mask <- list(NULL, NULL)
  register_type(reg)
  expect_identical(sniff_raw(charToRaw("PC\001"))$type, "application/x-tv-child")
  expect_true(type_is("application/x-tv-child", "application/x-tv-parent"))
})

test_that("a frame is checked whole, then registered in one step or not at all", {
  on.exit(unregister_mine())
  n <- nrow(registered_types())
  good <- data.frame(name = c("application/x-tva", "application/x-tvb"),
                     parent = c("application/octet-stream", "application/x-tva"), offset = 0)
  good$pattern <- list(charToRaw("A"), charToRaw("AB"))
  good$mask <- list(NULL, NULL)
  bad_rows <- list(
    duplicate = good[c(1, 2, 2), ],
    taken = within(good, name[2] <- "text/plain"),
    bad_pattern = within(good, pattern[[2]] <- raw(65)),
    unknown_parent = within(good, parent[2] <- "application/x-nowhere")
  )
  for (what in names(bad_rows)) {
    expect_error(register_type(bad_rows[[what]]), class = "tarvok_error", label = what)
    expect_identical(nrow(registered_types()), n, label = what)
  }
  # More rows than free slots: refused before any row is looked at.
  many <- good[rep(1, 300), ]
  many$name <- sprintf("application/x-tv-many-%d", seq_len(300))
  expect_error(register_type(many), "registry is full", class = "tarvok_error_registry")
  expect_identical(nrow(registered_types()), n)
  register_type(good)
  expect_identical(sniff_raw(charToRaw("AB\001"))$type, "application/x-tvb")
})

test_that("a data frame without the columns of registered_types() is refused", {
  n <- nrow(registered_types())
  expect_error(register_type(data.frame(name = "a/b")), "registered_types")
  expect_identical(nrow(registered_types()), n)
})
