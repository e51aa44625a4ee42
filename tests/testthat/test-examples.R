# Every help page's examples run without an error or a warning, so that an example cannot drift
# from the function it shows (those in \dontrun{} need the network and are left out).

test_that("every help page's examples run cleanly", {
  db <- tools::Rd_db("tarvok")
  expect_gt(length(db), 20L)
  for (page in names(db)) {
    script <- tempfile(fileext = ".R")
    tools::Rd2ex(db[[page]], script)
    if (!file.exists(script)) next
    problem <- tryCatch({
      withCallingHandlers(
        utils::capture.output(source(script, local = new.env(), echo = FALSE)),
        warning = function(w) stop(w)
      )
      NULL
    }, error = conditionMessage)
    expect_null(problem, label = page)
    unlink(script)
  }
  # They leave no registered type behind.
  expect_identical(nrow(registered_types()), 0L)
})
