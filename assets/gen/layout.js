// SPDX-License-Identifier: GPL-2.0-or-later
'use strict';
// The screen layout of assets/layout.json, as the pictures need it: where each
// picture goes and how big it is, the click areas it must show a control
// under, the calendar grid, the clock digits, the cities and the regions. The
// program is built from the same file, so a picture and the code that places
// it cannot drift apart.
const LAYOUT = require('../layout.json');

// {x: [x0, x1], y: [y0, y1]} as {x0, x1, y0, y1}, both ends included.
const box = ({ x, y }) => ({ x0: x[0], x1: x[1], y0: y[0], y1: y[1] });

const PICTURES = Object.fromEntries(LAYOUT.pictures.map((p) => [p.id, {
  entry: p.entry,
  width: p.size[0],
  height: p.size[1],
  x: p.at ? p.at[0] : null,
  y: p.at ? p.at[1] : null,
}]));

const AREAS = Object.fromEntries(LAYOUT.clickAreas.map((a) => [a.id, { label: a.label, ...box(a) }]));

const CITIES = LAYOUT.cities.rows.map(([name, x, y, lat, lon]) => ({ name, x, y, lat, lon }));
const REGIONS = LAYOUT.regions.rows.map(([name, x, y]) => ({ name, ...box({ x, y }) }));
const GREETING_SPOT = AREAS.greetingSpot;
const CITY_BOX = box(LAYOUT.cityBox);

// The calendar grid: the seven columns and six rows where day numbers go.
const cal = LAYOUT.calendar;
const CALENDAR = {
  gridX: Array.from({ length: 7 }, (_, c) => cal.gridX + cal.columnStep * c),
  gridY: cal.rowsY,
  labelY: cal.monthNameAt[1],
  titleBox: box(cal.titleBox),
  dayColours: [cal.dayColour, cal.dayShadeColour, cal.currentDayColour],
};

// The clock's fields of two digits, in screen pixels (8 a column, 16 a row).
const d = LAYOUT.digits;
const field = (column) => ({ x0: 8 * (column - 1), x1: 8 * (column - 1) + 15, y0: 16 * (d.row - 1), y1: 16 * d.row - 1 });
const DIGITS = { hour: field(d.hour.column), minute: field(d.minute.column), second: field(d.second.column) };

module.exports = { PICTURES, AREAS, CITIES, REGIONS, GREETING_SPOT, CITY_BOX, CALENDAR, DIGITS };
