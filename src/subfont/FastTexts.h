// SPDX-License-Identifier: GPL-2.0-or-later
// The direct text routines, one a line: the name, where its glyphs come from,
// and how each glyph row is laid on scan lines (FastText.cpp):
//   Rows8, Rows14   the text family's 8x8 and 8x14 tables; the routine takes
//                   (text, x, y, dx, dy, colour)
//   Caller16        a caller's 8x16 table, Caller24 a caller's 16x24 table; the
//                   routine takes (tableSegment, tableOffset, text, x, y, dx, dy, colour)
//   Once            row r on scan line y+r     Tall    on y+2r and y+2r+1
//   Lined2          on y+2r only               Lined3  on y+3r only
//   Wide |          each glyph bit two pixels wide
// Read by FastText.h, FastText.cpp and Catalogue.cpp with FAST_TEXT defined,
// so it has no include guard.
// clang-format off
FAST_TEXT(FastText8,            Rows8,    Once)
FAST_TEXT(FastText8Tall2,       Rows8,    Tall)
FAST_TEXT(FastText8WideTall2,   Rows8,    Wide | Tall)
FAST_TEXT(FastText14,           Rows14,   Once)
FAST_TEXT(FastText14Tall2,      Rows14,   Tall)
FAST_TEXT(FastText14Wide,       Rows14,   Wide | Once)
FAST_TEXT(FastText14WideLined2, Rows14,   Wide | Lined2)
FAST_TEXT(FastText14WideLined3, Rows14,   Wide | Lined3)
FAST_TEXT(FastText16,           Caller16, Once)
FAST_TEXT(FastText16Tall2,      Caller16, Tall)
FAST_TEXT(FastText16Wide,       Caller16, Wide | Once)
FAST_TEXT(FastText16WideLined2, Caller16, Wide | Lined2)
FAST_TEXT(FastText24,           Caller24, Once)
// clang-format on
