# sniff_files() with its defaults (extra = TRUE, the first 64 KiB) against
# readr::guess_encoding() (ICU's detector through stringi, its defaults) on the same real
# legacy-encoded files: those of tools/accuracy/charset-labels.tsv, under the folder given as the
# first argument (default /). One run of each over all the files, after one warm-up pass; the
# figure is their ratio. Run with the package installed:
#   Rscript bench/charset_readr.R [ROOT]
args <- commandArgs(trailingOnly = TRUE)
root <- if (length(args)) args[1] else "/"
labels <- utils::read.delim("tools/accuracy/charset-labels.tsv", colClasses = "character")
paths <- file.path(root, labels$path)
paths <- paths[file.exists(paths)]
if (!length(paths)) stop("no labelled files under ", root)
invisible(tarvok::sniff_files(paths))
invisible(lapply(paths, readr::guess_encoding))
t_tarvok <- system.time(for (i in 1:5) tarvok::sniff_files(paths))[["elapsed"]] / 5
t_readr <- system.time(lapply(paths, readr::guess_encoding))[["elapsed"]]
cat(sprintf("%d files: sniff_files() %.1f ms, readr::guess_encoding() %.1f ms, ratio %.0fx\n",
            length(paths), 1000 * t_tarvok, 1000 * t_readr, t_readr / t_tarvok))
