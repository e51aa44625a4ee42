# Conditions and the argument checks shared by the exported functions. Each error names the
# argument and says what was expected; the compiled routines themselves raise no errors.
#
# Every check takes `call`, the call of the exported function, evaluated only when it fails; its
# default, evaluated in the check's own frame, is the call of the function that called the check.

context_codes <- c(extended = 0L, standard = 1L, image = 2L, audio_video = 3L, font = 4L)

# Signals an error of class `class` (which inherits "tarvok_error").
abort <- function(message, class, call = NULL, ...) {
  cond <- structure(class = c(class, "tarvok_error", "error", "condition"),
                    list(message = message, call = call, ...))
  stop(cond)
}

stop_arg <- function(arg, expected, call = sys.call(-1)) {
  abort(sprintf("`%s` must be %s.", arg, expected), "tarvok_error_argument", call)
}

# Arguments that fell into `...` of a function that takes none there. `after` names the last
# argument that may be given by position: an unnamed one after it is refused as such.
check_dots_empty <- function(..., after = NULL, call = sys.call(-1)) {
  if (...length() == 0L) return(invisible())
  dots <- names(list(...))
  if (is.null(dots)) dots <- rep("", ...length())
  if (!is.null(after) && !all(nzchar(dots))) {
    abort(sprintf("Arguments after `%s` must be named, as in `max_bytes = 4096`.", after),
          "tarvok_error_argument", call)
  }
  shown <- ifelse(nzchar(dots), paste0("`", dots, "`"), "an unnamed argument")
  abort(sprintf("Unknown argument%s: %s. Options after `...` must be named in full.",
                if (length(shown) > 1L) "s" else "", paste(unique(shown), collapse = ", ")),
        "tarvok_error_argument", call)
}

# A routine answers a condition object of class "tarvok_error_options" in place of its result when
# it cannot read the options record (the routines raise no errors): the record is not one that
# sniff_options() builds. Signals it from `call`; `within` names the argument that carried the
# record, when it came inside one (a stream object).
stop_refused <- function(cond, call, within = NULL) {
  arg <- if (is.null(within)) cond$arg else paste0(within, "$", cond$arg)
  abort(sprintf("`%s` must be %s.", arg, cond$expected),
        c("tarvok_error_options", "tarvok_error_argument"), call)
}

check_context <- function(context, arg = "context", call = sys.call(-1)) {
  if (identical(context, "extended")) return(0L)
  if (!is.character(context) || length(context) != 1L || is.na(context) ||
      !context %in% names(context_codes)) {
    stop_arg(arg, paste0("one of ", paste0("\"", names(context_codes), "\"", collapse = ", ")),
             call)
  }
  context_codes[[context]]
}

# Whether each of the three flags is TRUE or FALSE, with primitives only (it is a hot path).
# Each is tested for its type on its own: c() would turn a raw byte beside them into a logical.
flags_ok <- function(a, b, c) {
  is.logical(a) && is.logical(b) && is.logical(c) && length(v <- c(a, b, c)) == 3L && !anyNA(v)
}

check_flag <- function(x, arg, call = sys.call(-1)) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) stop_arg(arg, "TRUE or FALSE", call)
  x
}

# A single valid media type string, reduced to its essence (lower case, no parameters). Text
# that is not valid in its encoding, or that is no "type/subtype", is refused rather than sent on
# as nonsense.
check_type <- function(type, arg = "type", call = sys.call(-1)) {
  if (is.null(type)) return(NULL)
  expected <- "NULL or a single media type string such as \"text/html\""
  if (!is.character(type) || length(type) != 1L || is.na(type) || !nzchar(type)) {
    stop_arg(arg, expected, call)
  }
  if (!validEnc(type)) stop_arg(arg, "a media type string that is valid text", call)
  rec <- .Call(tarvok_mime_parse, type)[[1L]]
  if (is.null(rec)) {
    stop_arg(arg, paste0(expected, ", not \"", type, "\""), call)
  }
  paste0(rec$type, "/", rec$subtype)
}

# A byte limit: a positive whole number of bytes, or Inf for no limit (returned as 0).
check_max_bytes <- function(max_bytes, arg = "max_bytes", call = sys.call(-1)) {
  if (!is.numeric(max_bytes) || length(max_bytes) != 1L || is.na(max_bytes) || max_bytes <= 0) {
    stop_arg(arg, "a single positive number of bytes (Inf for no limit)", call)
  }
  if (is.infinite(max_bytes)) return(0)
  if (max_bytes != floor(max_bytes)) {
    stop_arg(arg, "a whole number of bytes (Inf for no limit)", call)
  }
  as.double(max_bytes)
}

# Bytes in memory: a raw vector, or a list of raw vectors (a "blob" among them), NULL elements
# standing for missing values.
check_bytes <- function(x, arg = "x", call = sys.call(-1)) {
  if (is.raw(x) || (is.list(x) && !is.data.frame(x))) return(x)
  stop_arg(arg, "a raw vector or a list of raw vectors", call)
}

# A number of threads: a positive whole number. Under R CMD check, which limits a package to two
# cores, it is capped at 2.
check_threads <- function(threads, arg = "threads", call = sys.call(-1)) {
  if (!is.numeric(threads) || length(threads) != 1L || is.na(threads) || threads < 1 ||
      threads != floor(threads) || is.infinite(threads)) {
    stop_arg(arg, "a positive whole number", call)
  }
  limit <- tolower(Sys.getenv("_R_CHECK_LIMIT_CORES_"))
  if (nzchar(limit) && limit != "false") threads <- min(threads, 2)
  as.integer(min(threads, 64))
}

check_progress <- function(progress, call = sys.call(-1)) {
  if (is.null(progress)) return(interactive() && requireNamespace("cli", quietly = TRUE))
  if (!is.logical(progress) || length(progress) != 1L || is.na(progress)) {
    stop_arg("progress", "NULL, TRUE or FALSE", call)
  }
  progress && requireNamespace("cli", quietly = TRUE)
}

# A progress callback for the compiled path loop (it calls it with the count of paths done), or
# NULL. The bar lives in `env`, the frame of the exported function, and ends with it. An
# interrupt that lands in the bar answers FALSE, which stops the loop as an interrupt between
# paths does, so that the rows examined so far are kept.
progress_callback <- function(progress, n, label, env) {
  if (!progress || n == 0L) return(NULL)
  id <- cli::cli_progress_bar(label, total = n, .envir = env)
  function(done) {
    tryCatch({
      cli::cli_progress_update(id = id, set = done, .envir = env)
      TRUE
    }, interrupt = function(cond) FALSE)
  }
}

# After an interrupt the compiled loop has closed every file and returned what it had. The
# interrupt goes on as a condition of class "interrupt" that carries those rows, so that a loop
# stops while a handler can still take them; unhandled, it ends the call as an interrupt does.
signal_interrupted <- function(result, n, call, what = "paths") {
  done <- attr(result, "interrupted")
  attr(result, "interrupted") <- NULL
  cond <- structure(
    class = c("tarvok_interrupted", "interrupt", "condition"),
    list(message = sprintf("interrupted: %.0f of %.0f %s examined; the rest are missing.",
                           done, n, what),
         call = call, result = result, done = done)
  )
  signalCondition(cond)
  invokeRestart("abort")
}
