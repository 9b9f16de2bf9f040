// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Drive C: of the emulated DOS as a folder of the host's own files: the
// program's folder for the program, a scratch folder for a tool, a test's
// temporary folder. Nothing above that folder can be named, file times are the
// host's local time, and the host's refusals come back as DOS errors.
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "platform/Drive.h"

namespace tamo {

class PosixDrive : public Drive {
public:
    explicit PosixDrive(std::filesystem::path root) : root_(std::move(root)) {}
    ~PosixDrive() override;  // closes what is still open
    PosixDrive(const PosixDrive&) = delete;
    PosixDrive& operator=(const PosixDrive&) = delete;

    DriveEntry entry(const DrivePath& path) override;
    std::optional<std::vector<std::string>> names(const DrivePath& path) override;
    DriveFile open(const DrivePath& path, DriveAccess access) override;
    DriveAnswer read(int file, uint8_t* destination, uint16_t count) override;
    DriveAnswer write(int file, const uint8_t* source, uint16_t count) override;
    DriveAnswer seek(int file, uint8_t method, int32_t distance) override;
    void close(int file) override;
    std::string hostName(const DrivePath& path) const override;

    // Serves the root's name `name` (found in any letter case, as every name)
    // from the host file `hostFile`, whatever the folder holds: tamo-gsl shows an
    // entry of a library of any name from where it lies through it, with no copy.
    void mapFile(const std::string& name, std::filesystem::path hostFile);

private:
    // The host's path of `path`; nullopt for a name that could leave the root
    // or is no name at all ("..", ".", empty, a slash or a zero byte in it).
    std::optional<std::filesystem::path> hostPath(const DrivePath& path) const;
    std::filesystem::path root_;
    // Open descriptors, each with whether its writes are refused (opened for
    // reading only because the host would not let this user write the file).
    std::map<int, bool> files_;
    std::map<std::string, std::filesystem::path> mapped_;
};

// The folder the program's drive is rooted at: `runFolder` when it holds the
// library `libraryName` in any letter case, as the original looked there first;
// else the installed library's folder, ../share/tamo from the folder of
// `programFile`, when that holds one; else `runFolder`.
std::filesystem::path driveFolder(const std::filesystem::path& runFolder,
                                  const std::optional<std::filesystem::path>& programFile,
                                  std::string_view libraryName);

}  // namespace tamo
