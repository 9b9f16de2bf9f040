// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The commands of tamo-gsl, the picture-library tool. Each writes its output
// files by way of a temporary file renamed into place and throws ToolError
// (exit 1) or UsageError (exit 2) with the message to show. Entries named
// NAME.GMP must be whole pictures: one that is not makes the library (or the
// file to pack) inconsistent, an error for every command that meets it.
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tamo::gsltool {

struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One line per entry: name, length, offset, and what the entry holds.
void listLibrary(const std::filesystem::path& library, std::ostream& out);

// Pictures become NAME.png (the entry name in lower case), text entries laid
// out exactly NAME.layout, other entries (PCX pictures among them) raw files
// named after the entry. Without names, every entry is extracted and the
// file names are also written, one a line in directory order, to DIR/ORDER, so
// that `pack` given them in that order rebuilds the same library.
void extractLibrary(const std::filesystem::path& library, const std::filesystem::path& dir,
                    const std::vector<std::string>& names);

// Builds a library from files, in argument order: a .png becomes a picture
// entry named after the file without ".png", a .layout file (the plain-text
// form of gsl::textEntrySource) the text entry named after the file without
// ".layout", a .pcx file (which must be a PCX the full-screen reader draws) and
// any other file a raw entry named after the whole file name; names are
// upper-cased.
void packLibrary(const std::filesystem::path& library,
                 const std::vector<std::filesystem::path>& files);

// Writes a picture entry as it appears on the screen, as an indexed PNG. An
// entry the program cannot load (over 65,535 bytes) is refused. A PCX entry is
// drawn full screen by ShowFullScreenPicture on an emulated VGA and written as
// the 640x480 screen with the picture's own colours in its palette.
void showEntry(const std::filesystem::path& library, const std::string& name,
               const std::filesystem::path& png);

// Draws an icon file with ShowIcon at (0, 0) of the emulated 640x480 screen and
// writes that 32x32 corner as an indexed PNG. A file ShowIcon refuses is an
// error naming its result code.
void showIcon(const std::filesystem::path& icon, const std::filesystem::path& png);

}  // namespace tamo::gsltool
