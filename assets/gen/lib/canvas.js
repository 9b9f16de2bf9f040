// SPDX-License-Identifier: GPL-2.0-or-later
'use strict';
// A small 16-colour drawing surface: the few primitives the pictures need.

class Canvas {
  constructor(width, height, colour = 0) {
    this.width = width;
    this.height = height;
    this.px = new Uint8Array(width * height).fill(colour);
  }

  get(x, y) {
    return x >= 0 && y >= 0 && x < this.width && y < this.height ? this.px[y * this.width + x] : -1;
  }

  set(x, y, c) {
    if (x >= 0 && y >= 0 && x < this.width && y < this.height) this.px[y * this.width + x] = c;
  }

  // Filled rectangle, both corners included.
  fill(x0, y0, x1, y1, c) {
    for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) this.set(x, y, c);
  }

  frame(x0, y0, x1, y1, c) {
    for (let x = x0; x <= x1; x++) { this.set(x, y0, c); this.set(x, y1, c); }
    for (let y = y0; y <= y1; y++) { this.set(x0, y, c); this.set(x1, y, c); }
  }

  // Raised (or, with sunken, pressed-in) edge: light top and left, dark bottom and right.
  bevel(x0, y0, x1, y1, light, dark, sunken = false) {
    const [a, b] = sunken ? [dark, light] : [light, dark];
    for (let x = x0; x <= x1; x++) { this.set(x, y0, a); this.set(x, y1, b); }
    for (let y = y0; y <= y1; y++) { this.set(x0, y, a); this.set(x1, y, b); }
    this.set(x1, y0, b);
    this.set(x0, y1, b);
  }

  line(x0, y0, x1, y1, c) {
    const dx = Math.abs(x1 - x0), dy = -Math.abs(y1 - y0);
    const sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    let err = dx + dy;
    for (;;) {
      this.set(x0, y0, c);
      if (x0 === x1 && y0 === y1) break;
      const e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }

  // Polygon fill by pixel centres, even-odd rule; rings are arrays of [x, y].
  polygon(rings, c) {
    let minY = Infinity, maxY = -Infinity;
    for (const ring of rings) for (const [, y] of ring) { minY = Math.min(minY, y); maxY = Math.max(maxY, y); }
    const y0 = Math.max(0, Math.floor(minY)), y1 = Math.min(this.height - 1, Math.ceil(maxY));
    for (let y = y0; y <= y1; y++) {
      const yc = y + 0.5;
      const xs = [];
      for (const ring of rings) {
        for (let i = 0; i < ring.length; i++) {
          const [ax, ay] = ring[i];
          const [bx, by] = ring[(i + 1) % ring.length];
          if ((ay <= yc) !== (by <= yc)) xs.push(ax + ((yc - ay) / (by - ay)) * (bx - ax));
        }
      }
      xs.sort((p, q) => p - q);
      for (let i = 0; i + 1 < xs.length; i += 2) {
        const xa = Math.max(0, Math.ceil(xs[i] - 0.5)), xb = Math.min(this.width - 1, Math.floor(xs[i + 1] - 0.5));
        for (let x = xa; x <= xb; x++) this.px[y * this.width + x] = c;
      }
    }
  }

  ellipse(cx, cy, rx, ry, c) {
    for (let y = Math.floor(cy - ry); y <= Math.ceil(cy + ry); y++) {
      for (let x = Math.floor(cx - rx); x <= Math.ceil(cx + rx); x++) {
        const u = (x - cx) / rx, v = (y - cy) / ry;
        if (u * u + v * v <= 1) this.set(x, y, c);
      }
    }
  }

  // Pixel art from rows of characters; `key` maps a character to a colour,
  // characters not in it leave the pixel alone.
  art(x0, y0, rows, key) {
    rows.forEach((row, y) => {
      [...row].forEach((ch, x) => {
        if (ch in key) this.set(x0 + x, y0 + y, key[ch]);
      });
    });
  }

  blit(src, x0, y0) {
    for (let y = 0; y < src.height; y++)
      for (let x = 0; x < src.width; x++) this.set(x0 + x, y0 + y, src.px[y * src.width + x]);
  }

  // Text from a console font: each glyph pixel becomes an sx by sy block;
  // bold adds a copy one pixel to the right. Returns the width drawn.
  text(font, str, x0, y0, c, { sx = 1, sy = 1, bold = false, spacing = 0, rows = null } = {}) {
    let x = x0;
    for (const ch of str) {
      const g = font.glyph(ch);
      const r0 = rows ? rows[0] : 0, r1 = rows ? rows[1] : g.length - 1;
      for (let r = r0; r <= r1; r++) {
        for (let col = 0; col < g[r].length; col++) {
          if (!g[r][col]) continue;
          for (let b = 0; b <= (bold ? 1 : 0); b++)
            this.fill(x + col * sx + b, y0 + (r - r0) * sy, x + col * sx + b + sx - 1, y0 + (r - r0) * sy + sy - 1, c);
        }
      }
      x += font.width * sx + spacing;
    }
    return x - x0 - spacing;
  }
}

// Extent of the set pixels of a string, so text can be centred on what shows.
function inkBox(font, str, opts = {}) {
  const probe = new Canvas(str.length * (font.width * (opts.sx || 1) + (opts.spacing || 0)) + 4, font.height * (opts.sy || 1) + 2);
  probe.text(font, str, 0, 0, 1, opts);
  let x0 = Infinity, x1 = -1, y0 = Infinity, y1 = -1;
  for (let y = 0; y < probe.height; y++)
    for (let x = 0; x < probe.width; x++)
      if (probe.get(x, y) === 1) { x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y); }
  return { x0, x1, y0, y1, width: x1 - x0 + 1, height: y1 - y0 + 1 };
}

// Draws str so that its ink is centred on (cx, cy).
function centredText(canvas, font, str, cx, cy, c, opts = {}) {
  const box = inkBox(font, str, opts);
  const x = Math.round(cx - (box.width - 1) / 2) - box.x0;
  const y = Math.round(cy - (box.height - 1) / 2) - box.y0;
  canvas.text(font, str, x, y, c, opts);
  return { x: x + box.x0, y: y + box.y0, width: box.width, height: box.height };
}

module.exports = { Canvas, inkBox, centredText };
