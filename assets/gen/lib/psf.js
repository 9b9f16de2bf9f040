// SPDX-License-Identifier: GPL-2.0-or-later
'use strict';
// PC console fonts (PSF 1 and 2) of Debian's console-data, looked up by
// Unicode character so the pictures can use any glyph the font carries.
const fs = require('fs');
const zlib = require('zlib');

const FONT_DIR = process.env.TAMO_CONSOLE_FONTS || '/usr/share/consolefonts';

function load(name) {
  let b = fs.readFileSync(`${FONT_DIR}/${name}.psf.gz`);
  b = zlib.gunzipSync(b);
  let count, height, width, rowBytes, glyphBytes, start, unicode = null;
  if (b[0] === 0x36 && b[1] === 0x04) {
    const mode = b[2];
    height = b[3];
    width = 8;
    rowBytes = 1;
    glyphBytes = height;
    count = mode & 1 ? 512 : 256;
    start = 4;
    if (mode & 2) unicode = start + count * glyphBytes;
  } else if (b.readUInt32LE(0) === 0x864ab572) {
    start = b.readUInt32LE(8);
    const flags = b.readUInt32LE(12);
    count = b.readUInt32LE(16);
    glyphBytes = b.readUInt32LE(20);
    height = b.readUInt32LE(24);
    width = b.readUInt32LE(28);
    rowBytes = Math.ceil(width / 8);
    if (flags & 1) unicode = start + count * glyphBytes;
    if (unicode !== null) throw new Error('PSF2 unicode tables are not read');
  } else {
    throw new Error(`${name}: not a PSF font`);
  }
  const map = new Map();
  if (unicode !== null) {
    let p = unicode;
    for (let g = 0; g < count; g++) {
      let inSeq = false;
      for (;;) {
        const v = b.readUInt16LE(p);
        p += 2;
        if (v === 0xffff) break;
        if (v === 0xfffe) inSeq = true;
        else if (!inSeq && !map.has(v)) map.set(v, g);
      }
    }
  }
  const glyph = (ch) => {
    const code = typeof ch === 'number' ? ch : ch.codePointAt(0);
    const g = map.size ? map.get(code) : code;
    if (g === undefined || g >= count) throw new Error(`${name}: no glyph for U+${code.toString(16)}`);
    const rows = [];
    for (let r = 0; r < height; r++) {
      const row = [];
      for (let c = 0; c < width; c++) {
        const byte = b[start + g * glyphBytes + r * rowBytes + (c >> 3)];
        row.push((byte >> (7 - (c & 7))) & 1);
      }
      rows.push(row);
    }
    return rows;
  };
  return { name, width, height, glyph };
}

module.exports = { load };
