# Sniff every file under a folder and summarise what is there.
# To look at another folder, set `folder` first: folder <- "~/Downloads"
library(tarvok)
if (!exists("folder")) folder <- R.home()

files <- list.files(folder, recursive = TRUE, full.names = TRUE)
length(files)

# Every file at once; `complete = TRUE` also tells whether ZIP, PDF, Parquet and gzip files are
# whole. Only the first 64 kB of a file are read, and more only where a format needs it.
timing <- system.time(found <- sniff_files(files, complete = TRUE))
timing[["elapsed"]]

# The types, most frequent first
head(sort(table(found$type), decreasing = TRUE), 20)

# How sure the answers are: "definite" when a signature or container probe matched, "probable"
# for content that looks like text or a text format, "none" when nothing was recognised
table(found$confidence)

# Text files: charset by newline style
text <- !is.na(found$charset)
table(charset = found$charset[text], newline = found$newline[text], useNA = "ifany")

# Scripts by the program on their "#!" line
table(found$interpreter)

# What the names say for content that nothing recognised
suffix <- file_suffixes(files)$suffix
head(sort(table(suffix[found$type %in% "application/octet-stream"]), decreasing = TRUE), 10)

# Files cut short, and files that could not be examined
found$path[found$complete %in% FALSE]
found[!is.na(found$error), c("path", "error")]
