test_that("type_extensions() gives the usual suffixes, most usual first", {
  ext <- type_extensions(c("image/jpeg", "Application/PDF; x=1", "application/x-rds",
                           "application/x-unknown", NA))
  expect_identical(names(ext), c("image/jpeg", "Application/PDF; x=1", "application/x-rds",
                                 "application/x-unknown", NA))
  expect_identical(ext[[1]][1], "jpeg")
  expect_true("jpg" %in% ext[[1]])
  expect_identical(ext[[2]], "pdf")
  expect_identical(ext[[3]], "rds")
  expect_identical(ext[[4]], character(0))
  expect_identical(ext[[5]], character(0))
  expect_error(type_extensions(1), "`types` must be")
})

test_that("suffix_fits() tells names that agree with the content from those that do not", {
  alias <- c(docx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
             docm = "application/vnd.ms-word.document.macroenabled.12",
             exe = "application/x-msdownload")
  cases <- read.table(header = TRUE, stringsAsFactors = FALSE, na.strings = "NA", text = "
    path           type                        fits
    photo.JPG      image/jpeg                  TRUE
    invoice.pdf    exe                         FALSE
    setup.exe      exe                         TRUE
    report.docx    docm                        FALSE
    report.docm    docm                        TRUE
    report.docx    docx                        TRUE
    report.zip     docx                        TRUE
    plain.docx     application/zip             FALSE
    data.csv       text/plain                  TRUE
    analysis.R     text/plain                  TRUE
    notes.txt      text/x-python               TRUE
    image.png      text/plain                  FALSE
    logo.png       image/apng                  TRUE
    backup.tar.gz  application/gzip            TRUE
    model.rds      application/x-rds           TRUE
    README         text/plain                  NA
    odd.name       application/x-unknown-type  NA
    NA             image/png                   NA
    dir/x.png      NA                          NA
  ")
  cases$type <- ifelse(cases$type %in% names(alias), alias[cases$type], cases$type)
  expect_identical(suffix_fits(cases$path, cases$type), cases$fits)
  expect_identical(suffix_fits(c("a.png", "b.gif"), "image/png"), c(TRUE, FALSE))
  expect_error(suffix_fits(1, "image/png"), "`paths` must be")
  expect_error(suffix_fits(c("a", "b", "c"), c("image/png", "image/gif")), "`types` must be")
})

test_that("sample files fit their names, and renamed ones do not", {
  files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
  types <- sniff_type(files)
  expect_true(all(suffix_fits(files, types) %in% TRUE), label = paste(basename(files), types))
  expect_false(any(suffix_fits(sub("[.][^.]*$", ".exe", files), types)))
})

test_that("describe_type() describes every type the sample files have", {
  files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
  desc <- describe_type(sniff_type(files))
  expect_false(anyNA(desc))
  expect_identical(describe_type(c("image/PNG", "application/x-unknown", NA)),
                   c("PNG image", NA, NA))
})

test_that("suffix_types() is the inverse of type_extensions() over the catalogue's types", {
  found <- suffix_types(c("docx", ".JPG", "parquet", "nothing", NA))
  expect_identical(names(found), c("docx", ".JPG", "parquet", "nothing", NA))
  expect_identical(found[[1]],
                   "application/vnd.openxmlformats-officedocument.wordprocessingml.document")
  expect_identical(found[[2]][1], "image/jpeg")
  expect_identical(found[[3]], "application/vnd.apache.parquet")
  expect_identical(found[4:5], list(nothing = character(0), character(0)), ignore_attr = TRUE)
  # Every type with suffixes is found again under each of them
  types <- media_types()$type
  ext <- type_extensions(types)
  has <- lengths(ext) > 0
  pairs <- data.frame(type = rep(types[has], lengths(ext[has])),
                      suffix = unlist(ext[has], use.names = FALSE))
  back <- suffix_types(pairs$suffix)
  expect_true(all(mapply(`%in%`, pairs$type, back)))
  expect_true(all(unlist(back) %in% types))
  expect_error(suffix_types(1), "`suffixes` must be", class = "tarvok_error_argument")
})
