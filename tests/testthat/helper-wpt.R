# The web-platform-tests data: $TARVOK_SHARED/wpt, else ../shared/wpt beside the project. Tests
# skip without it, except under CI=true, where that fails.
wpt_resources <- function() {
  roots <- c(if (nzchar(Sys.getenv("TARVOK_SHARED"))) file.path(Sys.getenv("TARVOK_SHARED"), "wpt"),
             file.path(testthat::test_path(), "..", "..", "..", "shared", "wpt"))
  for (root in roots) {
    dir <- file.path(root, "mimesniff", "mime-types", "resources")
    if (file.exists(file.path(dir, "mime-types.json"))) return(normalizePath(dir))
  }
  if (identical(Sys.getenv("CI"), "true")) stop("the web-platform-tests data is missing under CI")
  testthat::skip("web-platform-tests data not found")
}

# A JSON string token (with its quotes) as an R string; NA when it holds U+0000, which no R string
# can hold.
json_string <- function(token) {
  body <- substr(token, 2L, nchar(token) - 1L)
  if (!nzchar(body)) return("")
  pieces <- regmatches(body, gregexpr("\\\\u[0-9a-fA-F]{4}|\\\\.|[^\\\\]+", body, perl = TRUE))[[1]]
  simple <- c(b = 8L, f = 12L, n = 10L, r = 13L, t = 9L)
  cps <- unlist(lapply(pieces, function(p) {
    if (startsWith(p, "\\u")) return(strtoi(substr(p, 3L, 6L), 16L))
    if (startsWith(p, "\\")) {
      ch <- substr(p, 2L, 2L)
      return(if (ch %in% names(simple)) simple[[ch]] else utf8ToInt(ch))
    }
    utf8ToInt(p)
  }))
  # a surrogate pair is one code point
  high <- which(cps >= 0xD800 & cps <= 0xDBFF)
  high <- high[high < length(cps) & cps[high + 1L] >= 0xDC00 & cps[high + 1L] <= 0xDFFF]
  if (length(high)) {
    cps[high] <- 0x10000 + (cps[high] - 0xD800) * 1024 + (cps[high + 1L] - 0xDC00)
    cps <- cps[-(high + 1L)]
  }
  if (any(cps == 0L)) return(NA_character_)
  intToUtf8(cps)
}

# The cases of a web-platform-tests file: a top-level array of comment strings and flat objects.
# Returns a data frame of the raw JSON tokens of `input` and `output` (the token "null" for null).
wpt_cases <- function(file) {
  text <- paste(readLines(file.path(wpt_resources(), file), encoding = "UTF-8", warn = FALSE),
                collapse = "\n")
  tokens <- regmatches(text, gregexpr(
    "\"(?:[^\"\\\\]|\\\\.)*\"|[\\[\\]{}:,]|true|false|null|-?[0-9][0-9.eE+-]*", text,
    perl = TRUE))[[1]]
  stopifnot(tokens[1] == "[", tokens[length(tokens)] == "]")
  inputs <- outputs <- character()
  i <- 2L
  while (i < length(tokens)) {
    if (tokens[i] == "{") {
      close <- i + match("}", tokens[(i + 1L):length(tokens)])
      body <- tokens[(i + 1L):(close - 1L)]
      body <- body[body != "," & body != ":"]
      stopifnot(length(body) %% 2L == 0L)  # flat key-value pairs only
      keys <- body[c(TRUE, FALSE)]
      values <- body[c(FALSE, TRUE)]
      inputs <- c(inputs, values[keys == "\"input\""])
      outputs <- c(outputs, values[keys == "\"output\""])
      stopifnot(length(inputs) == length(outputs))
      i <- close + 1L
    } else {
      i <- i + 1L
    }
  }
  data.frame(input = inputs, output = outputs, stringsAsFactors = FALSE)
}
