#!/usr/bin/env perl
# Writes the seeds of one fuzz target, in one process (a shell loop forks too much to do this
# for every target on every run).
#   make-seeds.pl TARGET HEADER_BYTES CORPUS_DIR WPT_DIR OUT_DIR
# Each corpus file goes behind HEADER_BYTES zero bytes (every option at its default), or in the
# form the target reads: raw DEFLATE streams for inflate, gzip files beside the plain ones for
# gzip_complete, the file names for suffixes, media type strings from the web-platform-tests
# data for media_type. CORPUS_DIR and WPT_DIR may be empty strings.
use strict;
use warnings;

my ($target, $header, $corpus, $wpt, $out) = @ARGV;
die "usage: make-seeds.pl TARGET HEADER_BYTES CORPUS_DIR WPT_DIR OUT_DIR\n" unless defined $out;
my $zeros = "\0" x $header;
my $have_zlib = eval { require IO::Compress::RawDeflate; require IO::Compress::Gzip; 1 };

sub write_seed {
  my ($name, $bytes) = @_;
  open(my $fh, '>:raw', "$out/$name") or die "cannot write $out/$name: $!\n";
  print $fh $bytes;
  close $fh;
}

sub slurp {
  my ($path) = @_;
  open(my $fh, '<:raw', $path) or die "cannot read $path: $!\n";
  local $/;
  my $bytes = <$fh>;
  close $fh;
  return defined $bytes ? $bytes : '';
}

my $n = 0;
if ($corpus ne '' && $target ne 'media_type') {
  opendir(my $dh, $corpus) or die "cannot list $corpus: $!\n";
  for my $entry (sort grep { -f "$corpus/$_" } readdir $dh) {
    my $path = "$corpus/$entry";
    $n++;
    if ($target eq 'suffixes') {
      write_seed($n, $path);
      write_seed("$n-windows", "C:\\Users\\x\\$entry");
      next;
    }
    my $bytes = slurp($path);
    if ($target eq 'inflate') {
      next unless $have_zlib;
      for my $level (1, 9) {
        my $deflated;
        IO::Compress::RawDeflate::rawdeflate(\$bytes => \$deflated, -Level => $level) or next;
        write_seed("$n-$level", $zeros . $deflated);
      }
      next;
    }
    if ($target eq 'gzip_complete' && $have_zlib) {
      my $gz;
      IO::Compress::Gzip::gzip(\$bytes => \$gz, Name => $entry) and write_seed("$n-gz", $zeros . $gz);
    }
    write_seed($n, $zeros . $bytes);
  }
  closedir $dh;
}

if ($target eq 'media_type' && $wpt ne '') {
  my %seen;
  for my $file (glob("$wpt/mimesniff/mime-types/resources/*.json")) {
    my $json = slurp($file);
    while ($json =~ /"(?:input|output)":\s*"((?:[^"\\]|\\.)*)"/g) {
      my $text = $1;
      $text =~ s/\\u([0-9A-Fa-f]{4})/chr(hex $1)/ge;
      $text =~ s/\\(.)/$1/g;
      utf8::encode($text);
      next if $seen{$text}++;
      write_seed('w' . ++$n, $zeros . $text);
    }
  }
}
