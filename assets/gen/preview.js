'use strict';
// Composes the screen from the generated pictures the way the program draws
// it, to look at them in place: node preview.js OUT.png [start|map|help]
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const png = require('./lib/png');
const { Canvas } = require('./lib/canvas');
const { CITIES } = require('./cities');
const { F8, F16, GRID_X, GRID_Y } = require('./pictures');

const DIR = path.join(__dirname, '..', 'pictures');

// Reads back one of our own 8-bit palette PNGs.
function readPicture(name) {
  const b = fs.readFileSync(path.join(DIR, `${name}.png`));
  let p = 8, width = 0, height = 0;
  const idat = [];
  while (p < b.length) {
    const len = b.readUInt32BE(p), type = b.toString('latin1', p + 4, p + 8);
    const data = b.subarray(p + 8, p + 8 + len);
    if (type === 'IHDR') { width = data.readUInt32BE(0); height = data.readUInt32BE(4); }
    if (type === 'IDAT') idat.push(data);
    p += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const c = new Canvas(width, height);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) c.px[y * width + x] = raw[y * (width + 1) + 1 + x];
  return c;
}

function drawFontText(screen, str, x, y, dx, colour) {
  for (const ch of str) {
    const g = F8.glyph(ch.charCodeAt(0));
    for (let r = 0; r < 8; r++) for (let col = 0; col < 7; col++) if (g[r][col]) screen.set(x + 1 + col, y + r, colour);
    x += dx;
  }
}

function printAt(screen, row, col, str, colour) {
  for (const ch of str) {
    const g = F16.glyph(ch);
    const x0 = 8 * (col - 1), y0 = 16 * (row - 1);
    for (let r = 0; r < 16; r++) for (let c = 0; c < 8; c++) screen.set(x0 + c, y0 + r, g[r][c] ? colour : 0);
    col++;
  }
}

const show = (screen, name, x, y) => screen.blit(readPicture(name), x, y);

function panel(screen) {
  screen.fill(0, 0, 470, 479, 8);
  screen.frame(1, 1, 471, 478, 15);
}

function compose() {
  show(screen, 'isrnom.gmp', 475, 4);
  show(screen, 'isrnote.gmp', 14, 345);
  show(screen, 'isrhebr.gmp', 418, 280);
  show(screen, 'isrengl.gmp', 418, 320);
  show(screen, 'copyrght.gmp', 1, 1);
  show(screen, 'calenduk.gmp', 40, 145);
  show(screen, 'montre.gmp', 140, 47);
  printAt(screen, 6, 23, '10', 14);
  printAt(screen, 6, 27, '15', 15);
  printAt(screen, 6, 31, '00', 12);
  const title = 'Monday 5 June 1995';
  screen.fill(20, 120, 430, 138, 8);
  drawFontText(screen, title, (440 - 10 * title.length) / 2, 129, 10, 11);
  drawFontText(screen, 'June', 75, 165, 10, 15);
  drawFontText(screen, ' 1995', 175, 165, 10, 15);
  let col = 3;
  for (let d = 1; d <= 30; d++) {
    const row = Math.floor((col) / 7);
    const x = GRID_X[col % 7], y = GRID_Y[row];
    const t = String(d).padStart(2, ' ');
    drawFontText(screen, t, x, y, 10, d === 5 ? 1 : 0);
    drawFontText(screen, t, x + 1, y - 1, 10, d === 5 ? 1 : 15);
    col++;
  }
}

const screen = new Canvas(640, 480, 0);
const scene = process.argv[3] || 'start';
panel(screen);
show(screen, 'israel1.gmp', 471, 0);
for (const c of CITIES) show(screen, 'ville.gmp', c.x, c.y);
compose();
if (scene === 'map') {
  const haifa = CITIES.find((c) => c.name === 'HAIFA');
  show(screen, 'marque.gmp', haifa.x, haifa.y);
  screen.fill(265, 10, 450, 28, 8);
  drawFontText(screen, 'HAIFA', 290, 15, 12, 15);
  show(screen, 'ISRchalo.gmp', 18, 71);
  show(screen, 'ISRDEGEL.gmp', 375, 415);
}
if (scene === 'help') {
  screen.fill(7, 24, 463, 405, 0);
  screen.frame(6, 23, 464, 406, 15);
  show(screen, 'ag.gmp', 421, 25);
  printAt(screen, 3, 2, ' TAMO (english version)', 14);
}
png.write(process.argv[2], screen);
