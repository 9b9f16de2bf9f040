// SPDX-License-Identifier: GPL-2.0-or-later
// Full-screen PCX entries: mode, text rows, palette, placement and decoding.
#include "libfile/FullScreen.h"

#include <cmath>

#include "platform/Pc.h"
#include "toolkit/Devices.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

// Keeps the low 16 bits and reads them as signed, so a value too big for a word wraps round: 43520
// (0xAA00) becomes -22016.
int16_t wrap16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

bool rowsOffered(int heightPx, int rows) {
    return heightPx == 350 ? rows == 25 || rows == 43 : rows == 30 || rows == 60;
}

}  // namespace

FullScreenPictures::FullScreenPictures(Pc& pc, DosFiles& files, Devices& devices,
                                       DisplayParams& params)
    : pc_(pc), files_(files), devices_(devices), params_(params), library_(files), decoder_(pc) {}

// Every check that can refuse the picture comes before setMode; from there on nothing returns
// early. The lookup rewrites libraryName to its .GSL form and entryName to upper case, and the
// caller sees both changes.
void FullScreenPictures::ShowFullScreenPicture(std::string& libraryName, std::string& entryName,
                                               LayoutTable& table, int16_t& row, int16_t& column,
                                               int16_t& page, int16_t& status) {
    using namespace displayword;
    int32_t length = 0, offset = 0;
    int16_t handle = -1;
    library_.FindLibraryEntry(libraryName, entryName, length, offset, handle, status);
    if (status != libstatus::kFound) return;
    // The header reader opens the file again by its name.
    files_.FileClose(handle);

    // Set in advance for the two mode refusals below, which return without setting it; success
    // replaces it only at the end.
    status = fullscreenstatus::kNoSuchMode;
    const int16_t displayClass = params_[kDisplayClass];
    if (displayClass != displayclass::k640x350 && displayClass != displayclass::k640x480) return;
    const int16_t defaultRows = displayClass == displayclass::k640x350 ? 25 : 30;

    decoder_.SetScreenPictureSource(offset, length);
    std::string header(kScreenPictureHeaderChars, '\0');
    if (decoder_.ReadScreenPictureHeader(libraryName, header) != -1) {
        status = fullscreenstatus::kBadPicture;
        return;
    }
    const LayoutRecord origin = table.empty() ? LayoutRecord{} : table[0];
    const int16_t wantedMode = origin.w[layoutrecord::kMode];
    bool moveItems = true;
    bool tall = true;  // 640x480
    if (wantedMode == displayclass::k640x350) {
        tall = false;
    } else if (wantedMode == displayclass::k640x480) {
        if (displayClass == displayclass::k640x350) {
            // The header reader's file must not stay open behind a refusal.
            decoder_.AbandonScreenPicture();
            return;
        }
    } else {
        // Without a wanted mode the display class picks one and the layout's items stay where they
        // are. A row count remembered from the other mode gives way to this mode's default.
        moveItems = false;
        if (displayClass == displayclass::k640x350) {
            if (previousRows_ == 30 || previousRows_ == 60) previousRows_ = 25;
            tall = false;
        } else if (previousRows_ == 25 || previousRows_ == 43) {
            previousRows_ = 30;
        }
    }

    const int heightPx = tall ? 480 : 350;
    const int16_t cellWish = origin.w[layoutrecord::kCellHeight];
    int16_t rows = 0;
    if (cellWish != 0) {
        rows = wrap16(heightPx / cellWish);
    } else {
        // defaultRows follows the display class, not the chosen mode, so a 640x350 picture on a
        // 640x480 display can get 30 here, which the check below turns into 25.
        rows = ScreenPicture::LargerOf(previousRows_, defaultRows);
        // A count the chosen mode does not offer (30 or 60 rows at 640x350, 25
        // or 43 at 640x480) becomes that mode's own.
        if (!rowsOffered(heightPx, rows)) rows = tall ? 30 : 25;
    }
    Screen& screen = pc_.screen();
    screen.setMode(tall ? ScreenMode::Graphics640x480 : ScreenMode::Graphics640x350);
    // Compares with the old count, so params_[kTextRows] may be updated only after this.
    if (params_[kTextRows] != rows) screen.setTextRows(rows);
    params_[kScreenWidth] = 640;
    params_[kScreenHeight] = static_cast<int16_t>(heightPx);
    params_[kColours] = 16;
    const bool smallCells = rows == (tall ? 60 : 43);
    // ShiftLayoutRecords divides by this height, so it has to be set before the move below.
    params_[kCellHeight] = smallCells ? 8 : tall ? 16 : 14;
    params_[kPageEndSegment] = wrap16(tall ? 0xAA00 : 0xA800);
    if (tall) page = 0;

    for (int i = 0; i < 16; ++i) {
        const auto level = [&header, i](int c) {
            // The colour triples start at byte 16 and the last ends at byte 63; the cast keeps
            // values from 128 up positive where char is signed.
            return static_cast<uint8_t>(header[static_cast<size_t>(16 + 3 * i + c)]);
        };
        const auto index = static_cast<int16_t>(i);
        if (tall) {
            decoder_.SetColourRegister(index, level(0) / 4, level(1) / 4, level(2) / 4);
            decoder_.SetPaletteRegister(index, index);
        } else {
            // Two bits a primary: the high one gives 4, 2, 1, the low one 32, 16, 8.
            const int r = level(0) / 64, g = level(1) / 64, b = level(2) / 64;
            // Example: the levels 170, 85, 0 give r = 2, g = 1, b = 0, and so 4 + 16 = 20.
            const int value = (r >> 1) * 4 + (r & 1) * 32 + (g >> 1) * 2 + (g & 1) * 16 +
                              (b >> 1) * 1 + (b & 1) * 8;
            decoder_.SetPaletteRegister(index, static_cast<int16_t>(value));
        }
    }

    // Pixel width over height on a 4:3 screen, in thousandths: 1000 for 640x480, 729 for 640x350.
    params_[kPixelAspect] = static_cast<int16_t>(
        std::floor(4000.0 * params_[kScreenHeight] / (3.0 * params_[kScreenWidth])));
    params_[kTextRows] = rows;
    previousRows_ = rows;

    const int16_t xMax = static_cast<int16_t>(static_cast<uint8_t>(header[8]) |
                                              (static_cast<uint8_t>(header[9]) << 8));
    const int16_t yMax = static_cast<int16_t>(static_cast<uint8_t>(header[10]) |
                                              (static_cast<uint8_t>(header[11]) << 8));
    if (wrap16(row + column) != 0) {
        // Has to run before the origin is set: it may change row to one that lies whole text rows
        // from the stored origin, and the picture then lands in step with the moved items.
        if (moveItems) ShiftLayoutRecords(table, row, column);
        // xMax and yMax are the last column and row, not counts: 639 and 479 fill the 640x480
        // screen. Room in one direction is enough to set an origin.
        if (params_[kScreenWidth] - 1 > xMax || params_[kScreenHeight] - 1 > yMax) {
            decoder_.SetScreenPictureOrigin(row, column);
        }
    }

    devices_.MouseHide();
    decoder_.DrawScreenPicture(page);
    devices_.MouseShow();
    status = 0;
}

// With a stored row of 100, a new row of 60 and 16-pixel cells, the rise is 40: two whole rows and
// 8 pixels left over. Text items move up 2 rows, pixel items 32 pixels, and row comes back as 68,
// which is 100 - 32.
void FullScreenPictures::ShiftLayoutRecords(LayoutTable& table, int16_t& row, int16_t column) {
    using namespace layoutrecord;
    if (table.empty()) return;
    const int16_t storedRow = table[0].w[kRow];
    const int16_t storedColumn = table[0].w[kColumn];
    if (row == storedRow && column == storedColumn) return;
    const int32_t h = params_[displayword::kCellHeight];
    if (h == 0) return;  // no cell height to count rows in

    // Worked out in 32 bits (C++ division truncates toward zero and the
    // remainder takes the dividend's sign), then kept to 16.
    const int32_t rise = static_cast<int32_t>(storedRow) - row;
    const int32_t dR = rise / h;
    const int32_t dC = static_cast<int32_t>(storedColumn) - column;
    const int32_t dX = 8 * dC;
    // Built from whole rows, not from rise, so that pixel items move exactly as far as text items.
    const int32_t dY = h * dR;
    const auto move = [](int16_t& word, int32_t by) { word = wrap16(word - by); };
    for (size_t i = 1; i < table.size(); ++i) {
        auto& w = table[i].w;
        if (w[kType] < 20) {
            move(w[kRow], dR);
            if (w[kType] == 5) move(w[kExtraRow], dR);
            move(w[kColumn], dC);
            move(w[kSecondColumn], dC);
        } else {
            move(w[kRow], dY);
            move(w[kExtraRow], dY);
            move(w[kColumn], dX);
            move(w[kSecondColumn], dX);
            if (w[kType] == 22) move(w[kExtraCoordinate], dX);
            if (w[kType] == 23) move(w[kExtraCoordinate], dY);
        }
    }
    // The remainder has the sign of rise: going from 100 to 108 the rise is -8, no whole row, and
    // row returns to 100.
    row = wrap16(row + rise % h);
}

}  // namespace tamo
