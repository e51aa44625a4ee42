# The demo of `make demo`: sniffs the sample files shipped with the package and prints the table.
suppressPackageStartupMessages(library(tarvok))
dir <- system.file("extdata", package = "tarvok")
files <- list.files(dir, full.names = TRUE)
rows <- lapply(files, function(f) sniff_raw(readBin(f, "raw", file.size(f))))
res <- cbind(file = basename(files), do.call(rbind, rows))
print(res[, c("file", "type", "confidence", "charset", "newline", "interpreter", "encrypted")],
      row.names = FALSE)
