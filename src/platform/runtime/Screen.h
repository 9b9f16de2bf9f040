// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Screen and drawing services: the three modes, text output in text mode, and
// the drawing primitives of the graphics screen. Refused requests are fatal
// error 5 (FatalError).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Host.h"

namespace tamo {

class Pc;

// Picture copy actions of the drawing service.
enum class PictureAction : int { Or = 0, And = 1, InvertedReplace = 2, Replace = 3, Xor = 4 };

struct TextCell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;  // background << 4 | foreground
};

class Screen {
public:
    static constexpr int kTextColumns = 80;

    explicit Screen(Pc& pc);

    // Asking for the mode in force changes nothing and keeps the picture. A
    // graphics mode the adapter cannot show is fatal.
    void setMode(ScreenMode mode);
    ScreenMode mode() const { return mode_; }
    int widthPx() const { return 640; }
    int heightPx() const;  // 480, 350, or 400 for text screenshots
    // Display page shown and drawn on (640x350 only; 0 otherwise).
    void setPage(int page);

    // Text mode (also usable in graphics modes: cells drawn with the BIOS font).
    void clearText();  // blank in current colours; cursor 1,1
    void setTextColours(int foreground, std::optional<int> background = std::nullopt);
    void locate(int row, int column);                 // outside the grid: fatal
    void print(std::string_view text, bool lineEnd);  // at the cursor; wraps at column 80
    void setTextRows(int rows);  // 25/43 at 640x350, 30/60 at 640x480, else fatal
    int textRows() const { return textRows_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    const std::vector<TextCell>& textCells() const { return cells_; }  // row-major, 80 a row

    // Graphics (each of these is fatal in text mode). Pixels are taken from the end with the
    // smaller x; a vertical line from (x1, y1). Pixel k is drawn when bit 15 - (k mod 16) of the
    // pattern is 1. Lines and boxes are clipped; nothing is drawn off the screen.
    void line(int x1, int y1, int x2, int y2, int colour, uint16_t pattern = 0xFFFF);
    void box(int x1, int y1, int x2, int y2, int colour);
    void fillBox(int x1, int y1, int x2, int y2, int colour);
    void pixel(int x, int y, int colour);               // off the screen: ignored
    int pointColour(int x, int y) const;                // -1 off the screen
    void circle(int x, int y, int radius, int colour);  // negative radius: fatal
    // Copies a picture in the screen-image layout (width, height, rows of four
    // plane rows). It must lie wholly on the screen and be wholly inside
    // `buffer`; otherwise fatal. A buffer of fewer than two words draws nothing.
    void putPicture(int x, int y, std::span<const uint16_t> buffer, PictureAction action);

private:
    void requireGraphics(const char* what) const;  // fatal in text mode
    uint16_t pageBase() const { return static_cast<uint16_t>(page_ * 32768); }
    int cellHeight() const;
    void resetText();  // cells blank in the current colours, cursor 1,1
    void putCell(int row, int column, uint8_t character);
    void drawCell(int row, int column);  // graphics modes: the cell's glyph, opaque
    void scrollUp();
    void newLine();
    void echo(int row, int column, std::string_view text);
    void fillRect(int x1, int y1, int x2, int y2, int colour);

    Pc& pc_;
    ScreenMode mode_ = ScreenMode::Text;
    int page_ = 0;
    int textRows_ = 25;
    int cursorRow_ = 1, cursorColumn_ = 1;
    int foreground_ = 7, background_ = 0;
    std::vector<TextCell> cells_;
    // The cursor stands past column 80 until the next character wraps it.
    bool wrapPending_ = false;
    // Echo to the host: where the last echoed text ended (row 0 = nothing yet on
    // this screen), whether the output line holds text, and whether a clear or
    // mode change asks for a fresh output line.
    int echoRow_ = 0, echoColumn_ = 1;
    bool echoLineOpen_ = false;
    bool echoFresh_ = true;
};

}  // namespace tamo
