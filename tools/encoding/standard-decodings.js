// Decodes the real files of decode-checks.tsv with the Encoding Standard's decoders (those of
// Node's TextDecoder) and writes, for each, the MD5 of the bytes read and of their decoding as
// UTF-8, which the test of charset_for_r() compares with R's converters. With --check, only
// compares. Run from the project root.
'use strict';
const fs = require('fs');
const crypto = require('crypto');
const md5 = (b) => crypto.createHash('md5').update(b).digest('hex');
const rows = fs.readFileSync('tools/encoding/decode-checks.tsv', 'utf8').split('\n')
  .filter((l) => l && !l.startsWith('#')).slice(1).map((l) => l.split('\t'));
const out = ['# Written by tools/encoding/standard-decodings.js from tools/encoding/decode-checks.tsv.',
  'path\tcharset\tbytes\tmd5_bytes\tmd5_standard'];
for (const [path, charset, bytes] of rows) {
  let data = fs.readFileSync(path);
  if (Number(bytes) > 0) data = data.subarray(0, Number(bytes));
  const text = new TextDecoder(charset).decode(data);
  out.push([path, charset, bytes, md5(data), md5(Buffer.from(text, 'utf8'))].join('\t'));
}
const target = 'tests/testthat/fixtures/standard-decodings.tsv';
const text = out.join('\n') + '\n';
if (process.argv.includes('--check')) {
  if (fs.readFileSync(target, 'utf8') !== text) {
    console.error(target + ' is out of date: run node tools/encoding/standard-decodings.js');
    process.exit(1);
  }
} else {
  fs.writeFileSync(target, text);
}
