# Writes tools/accuracy/labels-binary.tsv: installed files of the packages that
# tools/accuracy/install.sh brings, each with the type its bytes show, for the binary families.
# Run once by hand after install.sh (the table is checked in; `make accuracy` only reads it):
#   Rscript tools/accuracy/make-labels.R
# Every class below names where its files lie and a check of their bytes, written here on its own
# from the formats' descriptions (no code of tarvok): a candidate whose bytes fail the check is
# left out, never relabelled. Each class keeps at most `cap` files, spread evenly over the sorted
# paths, so that no single format outweighs the others. `also` lists other names in use for the
# same format (`file` says font/sfnt for TrueType), which count as right for every answerer.

cap <- 40L

bytes_of <- function(path, n = 4096L) {
  con <- file(path, "rb")
  on.exit(close(con))
  readBin(con, "raw", n)
}
u16le <- function(b, at) as.integer(b[at + 1L]) + 256L * as.integer(b[at + 2L])
u32be <- function(b, at) sum(as.numeric(b[at + 1:4]) * 256^(3:0))
u32le <- function(b, at) sum(as.numeric(b[at + 1:4]) * 256^(0:3))
starts <- function(b, hex, at = 0L) {
  m <- as.raw(strtoi(strsplit(hex, " ")[[1]], 16L))
  length(b) >= at + length(m) && identical(b[at + seq_along(m)], m)
}
ascii <- function(b, at, s) starts(b, paste(sprintf("%02X", as.integer(charToRaw(s))), collapse = " "), at)

files_under <- function(dirs, pattern = NULL) {
  dirs <- dirs[dir.exists(dirs)]
  f <- unlist(lapply(dirs, list.files, pattern = pattern, recursive = TRUE, full.names = TRUE,
                     all.files = TRUE))
  f <- f[file.exists(f) & !dir.exists(f)]
  f <- f[!duplicated(normalizePath(f))]  # one path per file behind links
  info <- file.info(f)
  f[!is.na(info$size) & info$size > 0]
}

classes <- list(
  # --- formats the extra rules name
  list(type = "application/x-terminfo", family = "binary: extra formats", also = "application/x-terminfo2",
       files = function() files_under(c("/usr/share/terminfo", "/lib/terminfo")),
       check = function(b) length(b) >= 12 && u16le(b, 0) %in% c(0x011A, 0x021E)),
  list(type = "application/x-gettext-translation", family = "binary: extra formats",
       files = function() files_under(c("/usr/share/locale", "/usr/share/locale-langpack"), "\\.mo$"),
       check = function(b) starts(b, "DE 12 04 95") || starts(b, "95 04 12 DE")),
  list(type = "application/x-bytecode.python", family = "binary: extra formats",
       files = function() files_under(c("/usr/lib/python3/dist-packages", "/usr/lib/python3.11"), "\\.pyc$"),
       check = function(b) length(b) >= 17 && starts(b, "0D 0A", 2L) && b[17] %in% as.raw(c(0x63, 0xE3))),
  list(type = "application/x-java-jmod", family = "binary: extra formats",
       files = function() files_under("/usr/lib/jvm", "\\.jmod$"),
       check = function(b) starts(b, "4A 4D 01 00 50 4B 03 04")),
  list(type = "application/x-gdbm", family = "binary: extra formats",
       files = function() files_under("/var/cache/man", "\\.db$"),
       check = function(b) starts(b, "CF 9A 57 13") || starts(b, "CD 9A 57 13") || starts(b, "CE 9A 57 13")),
  list(type = "application/x-java-keystore", family = "binary: extra formats",
       files = function() c(files_under("/etc/ssl/certs/java"), files_under("/usr/lib/jvm", "^cacerts$")),
       check = function(b) starts(b, "FE ED FE ED") && u32be(b, 4) %in% 1:2),
  list(type = "application/pgp-keys", family = "binary: extra formats",
       files = function() c(files_under("/usr/share/keyrings", "\\.gpg$"), "/etc/apt/trusted.gpg"),
       # an old-format public key packet (tag 6) of version 4
       check = function(b) length(b) > 4 && b[1] %in% as.raw(c(0x98, 0x99)) &&
         b[if (b[1] == as.raw(0x98)) 3 else 4] == as.raw(4)),
  list(type = "application/x-dbf", family = "binary: extra formats",
       files = function() files_under(c("/usr/lib/R", "/usr/share/R"), "\\.dbf$"),
       check = function(b) length(b) >= 33 && b[1] %in% as.raw(c(0x03, 0x83, 0x30, 0x8B, 0xF5)) &&
         (u16le(b, 8) - 1) %% 32 %in% c(0, 263 %% 32) && b[u16le(b, 8)] == as.raw(0x0D)),
  list(type = "image/x-portable-graymap", family = "binary: extra formats",
       also = "image/x-portable-greymap",
       files = function() files_under(c("/usr/lib/python3.11/test", "/usr/share/doc"), "\\.pgm$"),
       check = function(b) ascii(b, 0, "P5")),
  list(type = "image/x-portable-pixmap", family = "binary: extra formats",
       files = function() files_under(c("/usr/lib/python3.11/test", "/usr/share/doc"), "\\.ppm$"),
       check = function(b) ascii(b, 0, "P6")),
  list(type = "image/x-portable-bitmap", family = "binary: extra formats",
       files = function() files_under(c("/usr/lib/python3.11/test", "/usr/share/doc"), "\\.pbm$"),
       check = function(b) ascii(b, 0, "P4")),

  # --- formats the published rules already name (the extra rules must leave them be)
  list(type = "image/png", family = "binary: published formats",
       files = function() files_under(c("/usr/share/doc", "/usr/share/icons", "/usr/share/pixmaps"), "\\.png$"),
       check = function(b) starts(b, "89 50 4E 47 0D 0A 1A 0A")),
  list(type = "image/jpeg", family = "binary: published formats",
       files = function() files_under(c("/usr/share", "/usr/lib/R", "/usr/lib/python3.11/test"), "\\.jpe?g$"),
       check = function(b) starts(b, "FF D8 FF")),
  list(type = "image/gif", family = "binary: published formats",
       files = function() files_under(c("/usr/share", "/usr/lib/R", "/usr/lib/python3.11/test"), "\\.gif$"),
       check = function(b) ascii(b, 0, "GIF87a") || ascii(b, 0, "GIF89a")),
  list(type = "image/vnd.microsoft.icon", family = "binary: published formats",
       files = function() files_under(c("/usr/share", "/usr/lib/python3.11", "/usr/lib/R"), "\\.ico$"),
       check = function(b) starts(b, "00 00 01 00") && u16le(b, 4) >= 1 && length(b) >= 22 &&
         u32le(b, 18) >= 6 + 16 * u16le(b, 4)),
  list(type = "font/ttf", family = "binary: published formats", also = "font/sfnt",
       files = function() files_under(c("/usr/share/fonts", "/usr/share/doc", "/usr/lib/R"), "\\.ttf$"),
       check = function(b) starts(b, "00 01 00 00") && u16le(rev(b[5:6]), 0) %in% 1:64),
  list(type = "font/otf", family = "binary: published formats",
       also = "application/vnd.ms-opentype",
       files = function() files_under(c("/usr/share/fonts", "/usr/share/doc"), "\\.otf$"),
       check = function(b) ascii(b, 0, "OTTO")),
  list(type = "application/pdf", family = "binary: published formats",
       files = function() files_under(c("/usr/share/doc", "/usr/lib/R"), "\\.pdf$"),
       check = function(b) ascii(b, 0, "%PDF-")),
  list(type = "application/gzip", family = "binary: published formats",
       files = function() files_under("/usr/share/doc", "\\.gz$"),
       check = function(b) starts(b, "1F 8B 08")),
  list(type = "application/java-archive", family = "binary: published formats",
       files = function() files_under(c("/usr/share/java", "/usr/lib/jvm"), "\\.jar$"),
       check = function(b) starts(b, "50 4B 03 04")),
  list(type = "application/x-elf", family = "binary: published formats",
       also = "application/x-sharedlib,application/x-pie-executable,application/x-executable",
       files = function() files_under("/usr/bin"),
       check = function(b) starts(b, "7F 45 4C 46")),

  # --- binary data with no name of its own: application/octet-stream must stay
  list(type = "application/octet-stream", family = "binary: no name (kept generic)",
       files = function() files_under(c("/usr/share/icons", "/usr/local/share/icons"), "^icon-theme\\.cache$"),
       check = function(b) starts(b, "00 01 00 00")),
  list(type = "application/octet-stream", family = "binary: no name (kept generic)",
       files = function() files_under("/usr/lib/locale/C.utf8", "^LC_"),
       # glibc locale data: a magic number of 0x2003.... or 0x2005.... (little-endian)
       check = function(b) length(b) >= 4 && b[4] == as.raw(0x20) && b[3] %in% as.raw(c(0x03, 0x05, 0x09))),
  list(type = "application/octet-stream", family = "binary: no name (kept generic)",
       files = function() files_under("/usr/lib/R", "\\.rdb$"),
       # R's lazy-load databases: a 4-byte length, then a zlib stream
       check = function(b) length(b) > 5 && b[5] == as.raw(0x78)),
  list(type = "application/octet-stream", family = "binary: no name (kept generic)",
       files = function() files_under("/var/cache/fontconfig", "\\.cache-[0-9]+$"),
       # fontconfig's caches: 0xFC02FC04 (little-endian)
       check = function(b) starts(b, "04 FC 02 FC")),
  list(type = "application/octet-stream", family = "binary: no name (kept generic)",
       files = function() files_under("/usr/lib/x86_64-linux-gnu/girepository-1.0", "\\.typelib$"),
       check = function(b) ascii(b, 0, "GOBJ\nMETADATA\r\n\032")),
  list(type = "application/octet-stream", family = "binary: no name (kept generic)",
       files = function() c("/etc/ld.so.cache", files_under("/usr/lib/x86_64-linux-gnu/gconv", "\\.cache$"),
                            files_under("/usr/share/mime", "^mime\\.cache$")),
       # the dynamic linker's cache, the iconv module cache (0x20010324), the MIME cache 1.2
       check = function(b) ascii(b, 0, "glibc-ld.so.cache") || starts(b, "24 03 01 20") ||
         starts(b, "00 01 00 02"))
)

rows <- list()
for (cl in classes) {
  f <- sort(cl$files())
  keep <- vapply(f, function(p) isTRUE(tryCatch(cl$check(bytes_of(p)), error = function(e) FALSE)), TRUE)
  f <- f[keep]
  if (length(f) > cap) f <- f[unique(round(seq(1, length(f), length.out = cap)))]
  if (!length(f)) {
    message("no files for ", cl$type, " (", cl$family, ")")
    next
  }
  rows[[length(rows) + 1L]] <- data.frame(path = f, type = cl$type, family = cl$family,
                                          also = if (is.null(cl$also)) "" else cl$also)
}
out <- do.call(rbind, rows)
write.table(out, "tools/accuracy/labels-binary.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
message(nrow(out), " labels written")

# The packages that ship the labelled files (through links resolved), for install.sh. Files that
# Debian's own tools make at install time (byte-compiled Python, man-db's index, the linker and
# iconv caches, icon caches) belong to no package; the packages whose scripts make them are
# listed by hand in packages-binary.txt after this list.
owners <- suppressWarnings(system2("dpkg", c("-S", shQuote(normalizePath(out$path))), stdout = TRUE,
                                   stderr = FALSE))
pkgs <- sort(unique(sub(":.*$", "", unlist(strsplit(sub(": /.*$", "", owners), ", ")))))
made_at_install <- c("python3", "man-db", "libc-bin", "gtk-update-icon-cache", "shared-mime-info")
writeLines(c(pkgs, setdiff(made_at_install, pkgs)), "tools/accuracy/packages-binary.txt")
message(length(pkgs), " packages listed")
