// SPDX-License-Identifier: GPL-2.0-or-later
'use strict';
// Writes TAMO's pictures to assets/pictures/<entry name>.png.
//   node generate.js           every picture (the map needs `npm install` here)
//   node generate.js pictures  every picture but the map
const path = require('path');
const png = require('./lib/png');
const pictures = require('./pictures');
const map = require('./map');

const OUT = path.join(__dirname, '..', 'pictures');

function main() {
  const onlyPictures = process.argv[2] === 'pictures';
  const all = pictures.all(map.C.land);
  if (!onlyPictures) {
    let rendered;
    try {
      rendered = map.render();
    } catch (e) {
      if (e.code === 'MODULE_NOT_FOUND') {
        console.error('The map needs its data: run `npm install` in assets/gen first.');
        process.exit(1);
      }
      throw e;
    }
    for (const [city, pixels] of rendered.headlands) console.log(`headland at ${city}: ${pixels} pixels`);
    map.drawSpots(rendered.map);
    all['israel1.gmp'] = rendered.map;
  }
  for (const [name, canvas] of Object.entries(all)) {
    png.write(path.join(OUT, `${name}.png`), canvas);
    console.log(`${name}.png ${canvas.width}x${canvas.height}`);
  }
}

main();
