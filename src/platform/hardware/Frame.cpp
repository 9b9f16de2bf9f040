// SPDX-License-Identifier: GPL-2.0-or-later
// What the screen shows, as colour numbers and the colours they stand for.
#include "platform/hardware/Frame.h"

#include "platform/Pc.h"
#include "platform/bios/RomFonts.h"

namespace tamo {

Frame captureFrame(Pc& pc) {
    Frame f;
    Screen& screen = pc.screen();
    Vga& vga = pc.vga();
    f.width = screen.widthPx();
    f.height = screen.heightPx();
    f.pixels.assign(static_cast<size_t>(f.width * f.height), 0);
    for (int i = 0; i < 16; ++i) f.palette[i] = vga.shownColour(static_cast<uint8_t>(i));
    if (screen.mode() != ScreenMode::Text) {
        // The page the CRT controller shows, from its start address.
        const uint16_t base = vga.startAddress();
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                f.pixels[static_cast<size_t>(y * f.width + x)] = vga.pixel(x, y, base);
        return f;
    }
    // Text mode: 8x16 cells from the character generator.
    const auto& cells = screen.textCells();
    const int rows = screen.textRows();
    const int cellHeight = f.height / rows;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < Screen::kTextColumns; ++col) {
            const TextCell cell = cells[static_cast<size_t>(row * Screen::kTextColumns + col)];
            const uint8_t fg = cell.attribute & 15, bg = cell.attribute >> 4;
            const uint8_t* glyph = romfonts::kFont8x16.data() + cell.character * 16;
            for (int r = 0; r < cellHeight; ++r) {
                const uint8_t bits = r < 16 ? glyph[r] : 0;
                for (int c = 0; c < 8; ++c)
                    f.pixels[static_cast<size_t>((row * cellHeight + r) * f.width + col * 8 + c)] =
                        (bits & (0x80 >> c)) ? fg : bg;
            }
        }
    return f;
}

}  // namespace tamo
