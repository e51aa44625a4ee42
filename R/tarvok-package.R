#' tarvok: tell what a piece of content is
#'
#' tarvok reads bytes and tells their media type (MIME type) and how sure it is of it. For text
#' it also tells the charset, the newline style and the program named on a "#!" line; for ZIP
#' and OLE2 containers whether they are encrypted; for files whether they are complete. It
#' reads bytes in memory, files by path and content that arrives in pieces, and never trusts a
#' file's name.
#'
# A table row cannot be wrapped.
# nolint start: line_length_linter.
#' @section Tasks and functions:
#' | task | function |
#' |---|---|
#' | sniff bytes held in memory | [sniff_raw()] |
#' | sniff files by path, reading only what is needed | [sniff_files()] |
#' | either, chosen by the kind of input | [sniff()]; [sniff_type()] for the type alone |
#' | sniff a connection, reading only as much as the answer needs | [sniff_connection()] |
#' | sniff content that arrives in pieces (a download, a pipe) | [sniffer()], [sniffer_push()], [sniffer_state()] |
#' | see how many bytes a stream needs before it answers | [sniff_bytewise()] |
#' | check content against the types it should have | [has_type()]; [probe_counts()] |
#' | ask whether one type is a kind of another | [type_is()] |
#' | list the catalogue of types and the signature table | [media_types()], [signatures()] |
#' | add types of your own, with a signature | [register_type()], [unregister_type()] |
#' | read and write media type strings (Content-Type values) | [parse_media_type()], [format_media_type()] |
#' | the suffixes of file names | [file_suffixes()] |
#' | usual suffixes and descriptions of types | [type_extensions()], [describe_type()] |
#' | the types a suffix usually stands for | [suffix_types()] |
#' | does a file's name agree with its content? | [suffix_fits()] |
#' | sniff HTTP responses (httr2, curl) | [sniff()] |
#' | type many URLs at once, reading their heads and tails by ranges | [sniff_url()] |
#' | stop a download once its type is known | [sniffer_callback()] |
#' | copy registered types to cluster workers or daemons | [registered_types()] |
# nolint end
#'
#' All results are plain data frames (one row per input) or vectors; a missing value means
#' "not known" or "not applicable".
#'
#' @section How the answer is decided:
#' 1. The web's MIME sniffing rules come first, over at most the first 1445 bytes: a supplied
#'    type (`type =`) is kept or overridden as a browser would, then the signatures of
#'    scriptable content (HTML, XML, PDF), byte order marks, images, audio and video, and
#'    archives are tried in order. With no match, content without binary bytes is text/plain
#'    and other content application/octet-stream.
#' 2. In the "extended" context (the default), content still called application/octet-stream
#'    is matched against 98 more signatures (tar, ELF, SQLite, Parquet, fonts, ...) over all the
#'    bytes given.
#' 3. Probes look inside containers to name a more specific type: ZIP (office documents,
#'    OpenDocument, EPUB, Java and Android archives), OLE2 (legacy Word, Excel, PowerPoint,
#'    Outlook and installer files), ISO base media files (MP4, QuickTime, 3GPP, HEIF, AVIF),
#'    EBML (WebM), Ogg (Opus, Ogg audio and video), PNG (animated PNG) and gzip-compressed
#'    saved R data (`.rds`, `.RData`). The text classifier names text formats by their markers
#'    (iCalendar, vCard, WebVTT, SubRip, PGP and PEM armour, RTF, PostScript), the program on a
#'    "#!" line, the root element of XML (SVG, Atom, RSS, XHTML, ...) and the content of JSON
#'    (GeoJSON, glTF, HAR, CycloneDX, newline-delimited JSON). Their answer replaces the type
#'    only when it is a kind of it, so a probe can turn application/zip into an office document
#'    but never into an image.
#' 4. Types registered with [register_type()] may refine the answer, then charset and newline
#'    style are added to text.
#' 5. With `extra = TRUE` (the default of every sniffing function) and in the "extended"
#'    context, tarvok's extra rules then refine a generic answer to a more specific type (a
#'    programming language for text/plain, a binary format for application/octet-stream);
#'    "What the extra rules may change" below lists every change they make. `extra = FALSE`
#'    gives the published rules of steps 1 to 4 alone.
#'
#' @section What the extra rules may change:
#' With no supplied type standing and in the "extended" context, the extra rules change a
#' published answer only in these ways; every other answer stays as the published rules give it.
#' * text/plain, or a kind of it: a more specific kind of it (a programming language, CSV,
#'   Markdown, ...) or a text format the catalogue files elsewhere (SQL, TeX, e-mail, C shell,
#'   Netpbm and X bitmap images, BDF fonts, DTDs, BinHex), with confidence at most "probable".
#' * application/octet-stream: a binary format ("definite" when a header and a table of the
#'   format agree, else "probable"), or text/plain ("probable") for UTF-16 without a byte order
#'   mark and UTF-32.
#' * Containers: application/x-xz and application/x-bzip2 holding saved R data become
#'   application/x-rdata or application/x-rds; application/gzip holding an XML document (a
#'   Gnumeric workbook) and application/xml (an AbiWord document) become that document;
#'   application/postscript that is a Type 1 font becomes application/x-font-type1.
#' * Two short signatures that other data also starts with are checked against the structure
#'   behind them: font/ttf against its table directory and image/vnd.microsoft.icon against its
#'   icon directory. When the fields present contradict it, the answer becomes
#'   application/octet-stream with confidence "none" (an icon may instead be a JBIG or Targa
#'   image). Only fields present are judged: bytes that end before them (a font cut below 12
#'   bytes, an icon below 22, as `max_bytes` or a stream may cut them) keep the published
#'   answer.
#' * The charset of text: the published rules' windows-1252 guess becomes the encoding the
#'   detector tells from the bytes (see "Encodings" in [sniff_files()]); seven-bit text with
#'   ISO-2022-JP escapes becomes ISO-2022-JP; a UTF-16LE byte order mark followed by two zero
#'   bytes becomes UTF-32LE.
#'
#' @section Confidence:
#' * `"definite"`: a signature or a container probe matched, or text starts with a byte order
#'   mark.
#' * `"probable"`: text recognised by having no binary bytes, and any text format named by the
#'   text classifier: content that merely looks like a format.
#' * `"extension"`: below "probable" on the scale, for answers taken from a file name; the
#'   sniff itself never gives it, so it only matters as a threshold of [has_type()].
#' * `"none"`: nothing was recognised (application/octet-stream for binary content), a
#'   supplied type stands unconfirmed, or a file could not be examined.
#'
#' @section Errors and interrupts:
#' Errors are conditions of class `tarvok_error` and a more specific class:
#' `tarvok_error_argument` for an argument that is not what the function takes (the message
#' names it), `tarvok_error_unknown_type` (also a `tarvok_error_argument`) for a type name
#' neither the catalogue nor the registry knows, and `tarvok_error_registry` for a
#' registration that cannot be made. An input that cannot be examined (a missing file) is no
#' error: its row says why in `error`. An interrupt of [sniff_files()] or [has_type()] closes
#' every file, then signals a condition of class `c("tarvok_interrupted", "interrupt")`
#' carrying the rows done so far in `result`.
#'
#' @section Limits:
#' tarvok names a type only when the bytes show it. Text without markers is named by its shape
#' only with the extra rules (`extra = TRUE`, the default, in the "extended" context): CSV and
#' TSV, Markdown and the source code of common programming languages, with confidence
#' "probable"; text too short or too plain to tell, and all such text with `extra = FALSE`,
#' is text/plain. It does not detect formats not in its catalogue or signature table (see
#' [register_type()] for your own), or what is inside an archive beyond the container's type (a
#' ZIP of images is application/zip). It does not decrypt or decompress
#' anything except to read the small parts that name a type, and it reads no file name: see
#' [file_suffixes()] to combine the two.
#'
#' @examples
#' files <- list.files(system.file("extdata", package = "tarvok"), full.names = TRUE)
#' res <- sniff_files(files)
#' data.frame(file = basename(files), type = res$type, confidence = res$confidence)
#' @useDynLib tarvok, .registration = TRUE, .fixes = ""
#' @keywords internal
"_PACKAGE"
