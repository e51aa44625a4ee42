# Writes the generated tables from the plain-text sources in tools/:
#   src/catalogue/catalogue_data.inc  names and parents of the catalogue
#   src/catalogue/type_ids.h          a named constant for every catalogue entry
#   src/engine/signature_data.inc     the built-in signature rows
#   src/tarvok_counts.h               how many types and signature rows there are
#   R/catalogue_data.R                the R copy of the catalogue
#   R/catalogue.R                     the one line that gives the catalogue's size
#   src/catalogue/extra_types.inc     names and parents of the built-in extra types
# (type_ids.h and the R copy also carry the built-in extra types and tools/extra-text-outside.txt)
# Every count comes from the data: adding a type or a row is editing its file and running this.
# Run from the project root: Rscript tools/generate.R [--check]
# With --check nothing is written; the exit status is 1 when a generated file differs.

args <- commandArgs(trailingOnly = TRUE)
check_only <- "--check" %in% args

names <- readLines("tools/media-types.txt")
names <- names[nzchar(names)]
stopifnot(length(names) > 0L, !anyDuplicated(names))
# byte order, as the C library's strcmp sees it
ord <- order(names, method = "radix")
stopifnot(identical(ord, seq_along(names)))
stopifnot(all(grepl("^[a-z0-9+._/-]+$", names)), max(nchar(names)) <= 84L)

exc <- read.delim("tools/parent-exceptions.tsv", colClasses = "character")
stopifnot(all(exc$entry %in% names), all(exc$parent %in% names))

parent_name <- function(n) {
  if (n == "application/octet-stream") return(NA_character_)
  hit <- match(n, exc$entry)
  if (!is.na(hit)) return(exc$parent[hit])
  suffixes <- c("+xml" = "application/xml", "+json" = "application/json",
                "+zip" = "application/zip", "+gzip" = "application/gzip")
  for (s in names(suffixes)) {
    if (endsWith(n, s)) return(suffixes[[s]])
  }
  if (startsWith(n, "text/") && n != "text/plain") return("text/plain")
  "application/octet-stream"
}
parents <- vapply(names, parent_name, "")
parent_id <- ifelse(is.na(parents), -1L, match(parents, names) - 1L)
stopifnot(sum(parent_id == -1L) == 1L)

# depth of the tree: at most four steps to the root
depth <- function(i) {
  d <- 0L
  while (parent_id[i] >= 0L) { i <- parent_id[i] + 1L; d <- d + 1L }
  d
}
stopifnot(max(vapply(seq_along(names), depth, 0L)) <= 4L)

ident <- function(n) gsub("[^a-z0-9]", "_", gsub("+", "_plus_", n, fixed = TRUE))
ids <- ident(names)
# the one pair that the mapping folds together keeps apart by a suffix
dup <- duplicated(ids)
ids[dup] <- paste0(ids[dup], "_2")
stopifnot(!anyDuplicated(ids))

# Built-in extra types: names the catalogue lacks that the extra rules answer. Their ids follow
# the catalogue and the registry slots, in the byte order of their names.
# The file keeps related rows together (the text languages, the binary formats); the ids follow
# the byte order of the names whatever the order of the rows.
extra <- read.delim("tools/extra-types.tsv", colClasses = "character")
extra <- extra[order(extra$name, method = "radix"), , drop = FALSE]
rownames(extra) <- NULL
extra_first <- length(names) + 256L  # after the 256 registry slots (kRegistrySlots)
stopifnot(nrow(extra) >= 1L, !anyDuplicated(extra$name), !any(extra$name %in% names),
          identical(order(extra$name, method = "radix"), seq_len(nrow(extra))),
          all(grepl("^[a-z0-9+._/-]+$", extra$name)), max(nchar(extra$name)) <= 84L)
extra_parent_id <- ifelse(extra$parent %in% names, match(extra$parent, names) - 1L,
                          match(extra$parent, extra$name) - 1L + extra_first)
stopifnot(!anyNA(extra_parent_id))
# every extra type hangs below the catalogue within a few steps
extra_depth <- function(i) {
  p <- extra_parent_id[i]
  d <- 1L
  while (p >= extra_first) { p <- extra_parent_id[p - extra_first + 1L]; d <- d + 1L; stopifnot(d <= 4L) }
  d + depth(p + 1L)
}
invisible(vapply(seq_len(nrow(extra)), extra_depth, 0L))
extra_ids <- ident(extra$name)
stopifnot(!anyDuplicated(c(ids, extra_ids)))

# Answers the extra rules may give for a published type that is not their ancestor (a Type 1 font
# sniffed as PostScript, R data inside xz or bzip2, ...): has_type() needs them for its candidates.
kinds <- read.delim("tools/extra-kinds.tsv", colClasses = "character")
all_names <- c(names, extra$name)
all_ids <- c(ids, extra_ids)
stopifnot(all(kinds$answer %in% all_names), all(kinds$published %in% all_names))
kinds_ids <- data.frame(answer = all_ids[match(kinds$answer, all_names)],
                        published = all_ids[match(kinds$published, all_names)])

# Text formats whose catalogue entry lies outside text/plain in the tree (XBM and XPM images, plain
# netpbm, DTDs): the extra rules may name text by them although they are no kind of its answer.
outside <- readLines("tools/extra-text-outside.txt")
outside <- outside[nzchar(outside)]
stopifnot(all(outside %in% names), !anyDuplicated(outside))
outside_ids <- ids[match(outside, names)]
stopifnot(!any(vapply(match(outside, names), function(i) {
  p <- parent_id[i]
  while (p >= 0L) { if (names[p + 1L] == "text/plain") return(TRUE); p <- parent_id[p + 1L] }
  FALSE
}, TRUE)))

header <- "// Generated by tools/generate.R from tools/media-types.txt and tools/parent-exceptions.tsv. Do not edit."

cat_inc <- c(header,
  "const char* const tarvok_type_names[kCatalogueSize] = {",
  paste0("    \"", names, "\","),
  "};",
  "const int32_t tarvok_type_parents[kCatalogueSize] = {",
  paste0("    ", parent_id, ",  // ", names),
  "};")

ids_h <- c(header,
  "#ifndef TARVOK_CATALOGUE_TYPE_IDS_H",
  "#define TARVOK_CATALOGUE_TYPE_IDS_H",
  "#include <cstdint>",
  "namespace tarvok {",
  "namespace types {",
  "// Catalogue position of every entry: '/', '.', '-' become '_' and '+' becomes '_plus_'.",
  paste0("constexpr int32_t ", ids, " = ", seq_along(names) - 1L, ";  // ", names),
  "// Built-in extra types (tools/extra-types.tsv), after the registry slots.",
  paste0("constexpr int32_t ", extra_ids, " = ", extra_first + seq_along(extra_ids) - 1L,
         ";  // ", extra$name),
  "// Text formats outside text/plain that the extra rules may answer for text",
  "// (tools/extra-text-outside.txt).",
  paste0("constexpr int32_t kTextOutsideText[] = {", paste(outside_ids, collapse = ", "), "};"),
  "// Answers the extra rules may give for a published type although the tree files them",
  "// elsewhere, as {answer, published} pairs (tools/extra-kinds.tsv).",
  paste0("constexpr int32_t kExtraKinds[][2] = {",
         paste0("{", kinds_ids$answer, ", ", kinds_ids$published, "}", collapse = ", "), "};"),
  "}  // namespace types",
  "}  // namespace tarvok",
  "#endif")

sig <- read.delim("tools/signatures.tsv", colClasses = "character")
# A row's number is its place in the file, from 0: rows are added where they belong and nothing
# is renumbered by hand.
stopifnot(identical(names(sig), c("group", "offset", "pattern_hex", "mask_hex", "flags", "type")),
          all(sig$type %in% names))
hexbytes <- function(s) if (nzchar(s)) strtoi(strsplit(s, " ")[[1]], 16L) else integer()
fmt_bytes <- function(b) if (length(b)) paste(sprintf("0x%02X", b), collapse = ", ") else ""
sig_lines <- character()
row_lines <- character()
for (i in seq_len(nrow(sig))) {
  p <- hexbytes(sig$pattern_hex[i])
  m <- hexbytes(sig$mask_hex[i])
  if (length(m)) {
    stopifnot(length(m) == length(p))
    p <- bitwAnd(p, m)
  }
  flags <- strsplit(sig$flags[i], ",")[[1]]
  fl <- c(ws = "kSkipWhitespace", tt = "kTagTerminated", tar = "kTarChecksum")[flags]
  fl <- if (length(fl)) paste(fl, collapse = " | ") else "0"
  r <- i - 1L
  sig_lines <- c(sig_lines,
    sprintf("static const uint8_t kPattern%d[] = {%s};", r, if (length(p)) fmt_bytes(p) else "0"))
  if (length(m)) sig_lines <- c(sig_lines, sprintf("static const uint8_t kMask%d[] = {%s};", r, fmt_bytes(m)))
  row_lines <- c(row_lines, sprintf(
    "    {%s, kPattern%d, %s, %d, types::%s, -1, %s, %s},",
    sig$offset[i], r, if (length(m)) sprintf("kMask%d", r) else "nullptr",
    length(p), ids[match(sig$type[i], names)], fl, sig$group[i]))
}
groups <- as.integer(sig$group)
stopifnot(!is.unsorted(groups), identical(sort(unique(groups)), 0:6))
group_first <- c(match(0:6, groups) - 1L, nrow(sig))
sig_inc <- c("// Generated by tools/generate.R from tools/signatures.tsv. Do not edit.",
  "// Patterns are stored already ANDed with their masks.",
  "constexpr uint32_t kSignatureGroups = 7;",
  "// Rows are ordered by group: group g is rows kGroupFirstRow[g] to kGroupFirstRow[g + 1] - 1.",
  sprintf("constexpr uint32_t kGroupFirstRow[kSignatureGroups + 1] = {%s};",
          paste(group_first, collapse = ", ")),
  sig_lines,
  "const SignatureRow tarvok_sigs[kSignatureCount] = {",
  row_lines,
  "};")

counts_h <- c("// Generated by tools/generate.R from tools/media-types.txt, tools/signatures.tsv and tools/extra-types.tsv. Do not edit.",
  "#ifndef TARVOK_COUNTS_H",
  "#define TARVOK_COUNTS_H",
  "#include <cstdint>",
  "namespace tarvok {",
  sprintf("constexpr int32_t kCatalogueSize = %d;", length(names)),
  sprintf("constexpr int32_t kSignatureCount = %d;", nrow(sig)),
  sprintf("constexpr int32_t kExtraTypeCount = %d;  // tools/extra-types.tsv", nrow(extra)),
  "}  // namespace tarvok",
  "#endif")

r_copy <- c("# Generated by tools/generate.R from tools/media-types.txt and tools/parent-exceptions.tsv. Do not edit.",
  "# The catalogue for the R layer: names in catalogue order and the parent of each (0-based, -1 for the root).",
  "catalogue_names <- c(",
  paste0("  \"", names, "\"", c(rep(",", length(names) - 1L), "")),
  ")",
  "catalogue_parents <- c(",
  paste0("  ", paste(parent_id, collapse = ", ")),
  ")")
r_copy <- c(r_copy[1:3], strwrap(paste0(r_copy[4:(3 + length(names))], collapse = " "), width = 100, prefix = "  "),
            r_copy[(4 + length(names)):length(r_copy)])
r_copy[length(r_copy) - 1L] <- paste(strwrap(paste(parent_id, collapse = ", "), width = 100, prefix = "  "), collapse = "\n")

extra_inc <- c("// Generated by tools/generate.R from tools/extra-types.tsv. Do not edit.",
  "const char* const tarvok_extra_type_names[kExtraTypeCount] = {",
  paste0("    \"", extra$name, "\","),
  "};",
  "const int32_t tarvok_extra_type_parents[kExtraTypeCount] = {",
  paste0("    ", extra_parent_id, ",  // ", extra$name),
  "};")

r_copy <- c(r_copy,
  "# Built-in extra types: their names, and their parents as ids (those from 2888 on are extra types).",
  "extra_type_names <- c(",
  strwrap(paste0("\"", extra$name, "\"", collapse = ", "), width = 100, prefix = "  "),
  ")",
  "extra_type_parents <- c(",
  strwrap(paste(extra_parent_id, collapse = ", "), width = 100, prefix = "  "),
  ")",
  "# Text formats outside text/plain that the extra rules may answer for text.",
  "extra_text_outside <- c(",
  strwrap(paste0("\"", outside, "\"", collapse = ", "), width = 100, prefix = "  "),
  ")",
  "# Answers of the extra rules (first) for a published type (second) that is not their ancestor.",
  "extra_kinds <- list(",
  paste0("  c(\"", kinds$answer, "\", \"", kinds$published, "\")",
         c(rep(",", nrow(kinds) - 1L), "")),
  ")")

# R/catalogue.R holds the catalogue's size on one line written here: the files collated before
# R/catalogue_data.R need it when the package loads.
catalogue_r <- readLines("R/catalogue.R")
size_line <- grep("^catalogue_size <- [0-9]+L", catalogue_r)
stopifnot(length(size_line) == 1L)
catalogue_r[size_line] <- sprintf("catalogue_size <- %dL  # written by tools/generate.R", length(names))

outputs <- list(
  "R/catalogue.R" = catalogue_r,
  "src/catalogue/extra_types.inc" = extra_inc,
  "src/catalogue/catalogue_data.inc" = cat_inc,
  "src/catalogue/type_ids.h" = ids_h,
  "src/engine/signature_data.inc" = sig_inc,
  "src/tarvok_counts.h" = counts_h,
  "R/catalogue_data.R" = r_copy)

stale <- character()
for (f in names(outputs)) {
  text <- paste0(paste(outputs[[f]], collapse = "\n"), "\n")
  old <- if (file.exists(f)) paste0(paste(readLines(f), collapse = "\n"), "\n") else ""
  if (!identical(old, text)) {
    stale <- c(stale, f)
    if (!check_only) writeLines(outputs[[f]], f)
  }
}
if (check_only && length(stale)) {
  message("generated files out of date: ", paste(stale, collapse = ", "))
  quit(status = 1L)
}
