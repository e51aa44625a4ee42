# The demo of `make demo`: sniffs the package's sample files one by one, then every file of R's own
# installation tree, and prints what was found, how often, and how long it took.
suppressPackageStartupMessages(library(tarvok))

# Every file under a folder, sniffed, with the time the sniff took (listing not included).
sniff_folder <- function(folder, ...) {
  files <- list.files(folder, recursive = TRUE, full.names = TRUE, all.files = TRUE, no.. = TRUE)
  seconds <- system.time(res <- sniff_files(files, ..., progress = FALSE))[["elapsed"]]
  list(res = res, bytes = sum(file.size(files), na.rm = TRUE), seconds = seconds)
}

# Types with their counts, most frequent first; the rarest folded into one line.
type_table <- function(type, top = 15L) {
  counts <- sort(table(type, useNA = "ifany"), decreasing = TRUE)
  out <- data.frame(type = names(counts), files = as.integer(counts), stringsAsFactors = FALSE)
  out$type[is.na(out$type)] <- "(could not be examined)"
  if (nrow(out) > top) {
    rest <- out[-seq_len(top), ]
    out <- rbind(out[seq_len(top), ],
                 data.frame(type = sprintf("(%d other types)", nrow(rest)), files = sum(rest$files)))
  }
  out
}

# A plain table: text left-aligned, numbers right-aligned, "-" for missing values.
show <- function(df) {
  cols <- lapply(names(df), function(name) {
    col <- df[[name]]
    text <- c(name, ifelse(is.na(col), "-", as.character(col)))
    formatC(text, width = if (is.numeric(col)) max(nchar(text)) else -max(nchar(text)))
  })
  cat(trimws(do.call(paste, c(cols, sep = "  ")), "right"), sep = "\n")
}

summarise <- function(label, found) {
  res <- found$res
  size <- if (found$bytes < 1e6) sprintf("%.0f kB", found$bytes / 1e3) else
    sprintf("%.1f MB", found$bytes / 1e6)
  cat(sprintf("\n== %s: %d files, %s, sniffed in %.2f s\n", label, nrow(res), size,
              found$seconds))
  show(type_table(res$type))
  cat(sprintf("confidence: %s\n", paste(names(table(res$confidence)), table(res$confidence),
                                        sep = " ", collapse = ", ")))
  text <- !is.na(res$charset)
  cat(sprintf("text files: %d (%s)\n", sum(text),
              paste(names(table(res$charset[text])), table(res$charset[text]), collapse = ", ")))
  checked <- !is.na(res$complete)
  cat(sprintf("completeness checked: %d files, %d cut short\n", sum(checked),
              sum(!res$complete[checked])))
}

samples <- system.file("extdata", package = "tarvok")
found <- sniff_folder(samples, complete = TRUE)
cat(sprintf("== The sample files in %s\n", samples))
res <- found$res
res$path <- basename(res$path)
names(res)[1] <- "file"
show(res[, c("file", "confidence", "charset", "newline", "interpreter", "encrypted", "complete",
             "type")])
summarise("The sample files", found)

summarise(paste("R's installation tree,", R.home()), sniff_folder(R.home(), complete = TRUE))
cat("\nMore: demo(package = \"tarvok\"), help(package = \"tarvok\"), README.md.\n")
