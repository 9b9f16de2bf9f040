// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// LIBFILE's full-screen pictures: a PCX entry of a library shown over the whole
// screen in the 640x350 or 640x480 16-colour mode with its own palette, and
// the items of a layout table moved with it.
#include <cstdint>
#include <string>

#include "libfile/LayoutRecord.h"
#include "libfile/Library.h"
#include "libfile/ScreenPicture.h"

namespace tamo {

class Pc;
class DosFiles;
class Devices;

// ShowFullScreenPicture's own statuses, beside the lookup's 0, 1 and file codes.
namespace fullscreenstatus {
inline constexpr int16_t kNoSuchMode = 3;  // display class neither 5 nor 8, or 640x480 on class 5
inline constexpr int16_t kBadPicture = 4;  // header, encoding, header string or palette refused
}  // namespace fullscreenstatus

class FullScreenPictures {
public:
    FullScreenPictures(Pc& pc, DosFiles& files, Devices& devices, DisplayParams& params);

    // Finds the entry, picks the mode from the display class (word 31) and
    // w32 of the table's record 0, sets the text rows, loads the picture's 16
    // colours and decodes it with the mouse cursor hidden, at (row, column)
    // when the picture is smaller than the screen. Status 0; 1 or a file
    // status code from the lookup; 3 or 4 (nothing drawn, the mode as it was).
    // `page` becomes 0 in the 640x480 mode. An empty table reads as a record 0
    // of zeros. In the 640x480 mode the attribute palette is set so that each
    // colour number shows its own colour register.
    void ShowFullScreenPicture(std::string& libraryName, std::string& entryName, LayoutTable& table,
                               int16_t& row, int16_t& column, int16_t& page, int16_t& status);
    // Moves the table's items from its stored origin (w1, w2 of record 0) to
    // (row, column), h = word 71 pixels a text row; row keeps the part of the
    // move that is not whole text rows. With h = 0 nothing moves.
    void ShiftLayoutRecords(LayoutTable& table, int16_t& row, int16_t column);

    ScreenPicture& decoder() { return decoder_; }
    int16_t previousRows() const { return previousRows_; }

private:
    Pc& pc_;
    DosFiles& files_;
    Devices& devices_;
    DisplayParams& params_;
    Libfile library_;
    ScreenPicture decoder_;
    int16_t previousRows_ = 0;  // for the whole run
};

}  // namespace tamo
