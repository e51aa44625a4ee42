// The binary side of the extra rules on excerpts of real files (tests/fixtures/extra/binary/,
// see its README for where each came from), their near misses, the structure guards, UTF-32
// byte order marks, and the stream decision with the extra rules on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive_builders.h"
#include "catalogue/type_ids.h"
#include "extra/extra.h"
#include "test_support.h"

namespace types = tarvok::types;
using test::Bytes;

namespace {
std::string fixture_path(const std::string& name) {
  return std::string(TARVOK_SOURCE_DIR) + "/tests/fixtures/extra/binary/" + name;
}

Bytes fixture(const std::string& name) {
  Bytes b = test::read_file(fixture_path(name));
  EXPECT_FALSE(b.empty()) << "missing fixture " << name;
  return b;
}

SniffOptions extended(int32_t extra) {
  SniffOptions o = tarvok::default_options();
  o.extra = extra;
  return o;
}

SniffResult sniff(const Bytes& b, int32_t extra, int32_t partial = 0) {
  SniffOptions o = extended(extra);
  o.partial = partial;
  SniffResult r;
  tarvok_sniff(b.data(), b.size(), &o, &r);
  return r;
}

// A copy of `b` with `patch` written at `at`.
Bytes patched(Bytes b, size_t at, const Bytes& patch) {
  if (b.size() < at + patch.size()) b.resize(at + patch.size());
  std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return b;
}

struct FormatCase {
  const char* fixture;
  bool partial;  // an excerpt of a longer file
  TypeId published;
  TypeId extra;
  int32_t confidence;
  // The near miss: the same bytes with one field broken, which must stay as published (or,
  // behind a signature whose guard then fails, become miss_type).
  size_t miss_at;
  Bytes miss_patch;
  TypeId miss_type = tarvok::kNoType;
};

const FormatCase kFormats[] = {
    // names section no longer ended by its NUL
    {"terminfo-dumb", false, types::application_octet_stream, types::application_x_terminfo,
     kConfidenceDefinite, 12 + 0x18 - 1, {'X'}},
    // the 32-bit number format; a string offset beyond the string table
    {"terminfo-xterm-256color", true, types::application_octet_stream,
     types::application_x_terminfo, kConfidenceDefinite, 10, {0x01, 0x00}},
    // revision 5 is no gettext catalogue
    {"gettext-iso_639-5.mo", false, types::application_octet_stream,
     types::application_x_gettext_translation, kConfidenceDefinite, 6, {0x05}},
    // the marshalled code object is missing where the 3.11 header ends
    {"python-base.cpython-311.pyc.head", true, types::application_octet_stream,
     types::application_x_bytecode_python, kConfidenceDefinite, 16, {0x00}},
    // "JM" 1.0 without the ZIP archive behind it
    {"java.compiler.jmod.head", true, types::application_octet_stream,
     types::application_x_java_jmod, kConfidenceDefinite, 4, {'P', 'X'}},
    // a block size that is no power of two
    {"man-index.db.head", true, types::application_octet_stream, types::application_x_gdbm,
     kConfidenceDefinite, 4, {0x01, 0x10}},
    // an entry tag that neither JKS nor JCEKS knows
    {"java-cacerts.head", true, types::application_octet_stream,
     types::application_x_java_keystore, kConfidenceDefinite, 12, {0x00, 0x00, 0x00, 0x09}},
    // a key packet of version 9
    {"debian-archive-bookworm-stable.gpg", false, types::application_octet_stream,
     types::application_pgp_keys, kConfidenceDefinite, 2, {0x09}},
    // a version 2 key; the algorithm byte after its validity period made unknown
    {"pgp-binary-key-v2-phil.head", true, types::application_octet_stream,
     types::application_pgp_keys, kConfidenceDefinite, 3 + 7, {0x63}},
    // a secret key packet; its header made that of a literal data packet
    {"pgp-binary-key-v4-ecc-secret-key.head", true, types::application_octet_stream,
     types::application_pgp_keys, kConfidenceDefinite, 0, {0xCB}},
    // a field whose type is no dBase type
    {"sids.dbf.head", true, types::application_octet_stream, types::application_x_dbf,
     kConfidenceDefinite, 32 + 11, {'?'}},
    // a table without fields whose size does not match its record count
    {"storms_xyzm.dbf", false, types::application_octet_stream, types::application_x_dbf,
     kConfidenceDefinite, 4, {0x48}},
    // a host system no ARJ version knows (the header's CRC-32 is checked too)
    {"arj-dumb.arj", false, types::application_octet_stream, types::application_x_arj,
     kConfidenceDefinite, 7, {0x20}},
    // compression mode 'B'
    {"szdd-dumb.ex_", false, types::application_octet_stream,
     types::application_x_ms_compress_szdd, kConfidenceProbable, 8, {'B'}},
    // the name size no longer ends the name at its NUL
    {"cpio-bin.cpio.head", true, types::application_octet_stream, types::application_x_cpio,
     kConfidenceDefinite, 20, {0x03}},
    // a header field that is not hexadecimal
    {"cpio-newc.cpio.head", true, types::application_octet_stream, types::application_x_cpio,
     kConfidenceDefinite, 10, {'G'}},
    // a header field that is not octal
    {"cpio-odc.cpio.head", true, types::application_octet_stream, types::application_x_cpio,
     kConfidenceDefinite, 10, {'9'}},
    // the key box mark misspelt
    {"pubring.kbx", false, types::application_octet_stream, types::application_x_gnupg_keyring,
     kConfidenceDefinite, 11, {'g'}},
    // the header object's reserved bytes changed
    {"ffmpeg-wmv2.wmv.head", true, types::application_octet_stream, types::video_x_ms_asf,
     kConfidenceDefinite, 28, {0x03}},
    // the pack header is not followed by a start code
    {"ffmpeg-mpeg1.mpg.head", true, types::application_octet_stream, types::video_mpeg,
     kConfidenceDefinite, 16, {0x02}},
    // a sequence header with frame rate code 0
    {"ffmpeg-mpeg2.m2v.head", true, types::application_octet_stream, types::video_mpeg,
     kConfidenceProbable, 7, {0x10}},
    // a largest value of 0
    {"python.pgm.head", true, types::application_octet_stream, types::image_x_portable_graymap,
     kConfidenceProbable, 9, {'0', '0', '0'}},
    // a version tag that is not [0]
    {"openssl-opencpu.org.cer.head", true, types::application_octet_stream,
     types::application_pkix_cert, kConfidenceDefinite, 8, {0xA1}},
    // the compressed XML damaged inside its first block
    {"gnumeric-regress.gnumeric.head", true, types::application_gzip,
     types::application_x_gnumeric, kConfidenceProbable, 40, {0x00, 0x00, 0x00, 0x00}},
    // a first table type that is not a single bit
    {"xfonts-base-6x13.pcf.head", true, types::application_octet_stream,
     types::application_x_font_pcf, kConfidenceDefinite, 8, {0x03}},
    // a mode bit no version knows
    {"console-setup-Arabic-Fixed15.psf.head", true, types::application_octet_stream,
     types::application_x_font_linux_psf, kConfidenceProbable, 2, {0x08}},
    // a glyph size that is not the rows of its width
    {"console-setup-Lat2-TerminusBold28x14.psf.head", true, types::application_octet_stream,
     types::application_x_font_linux_psf, kConfidenceDefinite, 20, {0x39}},
    // the first segment's text is no font's
    {"urw-C059-Italic.pfb.head", true, types::application_octet_stream,
     types::application_x_font_type1, kConfidenceDefinite, 6, {'#'}},
    // a length in words that is not the sum of the table lengths
    {"lmodern-cs-lmsso9.tfm.head", true, types::application_octet_stream,
     types::application_x_tex_tfm, kConfidenceDefinite, 1, {0x91}},
    // a pixel depth no TGA has; this one begins as a cursor does
    {"gl-117-arrow.tga.head", true, types::image_vnd_microsoft_icon, types::image_x_tga,
     kConfidenceProbable, 16, {23}, types::application_octet_stream},
    // run-length true colour that claims a colour map
    {"gl-117-cross2.tga.head", true, types::application_octet_stream, types::image_x_tga,
     kConfidenceProbable, 1, {0x01}},
    // gray with the interleaving bits set
    {"gl-117-clouds2.tga.head", true, types::application_octet_stream, types::image_x_tga,
     kConfidenceProbable, 17, {0x48}},
    // bytes per line too few for the width
    {"cc65-logo.pcx.head", true, types::application_octet_stream, types::image_x_pcx,
     kConfidenceProbable, 66, {0x10, 0x00}},
    // a colour model after indexed
    {"mediawiki-fileicon-ogg.xcf.head", true, types::application_octet_stream,
     types::image_x_xcf, kConfidenceDefinite, 22, {0x00, 0x00, 0x00, 0x05}},
    // a reserved byte set
    {"jbigkit-ccitt1.jbg.head", true, types::application_octet_stream, types::image_jbig,
     kConfidenceProbable, 3, {0x01}},
    // one bit plane at full resolution begins as an icon does; its order byte's top bits set
    {"jbigkit-mx.jbg.head", true, types::image_vnd_microsoft_icon, types::image_jbig,
     kConfidenceProbable, 18, {0x13}, types::application_octet_stream},
    // the directory section not where section 0 ends
    {"lazarus-lcl.chm.head", true, types::application_octet_stream,
     types::application_vnd_ms_htmlhelp, kConfidenceDefinite, 0x48, {0x80}},
    // --- rows of the signature table (tools/extra-signatures.tsv)
    // OpenEXR version 3
    {"python.exr.head", true, types::application_octet_stream, types::image_x_exr,
     kConfidenceProbable, 4, {0x03}},
    // a depth of 7 bits
    {"python.ras.head", true, types::application_octet_stream, types::image_x_sun_raster,
     kConfidenceDefinite, 15, {0x07}},
    // storage 2, which SGI does not define
    {"python.sgi.head", true, types::application_octet_stream, types::image_x_sgi,
     kConfidenceProbable, 2, {0x02}},
    // encoding 99
    {"sndhdr.au.head", true, types::application_octet_stream, types::audio_basic,
     kConfidenceProbable, 15, {99}},
    // a header of 27 bytes
    {"sndhdr.voc.head", true, types::application_octet_stream, types::audio_x_voc,
     kConfidenceDefinite, 20, {27}},
    // brush version 9
    {"gimp-pepper.gbr.head", true, types::application_octet_stream, types::image_x_gimp_gbr,
     kConfidenceDefinite, 7, {9}},
    // "GPAX"
    {"gimp-java.pat.head", true, types::application_octet_stream, types::image_x_gimp_pat,
     kConfidenceDefinite, 23, {'X'}},
    // "mcells:" on the parameter line (nested searches: a line, a word, the brush after it)
    {"gimp-Wilber.gih.head", true, types::application_octet_stream, types::image_x_gimp_gih,
     kConfidenceDefinite, 9, {'m'}},
    // a header of 17 bytes
    {"adwaita-left_ptr.head", true, types::application_octet_stream, types::image_x_xcursor,
     kConfidenceDefinite, 4, {17}},
    // a directory inside the header
    {"freedoom1.wad.head", true, types::application_octet_stream, types::application_x_doom_wad,
     kConfidenceProbable, 8, {0, 0, 0, 0}},
    // "M.X." at 1080
    {"tecnoballz-area1-game.mod.head", true, types::application_octet_stream, types::audio_x_mod,
     kConfidenceProbable, 1082, {'X'}},
    // a player version of 0.14
    {"pingus-1.it.head", true, types::application_octet_stream, types::audio_x_it,
     kConfidenceDefinite, 43, {0x00}},
    // format version 1.03
    {"tecnoballz-area1-game2.xm.head", true, types::application_octet_stream, types::audio_x_xm,
     kConfidenceDefinite, 58, {0x03}},
    // file type 17
    {"pingus-gd-giirm.s3m.head", true, types::application_octet_stream, types::audio_x_s3m,
     kConfidenceDefinite, 29, {17}},
    // an optional header, which objects lack
    {"mingw-CRT_glob.o.head", true, types::application_octet_stream, types::application_x_coff,
     kConfidenceProbable, 16, {0xF0}},
    // bytecode version 0x41
    {"emacs-sort.elc.head", true, types::application_octet_stream, types::application_x_elc,
     kConfidenceDefinite, 4, {0x41}},
    // a byte order mark "IX"
    {"scipy-teststring_7.1_GLNX86.mat.head", true, types::application_octet_stream,
     types::application_x_matlab_data, kConfidenceDefinite, 127, {'X'}},
    // version 2.0
    {"texlive-rsfs5.pfm.head", true, types::application_octet_stream,
     types::application_x_font_pfm, kConfidenceProbable, 1, {0x02}},
    // "PFF3"
    {"grub-unicode.pf2.head", true, types::application_octet_stream,
     types::application_x_font_pf2, kConfidenceDefinite, 11, {'3'}},
    // a RIFF form "ACOM"
    {"scipy-Transparent-Busy.ani.head", true, types::application_octet_stream,
     types::application_x_navi_animation, kConfidenceDefinite, 11, {'M'}},
    // units of another denominator
    {"gnuplot.dvi.head", true, types::application_octet_stream, types::application_x_dvi,
     kConfidenceDefinite, 9, {0x01}},
    // a header of 125 bytes
    {"emscripten-water.dds.head", true, types::application_octet_stream, types::image_x_dds,
     kConfidenceDefinite, 4, {125}},
    // "acsq"
    {"ghostscript-ps_rgb.icc.head", true, types::application_octet_stream,
     types::application_vnd_iccprofile, kConfidenceDefinite, 39, {'q'}},
    // another class identifier
    {"r-utils-HISTORY.LNK.head", true, types::application_octet_stream,
     types::application_x_ms_shortcut, kConfidenceDefinite, 19, {0x47}},
    // lzop's magic with its last byte changed
    {"lzop-dumb.lzo", false, types::application_octet_stream, types::application_x_lzop,
     kConfidenceDefinite, 8, {0x0B}},
    // major version 1
    {"lrzip-dumb.lrz", false, types::application_octet_stream, types::application_x_lrzip,
     kConfidenceProbable, 4, {1}},
    // a header of 200 bytes
    {"wimcapture-dumb.wim.head", true, types::application_octet_stream,
     types::application_x_ms_wim, kConfidenceDefinite, 8, {200}},
    // squashfs 3
    {"mksquashfs-dumb.sqsh.head", true, types::application_octet_stream,
     types::application_vnd_squashfs, kConfidenceDefinite, 28, {3}},
    // qcow version 4
    {"qemu-img-python.qcow2.head", true, types::application_octet_stream,
     types::application_x_qemu_disk, kConfidenceDefinite, 7, {4}},
    // clusters of 256 bytes
    {"qemu-img-python.qed.head", true, types::application_octet_stream,
     types::application_x_qed_disk, kConfidenceDefinite, 4, {0x00, 0x01, 0x00, 0x00}},
    // the signature after the text line broken
    {"qemu-img-python.vdi.head", true, types::application_octet_stream,
     types::application_x_vdi_disk, kConfidenceDefinite, 64, {0x00}},
    // format version 2.0
    {"qemu-img-python.vpc.head", true, types::application_octet_stream,
     types::application_x_vhd_disk, kConfidenceDefinite, 13, {0x02}},
    // "vhdxfila"
    {"qemu-img-python.vhdx.head", true, types::application_octet_stream,
     types::application_x_vhdx_disk, kConfidenceDefinite, 7, {'a'}},
    // sparse extent version 9
    {"qemu-img-python.vmdk.head", true, types::application_octet_stream,
     types::application_x_vmdk_disk, kConfidenceDefinite, 4, {9}},
    // brand "jp3 "
    {"opj-python.jp2.head", true, types::application_octet_stream, types::image_jp2,
     kConfidenceDefinite, 22, {'3'}},
    // an image and tile size segment of 16 bytes
    {"opj-python.j2k.head", true, types::application_octet_stream,
     types::image_x_jp2_codestream, kConfidenceProbable, 4, {0x00, 0x10}},
    // a FORM of kind "DJVX"
    {"c44-python.djvu.head", true, types::application_octet_stream, types::image_vnd_djvu,
     kConfidenceDefinite, 15, {'X'}},
    {"djvm-multi.djvu.head", true, types::application_octet_stream,
     types::image_vnd_djvu_plus_multipage, kConfidenceDefinite, 15, {'X'}},
    // --- ELF by kind
    // an object type no ELF defines
    {"go-gcc-amd64-linux-exec.head", true, types::application_x_elf,
     types::application_x_executable, kConfidenceDefinite, 16, {0x07}},
    // big-endian, 32 bits; type 9
    {"go-relocation-test-gcc5-ppc.obj.head", true, types::application_x_elf,
     types::application_x_object, kConfidenceDefinite, 17, {0x09}},
    // ELF version 2
    {"go-hello-world-core.head", true, types::application_x_elf, types::application_x_core,
     kConfidenceDefinite, 6, {0x02}},
    // a position-independent executable; without its interpreter entry, a shared library
    {"coreutils-ls.head", true, types::application_x_elf, types::application_x_executable,
     kConfidenceDefinite, 120, {0x01}, types::application_x_sharedlib},
    // a program header table that runs past the bytes in hand tells nothing
    {"libc6-libBrokenLocale.so.1.head", true, types::application_x_elf,
     types::application_x_sharedlib, kConfidenceDefinite, 56, {200}},
};

TEST(ExtraBinary, EachFormatAndItsNearMiss) {
  for (const FormatCase& c : kFormats) {
    const Bytes b = fixture(c.fixture);
    const SniffResult off = sniff(b, 0, c.partial);
    const SniffResult on = sniff(b, 1, c.partial);
    EXPECT_EQ(test::type_name(off.type), test::type_name(c.published)) << c.fixture;
    EXPECT_EQ(test::type_name(on.type), test::type_name(c.extra)) << c.fixture;
    EXPECT_EQ(on.confidence, c.confidence) << c.fixture;
    EXPECT_TRUE(tarvok::extra_may_answer(on.type, off.type)) << c.fixture;
    const SniffResult miss = sniff(patched(b, c.miss_at, c.miss_patch), 1, c.partial);
    EXPECT_EQ(test::type_name(miss.type),
              test::type_name(c.miss_type == tarvok::kNoType ? c.published : c.miss_type))
        << c.fixture << " near miss";
  }
}

// Cut short, a sample is named as a whole one, by its published or a more general name, or as text
// (a header whose first bytes are text): never as another format, whatever row or reader sees it.
TEST(ExtraBinary, EveryCutOfASampleKeepsItsNameOrAGeneralOne) {
  constexpr size_t kCutsUpTo = 320;
  for (const FormatCase& c : kFormats) {
    const Bytes b = fixture(c.fixture);
    for (size_t len = 0; len < b.size() && len <= kCutsUpTo; len++) {
      const Bytes cut(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(len));
      const SniffResult r = sniff(cut, 1, 1);
      const bool general = r.type == c.extra || r.type == c.published ||
                           tarvok_type_is(c.extra, r.type) ||
                           tarvok_type_is(r.type, types::text_plain) ||
                           r.type == types::application_octet_stream;
      EXPECT_TRUE(general) << c.fixture << " cut at " << len << ": " << test::type_name(r.type);
      if (!general) break;
    }
  }
}

// Adding a row to the signature table means adding its real sample and near miss above.
TEST(ExtraBinary, EveryRowOfTheSignatureTableHasASample) {
  const Bytes tsv = test::read_file(std::string(TARVOK_SOURCE_DIR) + "/tools/extra-signatures.tsv");
  ASSERT_FALSE(tsv.empty());
  const std::string text(tsv.begin(), tsv.end());
  size_t rows = 0;
  for (size_t at = text.find('\n') + 1; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (line.empty() || line[0] == '#') continue;
    const std::string name = line.substr(0, line.find('\t'));
    const TypeId type = tarvok_type_lookup(name.c_str());
    ASSERT_GE(type, 0) << name;
    bool sampled = false;
    for (const FormatCase& c : kFormats) sampled = sampled || c.extra == type;
    EXPECT_TRUE(sampled) << name << " has no sample in kFormats";
    rows++;
  }
  EXPECT_GT(rows, 0u);
}

// Text that names its format in its first line, header block or XML root, and its near miss,
// which must keep the published answer. A Type 1 font in ASCII is sniffed as PostScript and named the font.
TEST(ExtraBinary, TextFormatsAndTheirNearMiss) {
  struct Case {
    const char* fixture;
    TypeId published;
    TypeId extra;
    size_t miss_at;
    Bytes miss_patch;
    TypeId miss_type = tarvok::kNoType;  // the near miss's answer when not the published one
  };
  const Case cases[] = {
      // C source that defines no bitmap: too short for the language model to be sure
      {"racket-mask.xbm.head", types::text_plain, types::image_x_xbitmap, 45, {'x'}},
      {"racket-mini-plt.xbm", types::text_plain, types::image_x_xbitmap, 16, {'x'}},
      {"groff-freeeuro.pfa.head", types::application_postscript, types::application_x_font_type1,
       15, {'3'}},
      {"ghostscript-lines.ps.head", types::text_plain, types::application_postscript, 1, {'?'}},
      {"emacs-arab24-0-etl.bdf.head", types::text_plain, types::application_x_font_bdf, 15,
       {'t'}},
      {"python-msg_01.eml", types::text_plain, types::message_rfc822, 0, {' '}},
      {"r-exDIF.dif.head", types::text_plain, types::application_x_dif, 7, {'2'}},
      // plain netpbm with a comment line; a width of 0
      {"netpbm-palmgray2.map", types::text_plain, types::image_x_portable_graymap, 31, {'0'}},
      {"netpbm-pcxstd.ppm", types::text_plain, types::image_x_portable_pixmap, 3, {'0'}},
      // the root bound to another namespace
      {"abiword-A4.awt.head", types::application_xml, types::application_x_abiword, 151,
       {'A'}},
  };
  for (const Case& c : cases) {
    const Bytes b = fixture(c.fixture);
    EXPECT_EQ(test::type_name(sniff(b, 0, 1).type), test::type_name(c.published)) << c.fixture;
    const SniffResult on = sniff(b, 1, 1);
    EXPECT_EQ(test::type_name(on.type), test::type_name(c.extra)) << c.fixture;
    EXPECT_EQ(on.confidence, kConfidenceProbable) << c.fixture;
    const SniffResult miss = sniff(patched(b, c.miss_at, c.miss_patch), 1, 1);
    EXPECT_EQ(test::type_name(miss.type),
              test::type_name(c.miss_type == tarvok::kNoType ? c.published : c.miss_type))
        << c.fixture << " near miss";
  }
}

// R data saved with xz or bzip2 is named by its decoded start, as the published rules name the
// gzip case; other data in the same compression, and a bzip2 block cut before its end, are not.
TEST(ExtraBinary, RDataInXzAndBzip2) {
  struct Case {
    const char* fixture;
    size_t keep;  // bytes of the fixture given (0: all)
    TypeId published;
    TypeId extra;
  };
  const Case cases[] = {
      {"mlbench-Servo.rda.head", 0, types::application_x_xz, types::application_x_rdata},
      {"magic-magiccubes.rda", 0, types::application_x_bzip2, types::application_x_rdata},
      {"fs-blns.txt.xz.head", 0, types::application_x_xz, types::application_x_xz},
      {"magic-magiccubes.rda", 200, types::application_x_bzip2, types::application_x_bzip2},
      {"mlbench-Servo.rda.head", 24, types::application_x_xz, types::application_x_xz},
  };
  for (const Case& c : cases) {
    Bytes b = fixture(c.fixture);
    if (c.keep != 0) b.resize(c.keep);
    EXPECT_EQ(test::type_name(sniff(b, 0, 1).type), test::type_name(c.published)) << c.fixture;
    const SniffResult on = sniff(b, 1, 1);
    EXPECT_EQ(test::type_name(on.type), test::type_name(c.extra)) << c.fixture << " " << c.keep;
  }
  // A damaged block header (its CRC-32 no longer matches) decodes nothing.
  const Bytes damaged = patched(fixture("mlbench-Servo.rda.head"), 14, {0x7F});
  EXPECT_EQ(sniff(damaged, 1, 1).type, types::application_x_xz);
}

// Gnumeric's workbook root under the namespace its early versions wrote (their templates still
// ship so); another application's Workbook root stays XML.
TEST(ExtraBinary, GnumericWorkbookUnderItsEarlyNamespace) {
  const std::string head = "<?xml version=\"1.0\"?>\n<gmr:Workbook xmlns:gmr=";
  const std::string early = head + "\"http://www.gnome.org/gnumeric/v2\">\n</gmr:Workbook>\n";
  const std::string other = head + "\"http://example.org/gnumeric/v2\">\n</gmr:Workbook>\n";
  const Bytes early_gz = test::gzip_member(Bytes(early.begin(), early.end()));
  const Bytes other_gz = test::gzip_member(Bytes(other.begin(), other.end()));
  EXPECT_EQ(test::type_name(sniff(early_gz, 1).type),
            test::type_name(types::application_x_gnumeric));
  EXPECT_EQ(test::type_name(sniff(other_gz, 1).type), test::type_name(types::application_gzip));
}

// Other DER structures are not certificates: a PKCS #12 bundle opens with its version INTEGER.
TEST(ExtraBinary, DerThatIsNoCertificate) {
  EXPECT_EQ(sniff(fixture("openssl-example-leaf.p12.head"), 1, 1).type,
            types::application_octet_stream);
}

// Cut short, a format whose table lies further on is still named, but only as probable.
TEST(ExtraBinary, CutBeforeTheTableIsProbable) {
  const Bytes b = fixture("terminfo-xterm-256color");
  const SniffResult r = sniff(Bytes(b.begin(), b.begin() + 40), 1, 1);
  EXPECT_EQ(r.type, types::application_x_terminfo);
  EXPECT_EQ(r.confidence, kConfidenceProbable);
}

TEST(ExtraBinary, GuardsDropSignaturesWhoseStructureFails) {
  struct Case {
    const char* fixture;
    TypeId published;
    TypeId extra;
  };
  const Case cases[] = {
      {"DejaVuSans.ttf.head", types::font_ttf, types::font_ttf},
      {"hicolor-icon-theme.cache.head", types::font_ttf, types::application_octet_stream},
      {"idle.ico.head", types::image_vnd_microsoft_icon, types::image_vnd_microsoft_icon},
  };
  for (const Case& c : cases) {
    const Bytes b = fixture(c.fixture);
    EXPECT_EQ(test::type_name(sniff(b, 0, 1).type), test::type_name(c.published)) << c.fixture;
    EXPECT_EQ(test::type_name(sniff(b, 1, 1).type), test::type_name(c.extra)) << c.fixture;
  }
  // Bytes that start as an icon but hold neither an icon directory nor a JBIG or TGA header.
  const Bytes neither = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(sniff(neither, 0).type, types::image_vnd_microsoft_icon);
  EXPECT_EQ(sniff(neither, 1).type, types::application_octet_stream);
  EXPECT_EQ(sniff(neither, 1).confidence, kConfidenceNone);
}

// A prefix that ends before a guard's fields leaves the signature's answer as the published
// rules give it; the fields that are present are still judged.
TEST(ExtraBinary, GuardsKeepThePublishedAnswerOnAPrefix) {
  for (const char* name : {"DejaVuSans.ttf.head", "idle.ico.head"}) {
    const Bytes b = fixture(name);
    for (size_t k = 4; k <= 64 && k <= b.size(); k++) {
      const Bytes prefix(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(k));
      for (int32_t partial : {0, 1}) {
        const SniffResult published = sniff(prefix, 0, partial);
        const SniffResult extra = sniff(prefix, 1, partial);
        ASSERT_EQ(test::type_name(extra.type), test::type_name(published.type)) << name << k;
        ASSERT_EQ(extra.confidence, published.confidence) << name << " " << k;
      }
    }
  }
  // Fields present and wrong still demote: no tables, no icons.
  const Bytes no_tables = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
  const Bytes no_icons = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(sniff(no_tables, 1, 1).type, types::application_octet_stream);
  EXPECT_EQ(sniff(no_icons, 1, 1).type, types::application_octet_stream);
}

TEST(ExtraBinary, Utf32ByteOrderMarks) {
  const Bytes le = {0xFF, 0xFE, 0x00, 0x00, 'h', 0, 0, 0, 'i', 0, 0, 0, '\n', 0, 0, 0};
  const Bytes be = {0x00, 0x00, 0xFE, 0xFF, 0, 0, 0, 'h', 0, 0, 0, 'i', 0, 0, 0, '\n'};
  // UTF-16LE text whose first character is U+0000 is not UTF-32: "\0" then "a" and "b".
  const Bytes utf16 = {0xFF, 0xFE, 0x00, 0x00, 'a', 0x00, 'b', 0x00};
  SniffResult r = sniff(le, 0);
  EXPECT_EQ(r.charset, kCharsetUtf16Le);
  r = sniff(le, 1);
  EXPECT_EQ(r.type, types::text_plain);
  EXPECT_EQ(r.charset, kCharsetNamed);
  EXPECT_STREQ(r.charset_name, "UTF-32LE");
  EXPECT_EQ(sniff(be, 0).type, types::application_octet_stream);
  r = sniff(be, 1);
  EXPECT_EQ(r.type, types::text_plain);
  EXPECT_STREQ(r.charset_name, "UTF-32BE");
  r = sniff(utf16, 1);
  EXPECT_EQ(r.charset, kCharsetUtf16Le);
  // Cut inside a code unit: a prefix may end there, a whole resource may not.
  const Bytes cut(le.begin(), le.end() - 2);
  EXPECT_STREQ(sniff(cut, 1, 1).charset_name, "UTF-32LE");
  EXPECT_EQ(sniff(cut, 1, 0).charset, kCharsetUtf16Le);
}

TEST(ExtraBinary, InterpreterOfScriptLinesAndBinaries) {
  struct Case {
    const char* bytes;
    size_t len;
    TypeId type;
    const char* interpreter;
  };
  static const char kBytecode[] = "#!/usr/bin/ocamlrun\n\x00\x01\x02\x03";
  const Case cases[] = {
      {"#!/usr/bin/gawk -f\nBEGIN { x = 1 }\n", 0, types::text_x_awk, "gawk"},
      {"#!/usr/bin/env escript\nmain(_) -> ok.\n", 0, types::text_x_erlang, "escript"},
      {"#!/usr/bin/make -f\nall:\n", 0, types::text_x_makefile, "make"},
      {"#!/bin/tcsh -f\nsetenv X 1\n", 0, types::application_x_csh, "tcsh"},
      {"#!/usr/bin/env pwsh\nWrite-Host 1\n", 0, types::application_x_powershell, "pwsh"},
      {"#!/usr/bin/rubyx\nputs 1\n", 0, types::text_plain, "rubyx"},  // no such interpreter
      {kBytecode, sizeof kBytecode - 1, types::application_octet_stream, "ocamlrun"},
  };
  for (const Case& c : cases) {
    const size_t len = c.len ? c.len : std::strlen(c.bytes);
    const Bytes b(c.bytes, c.bytes + len);
    const SniffResult r = sniff(b, 1);
    EXPECT_EQ(test::type_name(r.type), test::type_name(c.type)) << c.bytes;
    EXPECT_STREQ(r.interpreter, c.interpreter) << c.bytes;
  }
}

// Over every prefix of each fixture, with the extra rules on: once the stream decision says
// final, no longer prefix and not the whole gives another type or confidence.
TEST(ExtraBinary, StreamDecisionWaitsForTheExtraRules) {
  std::vector<std::string> names;
  for (const FormatCase& c : kFormats) names.push_back(c.fixture);
  for (const char* n : {"DejaVuSans.ttf.head", "hicolor-icon-theme.cache.head", "idle.ico.head",
                        "mlbench-Servo.rda.head", "magic-magiccubes.rda"}) {
    names.push_back(n);
  }
  for (const std::string& name : names) {
    const Bytes b = fixture(name);
    for (uint64_t total : {uint64_t{0}, static_cast<uint64_t>(b.size())}) {
      SniffOptions o = extended(1);
      bool decided = false;
      SniffResult first{};
      for (size_t k = 0; k <= b.size(); k++) {
        o.partial = total != 0 && k >= total ? 0 : 1;
        SniffResult r;
        tarvok_sniff(b.data(), k, &o, &r);
        if (decided) {
          ASSERT_EQ(r.type, first.type) << name << " at " << k;
          ASSERT_EQ(r.confidence, first.confidence) << name << " at " << k;
        } else if (tarvok_can_decide(b.data(), k, total, &o, &r)) {
          decided = true;
          first = r;
        }
      }
    }
  }
  // A font is reported on its first bytes by the published rules, but with the extra rules only
  // once its table directory could be checked: here, at the end of the resource.
  const Bytes font = fixture("DejaVuSans.ttf.head");
  auto first_final = [&](int32_t extra) {
    SniffOptions o = extended(extra);
    for (size_t k = 0; k <= font.size(); k++) {
      o.partial = k < font.size() ? 1 : 0;
      SniffResult r;
      tarvok_sniff(font.data(), k, &o, &r);
      if (tarvok_can_decide(font.data(), k, font.size(), &o, &r)) return k;
    }
    return font.size() + 1;
  };
  EXPECT_LT(first_final(0), font.size());
  EXPECT_EQ(first_final(1), font.size());
}
}  // namespace

namespace {
// Prefix lengths to look at: every one up to 512, then every 61st up to 8 KiB, then 64 spread
// over the rest, and the whole.
std::vector<size_t> some_prefixes(size_t n) {
  constexpr size_t kDense = 512;
  constexpr size_t kStep = 61;
  constexpr size_t kStepped = 8192;
  constexpr size_t kSpread = 64;
  std::vector<size_t> out;
  for (size_t k = 0; k <= n && k < kDense; k++) out.push_back(k);
  for (size_t k = kDense; k <= n && k < kStepped; k += kStep) out.push_back(k);
  for (size_t k = kStepped; k <= n; k += n / kSpread + 1) out.push_back(k);
  out.push_back(n);
  return out;
}
}  // namespace

// The corpus, streamed with the extra rules on: once a prefix is declared final, no longer
// prefix and not the whole file gives another type, confidence, charset or interpreter.
TEST(ExtraCorpus, FinalMeansNoLongerPrefixDiffersWithTheExtraRules) {
  TARVOK_REQUIRE_CORPUS();
  size_t files = 0;
  for (const test::TruthRow& row : test::truth_rows()) {
    const Bytes b = test::read_file(test::corpus_dir() + "/" + row.file);
    SniffOptions o = extended(1);
    const SniffResult whole = sniff(b, 1, 0);
    for (uint64_t total : {uint64_t{0}, static_cast<uint64_t>(b.size())}) {
      bool decided = false;
      SniffResult first{};
      size_t at = 0;
      for (size_t k : some_prefixes(b.size())) {
        o.partial = total != 0 && k >= total ? 0 : 1;
        SniffResult r;
        tarvok_sniff(b.data(), k, &o, &r);
        if (!decided && tarvok_can_decide(b.data(), k, total, &o, &r)) {
          decided = true;
          first = r;
          at = k;
        }
        if (!decided) continue;
        const std::string where = row.file + " final at " + std::to_string(at) + ", at " +
                                  std::to_string(k);
        ASSERT_EQ(test::type_name(r.type), test::type_name(first.type)) << where;
        ASSERT_EQ(r.confidence, first.confidence) << where;
        ASSERT_EQ(r.charset, first.charset) << where;
        ASSERT_STREQ(r.interpreter, first.interpreter) << where;
      }
      if (decided) {
        EXPECT_EQ(test::type_name(first.type), test::type_name(whole.type)) << row.file;
      }
    }
    files++;
  }
  EXPECT_GT(files, 0u);
}
