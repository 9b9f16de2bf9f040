// SPDX-License-Identifier: GPL-2.0-or-later
// The screen's modes and its text output, echoed to the host in text mode.
#include <algorithm>
#include <string>

#include "platform/Pc.h"
#include "platform/bios/RomFonts.h"
#include "platform/runtime/FatalError.h"
#include "platform/runtime/Screen.h"

namespace tamo {

// Keeps an 80-column grid of character cells with a 1-based cursor, and carries printed text to
// whichever output the mode in force needs. Printing splits the text into runs that fit a row and
// stores each character in its cell. In the graphics modes each cell is then drawn into the planes
// of the current page; in text mode the run goes to the host as a forward-only stream instead.
// Grid size, cell height and scrolling all follow from the row count, so a change of mode or row
// count must rebuild the grid before anything is printed.
Screen::Screen(Pc& pc) : pc_(pc) {
    resetText();
}

int Screen::heightPx() const {
    switch (mode_) {
        case ScreenMode::Graphics640x480:
            return 480;
        case ScreenMode::Graphics640x350:
            return 350;
        default:
            return 400;
    }
}

// The division drops any remainder: 350 / 25 gives 14, 480 / 60 gives 8, and 350 / 43 gives 8 with
// 6 lines left over.
int Screen::cellHeight() const {
    return heightPx() / textRows_;
}

void Screen::setMode(ScreenMode mode) {
    if (mode == mode_) return;  // the mode in force: nothing changes, the picture stays
    const AdapterProfile adapter = pc_.bios().profile();
    // What each adapter can show: an EGA has no 640x480 mode; no colour adapter, no graphics.
    // The MCGA is let show the 640x480 mode, since detection accepts it.
    const bool canShow =
        mode == ScreenMode::Text ||
        (adapter != AdapterProfile::None &&
         !(mode == ScreenMode::Graphics640x480 && adapter == AdapterProfile::Ega) &&
         !(mode == ScreenMode::Graphics640x350 && adapter == AdapterProfile::Mcga));
    if (!canShow) throw FatalError("the display cannot show the requested screen mode");
    const uint8_t code = mode == ScreenMode::Graphics640x480   ? kModeVga640x480
                         : mode == ScreenMode::Graphics640x350 ? kModeEga640x350
                                                               : kModeText80x25;
    // All refusals are thrown before this point, so a refused mode leaves the screen state as it
    // was.
    pc_.bios().setVideoMode(code);
    mode_ = mode;
    page_ = 0;
    // Must be set before resetText(), which sizes the grid from it. The host is told last, once
    // mode, page and grid agree.
    textRows_ = mode == ScreenMode::Graphics640x480 ? 30 : 25;
    resetText();
    echoFresh_ = true;
    pc_.host().modeChanged(pc_, mode);
}

// Cells, cursor and colours are shared by both pages; only the base offset changes, 0 for page 0
// and 32768 for page 1.
void Screen::setPage(int page) {
    const int pages = mode_ == ScreenMode::Graphics640x350 ? 2 : 1;
    if (page < 0 || page >= pages) throw FatalError("no such display page");
    page_ = page;
    pc_.vga().setStartAddress(pageBase());
}

// Touches only the cells and the cursor, not display memory; clearText() fills the pixels itself.
void Screen::resetText() {
    const uint8_t attribute = static_cast<uint8_t>(((background_ & 15) << 4) | (foreground_ & 15));
    cells_.assign(static_cast<size_t>(kTextColumns * textRows_), TextCell{' ', attribute});
    cursorRow_ = 1;
    cursorColumn_ = 1;
    wrapPending_ = false;
}

void Screen::clearText() {
    resetText();
    if (mode_ != ScreenMode::Text) fillRect(0, 0, widthPx() - 1, heightPx() - 1, background_);
    echoFresh_ = true;
}

void Screen::setTextColours(int foreground, std::optional<int> background) {
    if (foreground < 0 || foreground > 15) throw FatalError("text colour out of range");
    if (background && (*background < 0 || *background > 15))
        throw FatalError("background colour out of range");
    // Both values are checked before either is stored, so a refused call changes neither. Cells
    // already printed keep their attribute.
    foreground_ = foreground;
    if (background) background_ = *background;
}

void Screen::locate(int row, int column) {
    if (row < 1 || row > textRows_ || column < 1 || column > kTextColumns)
        throw FatalError("cursor position outside the text grid");
    cursorRow_ = row;
    cursorColumn_ = column;
    // Without this, a move made after a full row would still wrap, and the next character would
    // land one row too low.
    wrapPending_ = false;
}

void Screen::setTextRows(int rows) {
    bool ok = false;
    switch (mode_) {
        case ScreenMode::Graphics640x350:
            ok = rows == 25 || rows == 43;
            break;
        case ScreenMode::Graphics640x480:
            ok = rows == 30 || rows == 60;
            break;
        case ScreenMode::Text:
            ok = rows == 25;
            break;
    }
    if (!ok) throw FatalError("number of text rows not offered by the screen mode");
    if (rows == textRows_) return;
    // Stored first because cellHeight() and the new grid both depend on it: 43 rows at 640x350
    // select the font of height 8.
    textRows_ = rows;
    // A new row count loads the font of the new cell height and clears the screen.
    if (mode_ != ScreenMode::Text) pc_.bios().setGraphicsFont(static_cast<uint16_t>(cellHeight()));
    clearText();
}

void Screen::putCell(int row, int column, uint8_t character) {
    const uint8_t attribute = static_cast<uint8_t>(((background_ & 15) << 4) | (foreground_ & 15));
    cells_[static_cast<size_t>((row - 1) * kTextColumns + (column - 1))] =
        TextCell{character, attribute};
    if (mode_ != ScreenMode::Text) drawCell(row, column);
}

void Screen::drawCell(int row, int column) {
    const TextCell cell = cells_[static_cast<size_t>((row - 1) * kTextColumns + (column - 1))];
    const int h = cellHeight();
    // Stays null for codes 128 and up at cell height 8, which draws the cell as plain background.
    const uint8_t* glyph = nullptr;
    if (h == 16) {
        glyph = romfonts::kFont8x16.data() + cell.character * 16;
    } else if (h == 14) {
        glyph = romfonts::kFont8x14.data() + cell.character * 14;
    } else if (cell.character < 128) {
        glyph = romfonts::kFont8x8.data() + cell.character * 8;
    }
    const uint8_t fg = cell.attribute & 15, bg = cell.attribute >> 4;
    Vga& vga = pc_.vga();
    const int x0 = (column - 1) * 8, y0 = (row - 1) * h;
    for (int r = 0; r < h; ++r) {
        const uint8_t bits = glyph ? glyph[r] : 0;
        for (int c = 0; c < 8; ++c)
            vga.setPixel(x0 + c, y0 + r, (bits & (0x80 >> c)) ? fg : bg, pageBase());
    }
}

void Screen::scrollUp() {
    std::move(cells_.begin() + kTextColumns, cells_.end(), cells_.begin());
    const uint8_t attribute = static_cast<uint8_t>(((background_ & 15) << 4) | (foreground_ & 15));
    std::fill(cells_.end() - kTextColumns, cells_.end(), TextCell{' ', attribute});
    if (mode_ != ScreenMode::Text) {
        Vga& vga = pc_.vga();
        const int h = cellHeight();
        // Only the scan lines of the text rows move: with 43 rows of 8 at 640x350
        // the last 6 lines lie below the grid and keep what they show.
        const int lines = (textRows_ - 1) * h;
        // Going down from the top, each line is read before it is overwritten, as the source lies
        // h lines below its target.
        for (int p = 0; p < 4; ++p)
            for (int y = 0; y < lines; ++y)
                for (int b = 0; b < Vga::kBytesPerLine; ++b) {
                    const auto to = static_cast<uint16_t>(pageBase() + y * Vga::kBytesPerLine + b);
                    const auto from = static_cast<uint16_t>(to + h * Vga::kBytesPerLine);
                    vga.setPlaneByte(p, to, vga.planeByte(p, from));
                }
        fillRect(0, lines, widthPx() - 1, lines + h - 1, background_);
    }
    // What was echoed moved up with the screen.
    if (echoRow_ > 0) --echoRow_;
}

void Screen::newLine() {
    wrapPending_ = false;
    cursorColumn_ = 1;
    if (cursorRow_ < textRows_)
        ++cursorRow_;
    else
        scrollUp();
}

void Screen::print(std::string_view text, bool lineEnd) {
    size_t at = 0;
    while (at < text.size()) {
        // The wrap waits for a further character, so filling the last row to column 80 does not
        // scroll by itself.
        if (wrapPending_) newLine();
        // One run: the characters that fit on the cursor's row.
        const size_t room = static_cast<size_t>(kTextColumns - cursorColumn_ + 1);
        // The run may be shorter than the room: from column 71 at most 10 characters are taken,
        // and the rest go round the loop again.
        const std::string_view run = text.substr(at, room);
        const int row = cursorRow_, column = cursorColumn_;
        for (size_t i = 0; i < run.size(); ++i)
            putCell(row, column + static_cast<int>(i), static_cast<uint8_t>(run[i]));
        if (mode_ == ScreenMode::Text) echo(row, column, run);
        at += run.size();
        cursorColumn_ += static_cast<int>(run.size());
        if (cursorColumn_ > kTextColumns) {
            cursorColumn_ = kTextColumns;
            wrapPending_ = true;
        }
    }
    // Also drops a pending wrap, so 80 characters with a line end advance one row, not two.
    if (lineEnd) newLine();
}

// Follows where the host's output stands and adds breaks and spaces so that the new run lands in
// its column.
void Screen::echo(int row, int column, std::string_view text) {
    Host& host = pc_.host();
    if (echoFresh_) {
        // After a clear the next text starts a fresh output line.
        if (echoLineOpen_) host.textLineBreak();
        echoFresh_ = false;
        echoLineOpen_ = false;
        echoRow_ = row;
        echoColumn_ = 1;
    } else if (row > echoRow_) {
        // One break for each row passed: from row 3 to row 5 gives two, which also covers empty
        // lines, since those are not echoed themselves.
        for (int r = echoRow_; r < row; ++r) host.textLineBreak();
        echoRow_ = row;
        echoColumn_ = 1;
    } else if (row < echoRow_ || column < echoColumn_) {
        // Back to an earlier place: what is printed already stays; go on below it.
        host.textLineBreak();
        echoRow_ = row;
        echoColumn_ = 1;
    }
    // After "ab" at column 1 the output stands at column 3, so a run at column 10 is preceded by 7
    // spaces.
    if (column > echoColumn_)
        host.textOutput(std::string(static_cast<size_t>(column - echoColumn_), ' '), foreground_,
                        background_);
    host.textOutput(text, foreground_, background_);
    echoLineOpen_ = true;
    // Becomes 81 after a full row; any later run on that row then counts as a step back and starts
    // a new output line.
    echoColumn_ = column + static_cast<int>(text.size());
}

}  // namespace tamo
