# Checks tools/corpus/manifest.tsv and the committed sample without fetching anything: the
# columns, labels that agree with their class, no file listed twice, every package in one split
# at one version, and every sample file taken from a test-split row with the manifest's bytes.
#   Rscript tools/corpus/check.R      (part of `make generated-check`)
args <- commandArgs(trailingOnly = FALSE)
script <- sub("^--file=", "", args[grep("^--file=", args)])
here <- if (length(script)) dirname(normalizePath(script)) else file.path("tools", "corpus")

read_tsv <- function(path) {
  utils::read.delim(path, sep = "\t", quote = "", comment.char = "", na.strings = character(),
                    colClasses = "character", check.names = FALSE)
}
problems <- character()
fail <- function(what, rows) {
  if (length(rows)) {
    problems <<- c(problems, sprintf("%s: %s", what, paste(head(rows, 5), collapse = "; ")))
  }
}

m <- read_tsv(file.path(here, "manifest.tsv"))
columns <- c("package", "version", "path", "sha256", "label", "class", "split")
if (!identical(names(m), columns)) stop("manifest.tsv: columns must be ", toString(columns))
where <- sprintf("%s %s", m$package, m$path)

fail("empty fields", where[rowSums(m == "") > 0])
fail("sha256 not 64 hex digits", where[!grepl("^[0-9a-f]{64}$", m$sha256)])
fail("split not train, validation or test", where[!m$split %in% c("train", "validation", "test")])

# A class and the labels its files may carry: the language model's classes (their first label
# is their own type), and data and markup with a name of their own.
classes <- read_tsv(file.path(here, "..", "model", "classes.tsv"))
class_labels <- c(
  stats::setNames(strsplit(classes$labels, ",", fixed = TRUE), classes$class),
  list(generic = c("text/csv", "text/markdown", "text/x-rst", "application/json",
                   "application/yaml", "application/toml")))
known <- m$class %in% names(class_labels)
fail("unknown class", where[!known])
agrees <- known & mapply(function(cl, lab) lab %in% class_labels[[cl]], m$class, m$label)
fail("label does not fit its class", where[known & !agrees])

fail("file listed twice", where[duplicated(where)])
fail("same content listed twice", where[duplicated(m$sha256)])
versions <- tapply(m$version, m$package, function(v) length(unique(v)))
fail("package at several versions", names(versions)[versions > 1])
splits <- tapply(m$split, m$package, function(s) length(unique(s)))
fail("package in several splits", names(splits)[splits > 1])

s <- read_tsv(file.path(here, "sample", "labels.tsv"))
key <- paste(m$package, m$version, m$path, m$label, m$class, m$split, sep = "\r")
skey <- paste(s$package, s$version, s$path, s$label, s$class, "test", sep = "\r")
fail("sample file not a test-split row of the manifest", s$file[!skey %in% key])
fail("sample file missing", s$file[!file.exists(file.path(here, "sample", s$file))])
whole <- s$head == "whole" & file.exists(file.path(here, "sample", s$file))
if (any(whole)) {
  sums <- system2("sha256sum", shQuote(file.path(here, "sample", s$file[whole])), stdout = TRUE)
  got <- sub(" .*", "", sums)
  want <- m$sha256[match(skey[whole], key)]
  fail("sample file differs from its package's file", s$file[whole][got != want])
}

if (length(problems)) {
  stop("tools/corpus: ", paste(problems, collapse = "\n  "), call. = FALSE)
}
cat(sprintf("tools/corpus: %d files in %d packages, %d sample files: consistent\n",
            nrow(m), length(unique(m$package)), nrow(s)))
