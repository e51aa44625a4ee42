# The arguments the sniffing functions share are checked alike: the same message naming the
# argument, an error of class "tarvok_error_argument", and the call of the function the user
# called (or of the one it hands the input to).

test_that("shared arguments are refused alike by every function that takes them", {
  callers <- list(
    sniff_raw = function(...) sniff_raw(raw(4), ...),
    sniff_files = function(...) sniff_files(tempfile(), ...),
    sniff = function(...) sniff(raw(4), ...),
    sniff_type = function(...) sniff_type(c("a", "b"), ...),
    has_type = function(...) has_type(raw(4), "text/plain", ...),
    sniffer = function(...) sniffer(...),
    sniff_connection = function(...) {
      con <- rawConnection(raw(4))
      on.exit(close(con))
      sniff_connection(con, ...)
    }
  )
  callees <- c(sniff = "sniff_raw", sniff_type = "sniff_files")
  bad_type <- "image/\xff"
  Encoding(bad_type) <- "UTF-8"
  bad <- list(
    type = list(1, NA_character_, "", c("text/html", "text/xml"), " ", ";charset=utf-8",
                "noslash", bad_type),
    max_bytes = list(0, -1, NA, "10", c(1, 2), 1.5),
    context = list("video", NA_character_, 1),
    no_sniff = list(NA, "yes", c(TRUE, FALSE), as.raw(1), 1L),
    check_apache_bug = list(NA, 1, as.raw(1)),
    extra = list(NA, "no", c(TRUE, TRUE), as.raw(0), 0, list(FALSE)),
    complete = list(NA, as.raw(1), 1),
    threads = list(0, -1, NA, 1.5, "2", c(1, 2), Inf)
  )
  takes <- function(fn, arg) {
    if (arg == "threads") return(fn %in% c("sniff_files", "sniff_type", "has_type"))
    if (arg == "complete") return(fn %in% c("sniff_files", "sniff_type"))
    !(fn == "has_type" && arg %in% c("type", "context", "no_sniff", "check_apache_bug"))
  }
  for (fn in names(callers)) {
    for (arg in names(bad)) {
      if (!takes(fn, arg)) next
      for (value in bad[[arg]]) {
        args <- stats::setNames(list(value), arg)
        err <- tryCatch(do.call(callers[[fn]], args), error = function(e) e)
        label <- paste(fn, arg, deparse(value))
        expect_s3_class(err, "tarvok_error_argument")
        expect_s3_class(err, "tarvok_error")
        expect_match(conditionMessage(err), sprintf("^`%s` must be", arg), label = label)
        expect_identical(deparse(conditionCall(err)[[1]]),
                         if (fn %in% names(callees)) callees[[fn]] else fn, label = label)
      }
    }
    # Options after `...` are taken by name only; a misspelt one is not silently dropped.
    err <- tryCatch(callers[[fn]](contxt = "image"), error = function(e) e)
    expect_s3_class(err, "tarvok_error_argument")
    expect_match(conditionMessage(err), "`contxt`", label = fn)
  }
})

test_that("arguments after the input are taken by name only, and an unnamed one says so", {
  cases <- list(
    list(function() sniff_files(tempfile(), 4096), "path", "sniff_files"),
    list(function() sniff_files(tempfile(), "text/html"), "path", "sniff_files"),
    list(function() sniff_raw(raw(4), "text/html"), "x", "sniff_raw"),
    list(function() sniff_type(raw(4), NULL, 4096), "x", "sniff_raw"),
    list(function() has_type(raw(4), "text/plain", 4096), "types", "has_type")
  )
  for (case in cases) {
    err <- tryCatch(case[[1]](), error = function(e) e)
    expect_s3_class(err, "tarvok_error_argument")
    expect_match(conditionMessage(err), sprintf("^Arguments after `%s` must be named", case[[2]]))
    expect_identical(deparse(conditionCall(err)[[1]]), case[[3]])
  }
})

test_that("every other flag is TRUE or FALSE too, never a byte or a number", {
  s <- sniffer()
  sniffer_push(s, charToRaw("GIF89a"))  # decided: a push is answered from its cache
  calls <- list(
    final = function(v) sniffer_push(s, final = v),
    extra = function(v) sniff_bytewise(charToRaw("GIF89a"), extra = v),
    no_sniff = function(v) sniff_bytewise(charToRaw("GIF89a"), no_sniff = v),
    exact = function(v) type_is("image/gif", "image/gif", exact = v),
    exact = function(v) has_type(raw(4), "text/plain", exact = v),
    abort = function(v) sniffer_callback(sniffer(), abort = v)
  )
  for (i in seq_along(calls)) {
    for (value in list(as.raw(1), as.raw(0), 1L, NA)) {
      expect_error(calls[[i]](value), sprintf("`%s` must be TRUE or FALSE.", names(calls)[i]),
                   fixed = TRUE, class = "tarvok_error_argument",
                   label = paste(names(calls)[i], deparse(value)))
    }
  }
})

test_that("a supplied type is reported as its essence where it stands", {
  path <- tempfile()
  on.exit(unlink(path))
  writeBin(charToRaw("plain words"), path)
  supplied <- "Text/HTML; charset=UTF-8"
  bytes <- charToRaw("plain words")
  expect_identical(sniff_raw(bytes, type = supplied)$type, "text/html")
  expect_identical(sniff_files(path, type = supplied)$type, "text/html")
  expect_identical(sniff_bytewise(bytes, type = supplied)$type, "text/html")
  s <- sniffer(type = supplied)
  expect_identical(sniffer_push(s, bytes, final = TRUE)$type, "text/html")
})

test_that("every sniffing function returns the same columns, so results bind", {
  path <- tempfile()
  on.exit(unlink(path))
  writeBin(charToRaw("plain words\n"), path)
  con <- rawConnection(charToRaw("GIF89a"))
  on.exit(close(con), add = TRUE)
  results <- list(sniff_raw(charToRaw("GIF89a")), sniff_raw(list(raw(1), charToRaw("%PDF-"))),
                  sniff_files(path, complete = TRUE), sniff_connection(con),
                  sniffer_push(sniffer(), charToRaw("hi"), final = TRUE))
  for (res in results) {
    expect_identical(names(res), common_columns)
    expect_s3_class(res$confidence, "ordered")
    expect_identical(levels(res$confidence), c("none", "extension", "probable", "definite"))
  }
  all <- do.call(rbind, results)
  expect_identical(nrow(all), 6L)
  expect_identical(all$type, c("image/gif", "application/octet-stream", "application/pdf",
                               "text/plain", "image/gif", "text/plain"))
  expect_identical(all$path, c(NA, NA, NA, path, NA, NA))
  expect_identical(nrow(subset(all, confidence >= "probable")), 5L)
})

test_that("lists of buffers give one row each, from names to NULL elements", {
  res <- sniff_raw(list(gif = charToRaw("GIF89a"), none = NULL, pdf = charToRaw("%PDF-")))
  expect_identical(res$type, c("image/gif", NA, "application/pdf"))
  expect_identical(res$error, c(NA, "missing value", NA))
  expect_identical(row.names(res), c("gif", "none", "pdf"))
  blob <- structure(list(charToRaw("GIF89a")), class = c("blob", "vctrs_list_of", "vctrs_vctr",
                                                       "list"))
  expect_identical(sniff(blob)$type, "image/gif")
  expect_identical(sniff_type(list(a = charToRaw("GIF89a"))), c(a = "image/gif"))
  expect_identical(nrow(sniff_raw(list())), 0L)
  expect_error(sniff_raw(list(raw(1), "x")), "`x[[2]]` must be a raw vector", fixed = TRUE,
               class = "tarvok_error_argument")
})

test_that("progress takes NULL, TRUE or FALSE", {
  expect_error(sniff_files(character(), progress = NA), "`progress` must be NULL, TRUE or FALSE.",
               fixed = TRUE)
  expect_error(has_type(character(), "text/plain", progress = "yes"), "`progress` must be NULL")
  expect_identical(nrow(sniff_files(character(), progress = FALSE)), 0L)
})

test_that("threads are capped at 2 under R CMD check", {
  old <- Sys.getenv("_R_CHECK_LIMIT_CORES_", unset = NA)
  on.exit(if (is.na(old)) Sys.unsetenv("_R_CHECK_LIMIT_CORES_") else
    Sys.setenv("_R_CHECK_LIMIT_CORES_" = old))
  for (case in list(list("TRUE", 8, 2L), list("false", 8, 8L), list("", 8, 8L),
                    list("TRUE", 1, 1L))) {
    Sys.setenv("_R_CHECK_LIMIT_CORES_" = case[[1]])
    expect_identical(tarvok:::check_threads(case[[2]]), case[[3]], label = case[[1]])
  }
})
