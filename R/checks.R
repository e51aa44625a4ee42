# Argument checks shared by the exported functions. Each error names the argument and says what
# was expected; the compiled routines themselves raise no errors.

context_codes <- c(extended = 0L, standard = 1L, image = 2L, audio_video = 3L, font = 4L)

stop_arg <- function(arg, expected) {
  stop(sprintf("`%s` must be %s.", arg, expected), call. = FALSE)
}

check_context <- function(context, arg = "context") {
  if (!is.character(context) || length(context) != 1L || is.na(context) ||
      !context %in% names(context_codes)) {
    stop_arg(arg, paste0("one of ", paste0("\"", names(context_codes), "\"", collapse = ", ")))
  }
  context_codes[[context]]
}

check_flag <- function(x, arg) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) stop_arg(arg, "TRUE or FALSE")
  x
}

check_type <- function(type, arg = "type") {
  if (is.null(type)) return(NULL)
  if (!is.character(type) || length(type) != 1L || is.na(type) || !nzchar(type)) {
    stop_arg(arg, "NULL or a single media type string such as \"text/html\"")
  }
  # supplied types are compared as lower-case essences
  tolower(trimws(sub(";.*$", "", type)))
}

# A byte limit: a positive whole number of bytes, or Inf for no limit.
check_max_bytes <- function(max_bytes, arg = "max_bytes") {
  if (!is.numeric(max_bytes) || length(max_bytes) != 1L || is.na(max_bytes) || max_bytes <= 0) {
    stop_arg(arg, "a single positive number of bytes (Inf for no limit)")
  }
  if (is.finite(max_bytes) && max_bytes != floor(max_bytes)) {
    stop_arg(arg, "a whole number of bytes (Inf for no limit)")
  }
  as.double(max_bytes)
}

check_raw <- function(x, arg = "x") {
  if (!is.raw(x)) stop_arg(arg, "a raw vector")
  x
}
