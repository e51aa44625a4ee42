.onLoad <- function(libname, pkgname) {
  # The compiled registry outlives the namespace when the library stays loaded; start from it.
  sync_registry()
}

.onUnload <- function(libpath) {
  # Unloading the library empties the compiled registry with the R side's copy of it.
  library.dynam.unload("tarvok", libpath)
}
