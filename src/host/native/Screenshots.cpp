// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/native/Screenshots.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/Environment.h"
#include "common/IndexedPng.h"
#include "common/Printable.h"
#include "host/shared/Present.h"

namespace tamo {

namespace {

// What `xdg-user-dir WHICH` answers; nothing when it cannot say.
std::optional<std::string> xdgUserDir(const char* which) {
    // `which` reaches the shell as it stands, so it must be a plain word such as PICTURES. The
    // shell's own message about a missing tool is dropped; that failure shows in the exit status.
    std::string command = std::string("xdg-user-dir ") + which + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int status = pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // Line ends are stripped before this test, so a bare newline counts as no answer. Output of a
    // command that failed is dropped too.
    if (status != 0 || out.empty()) return std::nullopt;
    return out;
}

}  // namespace

// Tries the candidates one at a time and stops at the first that `folderProblem` accepts. That
// call may create the folder, so the later candidates are left untouched once one is taken.
PicturesFolder choosePicturesFolder(
    const std::optional<std::string>& xdgPicturesDir,
    const std::optional<std::string>& xdgUserDirAnswer, const std::optional<std::string>& home,
    const std::filesystem::path& currentFolder,
    const std::function<std::string(const std::filesystem::path&)>& folderProblem) {
    namespace fs = std::filesystem;
    // Works on the text of the path alone, so the folder need not exist: with /home/u as the
    // current folder, "pics/../shots" gives /home/u/shots. The root "/" has no relative part and
    // stays as it is.
    auto absolute = [&](const fs::path& p) {
        fs::path full = (p.is_absolute() ? p : currentFolder / p).lexically_normal();
        // "/home/u/" and "/home/u" name one folder.
        if (!full.has_filename() && full.has_relative_path()) full = full.parent_path();
        return full;
    };
    PicturesFolder chosen;
    // xdg-user-dir answers XDG_PICTURES_DIR when that is set: a folder asked
    // once is neither asked nor named again.
    std::vector<fs::path> asked;
    // True only when the folder was accepted. A repeat returns false without a second entry in
    // passedOver; it is recognized because `absolute` has brought both spellings to one form.
    auto takes = [&](const fs::path& folder, const char* from) {
        if (std::find(asked.begin(), asked.end(), folder) != asked.end()) return false;
        asked.push_back(folder);
        const std::string problem = folderProblem(folder);
        if (problem.empty())
            chosen.folder = folder;
        else
            chosen.passedOver.push_back(escapedPath(folder) + " (" + from + "): " + problem);
        return problem.empty();
    };
    if (xdgPicturesDir && !xdgPicturesDir->empty() &&
        takes(absolute(*xdgPicturesDir), "XDG_PICTURES_DIR"))
        return chosen;
    if (xdgUserDirAnswer && !xdgUserDirAnswer->empty()) {
        const fs::path named = absolute(*xdgUserDirAnswer);
        // xdg-user-dir answers the home folder itself when no pictures folder is set.
        const bool isHome = home && absolute(*home) == named;
        if (!isHome && takes(named, "xdg-user-dir PICTURES")) return chosen;
    }
    if (home && !home->empty() && takes(absolute(fs::path(*home) / "Pictures"), "~/Pictures"))
        return chosen;
    // The last resort is taken without asking `folderProblem`, so trouble with it shows only when
    // the picture is written.
    chosen.folder = absolute(currentFolder);
    return chosen;
}

std::filesystem::path screenshotFileName(
    const std::filesystem::path& folder, int year, int month, int day, int hour, int minute,
    int second, const std::function<bool(const std::filesystem::path&)>& exists) {
    // Zero padding fixes the width of each field: month 5 and day 7 give 0507, so the names sort
    // by time.
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "tamo-%04d%02d%02d-%02d%02d%02d", year, month, day, hour,
                  minute, second);
    std::filesystem::path file = folder / (std::string(stamp) + ".png");
    for (int n = 2; exists(file); ++n)
        file = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    return file;
}

void writeDesktopScreenshot(const Frame& frame, const CivilTime& when) {
    namespace fs = std::filesystem;
    auto folderProblem = [](const fs::path& p) -> std::string {
        std::error_code ec;
        fs::create_directories(p, ec);
        if (ec) return "cannot be made: " + ec.message();
        if (!fs::is_directory(p, ec)) return "not a folder";
        // Adding a file to a folder takes both write and search permission on it.
        if (::access(p.c_str(), W_OK | X_OK) != 0)
            return std::string("cannot be written to: ") + std::strerror(errno);
        return {};
    };
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    const PicturesFolder chosen =
        choosePicturesFolder(environmentValue("XDG_PICTURES_DIR"), xdgUserDir("PICTURES"),
                             homeFolder(), here, folderProblem);
    for (const std::string& passed : chosen.passedOver)
        std::fprintf(stderr, "tamo: screenshot folder passed over: %s\n", passed.c_str());
    // The overload with an error code does not throw. A path that cannot be examined counts as
    // free, which ends the search for a name and leaves the error to the write.
    auto exists = [](const fs::path& p) {
        std::error_code error;
        return fs::exists(p, error);
    };
    const fs::path file = screenshotFileName(chosen.folder, when.year, when.month, when.day,
                                             when.hour, when.minute, when.second, exists);
    // A failed write costs only the picture: the reason goes to stderr and the caller carries on.
    try {
        writeIndexedPng(file, frameToIndexedImage(frame));
        std::fprintf(stderr, "tamo: screenshot written to %s\n", escapedPath(file).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tamo: no screenshot: %s\n", e.what());
    }
}

}  // namespace tamo
