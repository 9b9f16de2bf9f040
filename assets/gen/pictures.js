// SPDX-License-Identifier: GPL-2.0-or-later
'use strict';
// Every picture of tamo.gsl but the map: markers, labels, banner, note,
// calendar page, clock face, greeting, flag and the help page's emblem.
const psf = require('./lib/psf');
const { Canvas, inkBox, centredText } = require('./lib/canvas');
const { PICTURES, AREAS, CALENDAR, DIGITS } = require('./layout');

const F16 = psf.load('default8x16');  // the VGA font, looked up by Unicode
const F8 = psf.load('cp865-8x8');     // code page 437 layout, looked up by code
const HEB = psf.load('LatArCyrHeb-16');

// A 3x5 capital font for the small captions on the buttons.
const TINY = {
  A: ['###', '#.#', '###', '#.#', '#.#'], C: ['###', '#..', '#..', '#..', '###'],
  E: ['###', '#..', '##.', '#..', '###'], H: ['#.#', '#.#', '###', '#.#', '#.#'],
  I: ['###', '.#.', '.#.', '.#.', '###'], M: ['#.#', '###', '###', '#.#', '#.#'],
  N: ['##.', '#.#', '#.#', '#.#', '#.#'], O: ['###', '#.#', '#.#', '#.#', '###'],
  R: ['##.', '#.#', '##.', '#.#', '#.#'], S: ['###', '#..', '###', '..#', '###'],
  T: ['###', '.#.', '.#.', '.#.', '.#.'], U: ['#.#', '#.#', '#.#', '#.#', '###'],
  Y: ['#.#', '#.#', '.#.', '.#.', '.#.'], ' ': ['...', '...', '...', '...', '...'],
};
function tiny(canvas, str, cx, y, c) {
  const w = str.length * 4 - 1;
  let x = Math.round(cx - (w - 1) / 2);
  for (const ch of str) {
    canvas.art(x, y, TINY[ch].map((r) => r.replace(/#/g, 'x')), { x: c });
    x += 4;
  }
}

// Triangles pointing up, down, left or right, centred on (cx, cy).
function arrow(canvas, dir, cx, cy, size, c) {
  for (let i = 0; i < size; i++) {
    for (let j = -i; j <= i; j++) {
      const a = i - Math.floor(size / 2);
      if (dir === 'up') canvas.set(cx + j, cy + a, c);
      if (dir === 'down') canvas.set(cx + j, cy - a, c);
      if (dir === 'left') canvas.set(cx + a, cy + j, c);
      if (dir === 'right') canvas.set(cx - a, cy + j, c);
    }
  }
}

// A raised button of the 16-colour desktop style: black edge, light and dark bevel.
function button(canvas, x0, y0, x1, y1, face = 7) {
  canvas.fill(x0, y0, x1, y1, face);
  canvas.frame(x0, y0, x1, y1, 0);
  canvas.bevel(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 15, 8);
}

// A button whose face is exactly the click area (x0, y0)-(x1, y1): its edge
// and bevel lie outside it, so every pixel of the area shows the button.
function control(canvas, x0, y0, x1, y1, face = 7) {
  button(canvas, x0 - 2, y0 - 2, x1 + 2, y1 + 2, face);
}

// A new canvas at the picture's size, and the picture's own coordinates of a
// screen position (L for x, T for y) and of a click area.
function pictureCanvas(id, colour) {
  const p = PICTURES[id];
  const c = new Canvas(p.width, p.height, colour);
  const L = (x) => x - p.x, T = (y) => y - p.y;
  const at = (a) => [L(a.x0), T(a.y0), L(a.x1), T(a.y1)];
  return { c, L, T, at };
}

function starOfDavid(canvas, cx, cy, r, c, thick = 1) {
  for (const flip of [1, -1]) {
    for (let t = 0; t < thick; t++) {
      const rr = r - t;
      const q = [0, 1, 2].map((k) => {
        const a = -Math.PI / 2 + (k * 2 * Math.PI) / 3;
        return [Math.round(cx + rr * Math.cos(a)), Math.round(cy + flip * rr * Math.sin(a))];
      });
      for (let k = 0; k < 3; k++) canvas.line(q[k][0], q[k][1], q[(k + 1) % 3][0], q[(k + 1) % 3][1], c);
    }
  }
}

// ville.gmp and marque.gmp: 9x8, the dot in columns 1-8 on the land colour.
function markers(landColour) {
  const key = { '.': landColour, K: 0, R: 12, r: 4, W: 15, Y: 14, B: 1 };
  const plain = new Canvas(PICTURES.cityMarker.width, PICTURES.cityMarker.height, landColour);
  plain.art(0, 0, [
    '...KKKK..',
    '..KRRRRK.',
    '.KRWRRRrK',
    '.KRRRRRrK',
    '.KRRRRRrK',
    '.KRRRrrrK',
    '..KrrrrK.',
    '...KKKK..',
  ], key);
  const marked = new Canvas(PICTURES.markedCity.width, PICTURES.markedCity.height, landColour);
  marked.art(0, 0, [
    '...KKKK..',
    '..KWWWWK.',
    '.KWBBBBWK',
    '.KWBBBBWK',
    '.KWBBBBWK',
    '.KWBBBBWK',
    '..KWWWWK.',
    '...KKKK..',
  ], key);
  return { plain, marked };
}

// isrnom.gmp: the country's name over the map, in the flag's blue and white.
function countryName() {
  const { c } = pictureCanvas('countryName', 15);
  c.frame(0, 0, 77, 18, 0);
  c.fill(1, 2, 76, 3, 1);
  c.fill(1, 15, 76, 16, 1);
  centredText(c, F16, 'ISRAEL', 39, 9, 1, { bold: true, spacing: 3, rows: [2, 13] });
  return c;
}

// ISRDEGEL.gmp: the flag, two blue stripes and the Star of David.
function flag() {
  const { c } = pictureCanvas('flag', 15);
  c.fill(1, 6, 88, 14, 1);
  c.fill(1, 45, 88, 53, 1);
  starOfDavid(c, 44.5, 29.5, 12.5, 1, 2);
  c.frame(0, 0, 89, 59, 0);
  return c;
}

// ISRchalo.gmp: the greeting.
function greeting() {
  const { c } = pictureCanvas('greeting', 1);
  c.frame(0, 0, 117, 47, 0);
  c.frame(1, 1, 116, 46, 15);
  c.frame(3, 3, 114, 44, 9);
  const opts = { sx: 2, sy: 2, rows: [2, 13] };
  const box = inkBox(F16, 'Shalom', opts);
  const x = Math.round(58 - box.width / 2) - box.x0;
  c.text(F16, 'Shalom', x + 2, 7 - box.y0 + 2, 0, opts);
  c.text(F16, 'Shalom', x, 7 - box.y0, 14, opts);
  starOfDavid(c, 12.5, 37.5, 5, 11);
  starOfDavid(c, 104.5, 37.5, 5, 11);
  // Hebrew runs right to left: the word's last letter is drawn first.
  const hebrew = [...'שלום'].reverse().join('');
  centredText(c, HEB, hebrew, 58.5, 38, 15, { spacing: 2 });
  return c;
}

// isrhebr.gmp and isrengl.gmp: "help" in Hebrew and in English; either opens the help page.
function labels() {
  const label = (id) => {
    const { c } = pictureCanvas(id, 7);
    c.frame(0, 0, 45, 19, 0);
    c.line(1, 1, 44, 1, 15);
    c.line(1, 1, 1, 18, 15);
    return c;
  };
  const hebr = label('hebrewLabel');
  centredText(hebr, HEB, [...'עזרה'].reverse().join(''), 25.5, 9.5, 1, { spacing: 1 });
  const engl = label('englishLabel');
  centredText(engl, F16, 'Help', 22.5, 9, 1, { rows: [2, 13] });
  return { hebr, engl };
}

// copyrght.gmp: the banner; a click on it opens the help page. Its white
// edge continues the panel's frame.
function banner() {
  const { c } = pictureCanvas('banner', 1);
  c.frame(0, 0, 204, 18, 15);
  const opts = { sx: 2, bold: true, spacing: 1, rows: [2, 11] };
  c.text(F16, 'TAMO', 7, 5, 0, opts);
  c.text(F16, 'TAMO', 6, 4, 14, opts);
  c.line(78, 3, 78, 15, 9);
  c.text(F8, 'Date, time & map', 84, 2, 15, { spacing: -1 });
  c.text(F8, '(c) TAMO authors', 84, 10, 11, { spacing: -1 });
  return c;
}

// isrnote.gmp: how to use the program, and the HELP button.
function note() {
  const { c, at } = pictureCanvas('note', 15);
  c.frame(0, 0, 449, 61, 0);
  c.bevel(1, 1, 448, 60, 15, 7);
  c.text(F8, 'How to use TAMO', 8, 3, 1, { bold: true });
  c.line(8, 11, 128, 11, 1);
  const rows = [
    ['\x1b \x1a   month', 'PgUp PgDn  hour'],
    ['\x18 \x19   year', '+ -        minute'],
    ['*     original date', 'F1         this help'],
    ['Enter, Esc  set the date and leave', ''],
  ];
  rows.forEach(([a, b], i) => {
    c.text(F8, a, 8, 15 + 9 * i, 0);
    if (b) c.text(F8, b, 190, 15 + 9 * i, 0);
  });
  c.text(F8, 'Click a city or a region: its name shows above.', 8, 52, 4);
  // The HELP button on its click area.
  control(c, ...at(AREAS.noteHelp));
  centredText(c, F16, 'HELP', 402, 19.5, 1, { bold: true, spacing: 1, rows: [2, 13] });
  centredText(c, F8, 'or F1', 402, 37, 8);
  return c;
}

// ag.gmp: the help page's emblem, on the page's black.
function emblem() {
  const { c } = pictureCanvas('emblem', 0);
  c.ellipse(19.5, 18.5, 18.6, 17.6, 15);
  c.ellipse(19.5, 18.5, 16.8, 15.8, 1);
  starOfDavid(c, 19.5, 18.5, 12, 14, 2);
  return c;
}

// calenduk.gmp: the month page. The program writes the month name and year
// over its header, the days on the grid's columns and rows; the cells' lines
// (screen pixels) run between them.
const GRID_X = CALENDAR.gridX;
const ROW_LINES = [228, 245, 262, 278, 294, 311, 329];
const COL_LINES = [51, 98, 145, 192, 239, 286, 333, 377];

// The Old City seen from the Mount of Olives, as a silhouette standing on
// the line y0 from x0 to x1: walls, the Tower of David, the Dome of the Rock.
function skyline(c, x0, y0, x1) {
  const wallTop = y0 - 7;
  c.fill(x0 + 1, wallTop, x1 - 1, y0, 6);
  for (let x = x0 + 1; x < x1; x += 6) c.fill(x, wallTop - 2, x + 2, wallTop - 1, 6);
  c.line(x0 + 1, wallTop + 3, x1 - 1, wallTop + 3, 8);
  for (let x = x0 + 4; x < x1; x += 12) c.fill(x, wallTop + 5, x, wallTop + 6, 0);
  // The Tower of David.
  const tx = x0 + 40;
  c.fill(tx, y0 - 24, tx + 9, y0 - 7, 6);
  c.fill(tx + 2, y0 - 28, tx + 7, y0 - 25, 6);
  c.ellipse(tx + 4.5, y0 - 28, 3, 3, 6);
  c.fill(tx + 4, y0 - 20, tx + 5, y0 - 17, 0);
  // Cypresses.
  for (const x of [x0 + 16, x0 + 24, x0 + 120, x0 + 200, x0 + 312, x0 + 330]) {
    c.ellipse(x, y0 - 12, 2, 7, 2);
  }
  // The Dome of the Rock: turquoise octagon, golden dome.
  const dx = x0 + 255;
  c.fill(dx - 18, y0 - 16, dx + 18, y0 - 7, 3);
  c.line(dx - 18, y0 - 16, dx + 18, y0 - 16, 11);
  for (let x = dx - 15; x <= dx + 15; x += 5) c.fill(x, y0 - 13, x + 1, y0 - 10, 1);
  c.fill(dx - 10, y0 - 20, dx + 10, y0 - 17, 11);
  for (let y = 0; y <= 10; y++) {
    const w = Math.round(Math.sqrt(Math.max(0, 100 - (10 - y) ** 2)));
    c.line(dx - w, y0 - 31 + y, dx + w, y0 - 31 + y, 14);
  }
  c.line(dx - 3, y0 - 27, dx - 6, y0 - 23, 15);
  c.set(dx, y0 - 32, 14);
  c.set(dx, y0 - 33, 14);
  // A minaret.
  c.fill(x0 + 160, y0 - 26, x0 + 163, y0 - 7, 6);
  c.fill(x0 + 159, y0 - 22, x0 + 164, y0 - 21, 6);
  c.set(x0 + 161, y0 - 27, 6);
  c.set(x0 + 162, y0 - 27, 6);
}

function calendar() {
  const { c, L, T, at } = pictureCanvas('calendarPage', 15);
  c.frame(0, 0, 361, 185, 0);
  c.line(1, 185, 361, 185, 8);
  c.line(361, 1, 361, 185, 8);
  // Spiral binding down the left margin.
  for (let y = 6; y < 180; y += 12) {
    c.fill(6, y + 1, 8, y + 3, 8);
    c.art(1, y, ['.0000000...', '0777777700.', '.0000000...'], { '0': 0, '7': 7 });
  }
  // Header: the evening sky over Jerusalem, under the month name and year.
  c.fill(L(51), T(147), L(399), T(209), 1);
  for (const [x, y] of [[58, 152], [63, 176], [140, 151], [300, 150], [380, 153], [220, 149], [232, 158], [270, 180], [205, 184], [118, 180], [330, 182],
    [392, 186], [150, 188], [60, 190], [248, 191], [350, 160], [176, 178]]) c.set(L(x), T(y), 15);
  skyline(c, L(51), T(209), L(399));
  c.frame(L(50), T(146), L(400), T(210), 0);
  // Exit: a door left open, on green, and the way out.
  const exit = AREAS.exit;
  control(c, ...at(exit), 2);
  c.art(L(exit.x0) + 3, T(exit.y0) + 3, [
    '.........WWWWWWWWW.',
    '.........W666....W.',
    '....W....W6666...W.',
    '...WW....W66666..W.',
    '..WWWWWWWW66666..W.',
    '.WWWWWWWWW66Y66..W.',
    '..WWWWWWWW66666..W.',
    '...WW....W66666..W.',
    '....W....W6666...W.',
    '.........W666....W.',
    '.........WWWWWWWWW.',
  ], { W: 15, '6': 6, Y: 14 });
  c.fill(L(exit.x0) + 13, T(exit.y0) + 4, L(exit.x0) + 19, T(exit.y0) + 12, 0);
  c.art(L(exit.x0) + 13, T(exit.y0) + 4, [
    '666....',
    '6666...',
    '66666..',
    '66666..',
    '66Y66..',
    '66666..',
    '66666..',
    '6666...',
    '666....',
  ], { '6': 6, Y: 14 });
  // Month down and up.
  const middle = (a) => [Math.floor((a.x0 + a.x1) / 2), Math.floor((a.y0 + a.y1) / 2)];
  const { monthDown, monthUp, yearDown, yearUp, reset } = AREAS;
  control(c, ...at(monthDown));
  arrow(c, 'left', L(middle(monthDown)[0]) + 1, T(middle(monthDown)[1]), 7, 0);
  control(c, ...at(monthUp));
  arrow(c, 'right', L(middle(monthUp)[0]), T(middle(monthUp)[1]), 7, 0);
  tiny(c, 'MONTH', L(333), T(166), 15);
  // Year down, year up and back to the clock's date, right of the grid.
  c.fill(L(377), T(210), L(401), T(329), 8);
  c.frame(L(377), T(210), L(401), T(329), 0);
  control(c, ...at(yearDown));
  arrow(c, 'down', L(middle(yearDown)[0]), T(middle(yearDown)[1]) + 1, 6, 0);
  tiny(c, 'YEAR', L(389), T(257), 15);
  control(c, ...at(yearUp));
  arrow(c, 'up', L(middle(yearUp)[0]), T(middle(yearUp)[1]), 6, 0);
  control(c, ...at(reset), 14);
  // Back to the original date: an arrow turning back.
  c.art(L(reset.x0) + 2, T(reset.y0) + 3, [
    '...............',
    '....#######....',
    '...##.....##...',
    '..##.......##..',
    '..#.........#..',
    '..#.........#..',
    '#####.......#..',
    '.###.......##..',
    '..#.......##...',
    '.......####....',
    '...............',
    '...............',
  ], { '#': 4 });
  // Weekday header.
  c.fill(L(51), T(211), L(376), T(227), 1);
  c.frame(L(50), T(210), L(377), T(228), 0);
  const days = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];
  days.forEach((d, i) => {
    centredText(c, F16, d, L(GRID_X[i] + 9.5), T(219), i === 6 ? 12 : 15, { rows: [2, 13] });
  });
  // The grid: light grey cells, on which black digits with a white edge read well.
  c.fill(L(COL_LINES[0]), T(ROW_LINES[0]), L(COL_LINES[7]), T(ROW_LINES[6]), 7);
  for (const y of ROW_LINES) c.line(L(COL_LINES[0]), T(y), L(COL_LINES[7]), T(y), 8);
  for (const x of COL_LINES) c.line(L(x), T(ROW_LINES[0]), L(x), T(ROW_LINES[6]), 8);
  c.frame(L(COL_LINES[0]) - 1, T(ROW_LINES[0]), L(COL_LINES[7]), T(ROW_LINES[6]), 0);
  return c;
}

// montre.gmp: the clock face. The program prints the hour, minutes and
// seconds in their fields; the calendar's title box is drawn over the
// picture's last rows at every redraw, so the case and all its buttons end
// above it and those rows are the box's own grey.
function clockFace() {
  const { c, L, T, at } = pictureCanvas('clockFace', 7);
  const hidden = T(CALENDAR.titleBox.y0);  // the first row the title box covers
  const bottom = hidden - 1;
  c.fill(0, hidden, c.width - 1, c.height - 1, 8);
  c.frame(0, 0, c.width - 1, bottom, 0);
  c.bevel(1, 1, c.width - 2, bottom - 1, 15, 8);
  // The display: black windows under the digits, colons between.
  const { hour, minute, second } = DIGITS;
  const win = { x0: hour.x0 - 9, x1: second.x1 + 9, y0: hour.y0 - 7, y1: hour.y1 + 7 };
  c.fill(L(win.x0 + 1), T(win.y0 + 1), L(win.x1 - 1), T(win.y1 - 1), 8);
  c.frame(L(win.x0), T(win.y0), L(win.x1), T(win.y1), 0);
  c.bevel(L(win.x0 + 1), T(win.y0 + 1), L(win.x1 - 1), T(win.y1 - 1), 8, 15);
  c.fill(L(win.x0 + 3), T(win.y0 + 3), L(win.x1 - 3), T(win.y1 - 3), 0);
  for (const [left, right] of [[hour, minute], [minute, second]]) {
    const x = Math.floor((left.x1 + right.x0) / 2);
    c.fill(L(x), T(hour.y0 + 4), L(x + 1), T(hour.y0 + 5), 10);
    c.fill(L(x), T(hour.y0 + 10), L(x + 1), T(hour.y0 + 11), 10);
  }
  // A small dial at the left, showing ten past ten.
  c.ellipse(14.5, 38.5, 10.6, 10.6, 0);
  c.ellipse(14.5, 38.5, 9.6, 9.6, 15);
  for (let k = 0; k < 12; k++) {
    const a = (k * Math.PI) / 6;
    c.set(Math.round(14.5 + 8 * Math.sin(a)), Math.round(38.5 - 8 * Math.cos(a)), k % 3 ? 8 : 0);
  }
  c.line(14, 38, 10, 35, 0);
  c.line(15, 38, 20, 34, 0);
  c.set(14, 38, 4);
  c.set(15, 39, 4);
  const captionY = T(win.y0) - 5;
  tiny(c, 'HOUR', L(hour.x0 + 8), captionY, 0);
  tiny(c, 'MIN', L(minute.x0 + 8), captionY, 0);
  tiny(c, 'SEC', L(second.x0 + 8), captionY, 0);
  // Up buttons over the hour and minute: the face is the click area.
  for (const a of [AREAS.hourUp, AREAS.minuteUp]) {
    control(c, ...at(a), 1);
    arrow(c, 'up', L(Math.floor((a.x0 + a.x1) / 2)), T(Math.floor((a.y0 + a.y1) / 2)), 4, 15);
  }
  // Down buttons under them: the face starts where the click area does and
  // the whole button, edge and bevel, stands on the case's lower edge, above
  // the title box. The area's last rows are that edge and the box.
  for (const a of [AREAS.hourDown, AREAS.minuteDown]) {
    const [x0, y0, x1] = at(a);
    button(c, x0 - 2, y0 - 2, x1 + 2, bottom - 1, 1);
    arrow(c, 'down', L(Math.floor((a.x0 + a.x1) / 2)), Math.floor((y0 + bottom - 3) / 2), 3, 15);
  }
  return c;
}

function all(landColour) {
  const { plain, marked } = markers(landColour);
  const { hebr, engl } = labels();
  return {
    'ville.gmp': plain,
    'marque.gmp': marked,
    'isrnom.gmp': countryName(),
    'ISRDEGEL.gmp': flag(),
    'ISRchalo.gmp': greeting(),
    'isrnote.gmp': note(),
    'isrhebr.gmp': hebr,
    'isrengl.gmp': engl,
    'copyrght.gmp': banner(),
    'calenduk.gmp': calendar(),
    'montre.gmp': clockFace(),
    'ag.gmp': emblem(),
  };
}

module.exports = { all };
