# ZIP archives built in the tests (and by bench/url.R) without a zip program.

# A ZIP archive of stored entries (CRCs are not checked by the sniff, so they are 0): an office
# document's parts, `n_fill` empty entries whose central directory entries push the directory's
# start before the last 64 KiB, and a body of `pad` bytes between the parts and the directory.
stored_zip <- function(names, data, pad = 0) {
  le <- function(x, n) {
    x <- as.double(x)
    as.raw(vapply(seq_len(n) - 1, function(i) (x %/% 256^i) %% 256, 0))
  }
  locals <- list()
  central <- list()
  offset <- 0
  for (i in seq_along(names)) {
    name <- charToRaw(names[i])
    body <- data[[i]]
    fields <- c(le(20, 2), le(0, 2), le(0, 2), le(0, 4), le(0, 4), le(length(body), 4),
                le(length(body), 4), le(length(name), 2), le(0, 2))
    local <- c(as.raw(c(0x50, 0x4B, 0x03, 0x04)), fields, name, body)
    central[[i]] <- c(as.raw(c(0x50, 0x4B, 0x01, 0x02)), le(20, 2), fields, le(0, 2),
                      le(0, 2), le(0, 2), le(0, 4), le(offset, 4), name)
    locals[[i]] <- local
    offset <- offset + length(local)
  }
  body <- c(unlist(locals), raw(pad))
  cd <- unlist(central)
  eocd <- c(as.raw(c(0x50, 0x4B, 0x05, 0x06)), le(0, 4), le(length(names), 2),
            le(length(names), 2), le(length(cd), 4), le(length(body), 4), le(0, 2))
  c(body, cd, eocd)
}

docx_zip <- function(n_fill, pad) {
  types <- paste0('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/',
                  'package/2006/content-types"><Override PartName="/word/document.xml" ',
                  'ContentType="application/vnd.openxmlformats-officedocument.',
                  'wordprocessingml.document.main+xml"/></Types>')
  fill <- sprintf("word/media/image%05d.bin", seq_len(n_fill))
  stored_zip(c("[Content_Types].xml", "word/document.xml", fill),
             c(list(charToRaw(types), charToRaw("<w:document/>")),
               rep(list(raw(0)), n_fill)), pad = pad)
}
