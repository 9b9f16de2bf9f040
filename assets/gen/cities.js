'use strict';
// The thirty cities: the top-left corner of each marker on the screen, as the
// program places it, and where the city really is (degrees north and east).
// Tiberias is taken at its upper town: the 1:50m Sea of Galilee covers the
// old town on the shore.
const CITIES = [
  ['Beer Sheva', 538, 250, 31.252, 34.791],
  ['Dimona', 575, 275, 31.069, 35.033],
  ['Hebron', 582, 224, 31.532, 35.095],
  ['Qiryat Gat', 534, 216, 31.610, 34.764],
  ['Ashqelon', 513, 212, 31.669, 34.571],
  ['Ashdod', 525, 189, 31.804, 34.655],
  ['Holon', 538, 162, 32.011, 34.774],
  ['Rehovot', 540, 177, 31.894, 34.811],
  ['Ramallah', 588, 175, 31.903, 35.204],
  ['Ein Guedi', 599, 231, 31.461, 35.388],
  ["Bet She'an", 614, 93, 32.497, 35.497],
  ['Afula', 585, 82, 32.608, 35.289],
  ['Qiryat shmona', 617, 15, 33.207, 35.570],
  ['JERUSALEM', 590, 190, 31.778, 35.235],
  ['Jericho', 607, 175, 31.857, 35.444],
  ['Nablus', 595, 137, 32.222, 35.262],
  ['Herzlya', 543, 134, 32.166, 34.844],
  ['Bethlehem', 586, 203, 31.705, 35.203],
  ['Nazareth', 588, 72, 32.700, 35.297],
  ['Neharya', 571, 43, 33.006, 35.095],
  ['Netanya', 549, 111, 32.329, 34.857],
  ['Tiberias', 608, 68, 32.790, 35.515],
  ['Ramat Gan', 543, 150, 32.082, 34.814],
  ['Petah Tiqwa', 552, 153, 32.087, 34.887],
  ['Rosh Hanikra', 575, 31, 33.086, 35.113],
  ['Akko', 569, 52, 32.927, 35.076],
  ['HAIFA', 559, 64, 32.794, 34.990],
  ['TEL-AVIV', 537, 154, 32.085, 34.782],
  ['Bnei Beraq', 546, 145, 32.081, 34.833],
  ['Eilat', 552, 458, 29.558, 34.952],
].map(([name, x, y, lat, lon]) => ({ name, x, y, lat, lon }));

// Region spots, bounds included (screen pixels).
const REGIONS = [
  ['HAGOLAN', 616, 622, 31, 37],
  ['HAGALIL', 587, 593, 51, 57],
  ['SHOMERON', 586, 592, 112, 118],
  ['HASHARON', 554, 560, 127, 133],
  ['HASHEFELA', 541, 546, 200, 206],
  ['MIDBAR YEHUDA', 591, 597, 213, 219],
  ['HANEGEV', 537, 543, 298, 304],
  ['HAARAVA', 564, 570, 356, 362],
].map(([name, x0, x1, y0, y1]) => ({ name, x0, x1, y0, y1 }));

const GREETING_SPOT = { x0: 551, x1: 571, y0: 232, y1: 263 };

module.exports = { CITIES, REGIONS, GREETING_SPOT };
