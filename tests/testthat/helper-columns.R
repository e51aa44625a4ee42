# The columns every sniffing function returns, in order.
common_columns <- c("path", "type", "confidence", "charset", "charset_from",
                    "declared_charset", "newline", "interpreter", "is_text", "encrypted",
                    "complete", "size", "decided_at", "declared",
                    "error")

# truth.tsv writes charsets as the files declare them; the charset column reports the
# canonical name of the encoding a label stands for.
canonical_charsets <- c("iso-8859-1" = "windows-1252", "ISO-8859-1" = "windows-1252",
                        "us-ascii" = "windows-1252", "utf-8" = "UTF-8")
canonical_charset <- function(x) {
  hit <- x %in% names(canonical_charsets)
  x[hit] <- canonical_charsets[x[hit]]
  x
}
