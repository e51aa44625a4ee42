# Replaces a function of a package's namespace until the calling test ends (testthat's own
# local_mocked_bindings() needs a newer testthat than some installations have).
local_binding <- function(name, value, ns = "tarvok", env = parent.frame()) {
  space <- asNamespace(ns)
  old <- get(name, envir = space)
  set <- function(v) {
    unlockBinding(name, space)
    assign(name, v, envir = space)
    lockBinding(name, space)
  }
  set(value)
  withr::defer(set(old), envir = env)
}
