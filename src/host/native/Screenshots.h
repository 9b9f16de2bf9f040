// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where the window's F12 screenshots go and what they are called, and the
// writing of one there.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/hardware/Clock.h"
#include "platform/hardware/Frame.h"

namespace tamo {

// The folder F12 screenshots go to: the first of XDG_PICTURES_DIR, what
// `xdg-user-dir PICTURES` names (unless that is the home folder itself, its
// answer when none is set) and ~/Pictures that can take a file, made when
// missing as the desktop makes its user folders; else the current folder.
// Always an absolute path. `folderProblem` makes a folder (or finds it there)
// and says what keeps it from taking a file, empty when nothing does.
struct PicturesFolder {
    std::filesystem::path folder;
    // Each folder passed over, "FOLDER (WHERE FROM): WHY".
    std::vector<std::string> passedOver;
};
PicturesFolder choosePicturesFolder(
    const std::optional<std::string>& xdgPicturesDir,
    const std::optional<std::string>& xdgUserDirAnswer, const std::optional<std::string>& home,
    const std::filesystem::path& currentFolder,
    const std::function<std::string(const std::filesystem::path&)>& folderProblem);
// tamo-YYYYMMDD-HHMMSS.png, with -2, -3 ... added when that name is taken.
std::filesystem::path screenshotFileName(
    const std::filesystem::path& folder, int year, int month, int day, int hour, int minute,
    int second, const std::function<bool(const std::filesystem::path&)>& exists);

// Writes `frame` as a screenshot into the pictures folder, named by the local
// time `when`; stderr says where, what folders were passed over, or why none.
void writeDesktopScreenshot(const Frame& frame, const CivilTime& when);

}  // namespace tamo
