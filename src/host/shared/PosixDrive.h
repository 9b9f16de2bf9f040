// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Drive C: of the emulated DOS as a folder of the host's own files: the
// program's folder for the program, a scratch folder for a tool, a test's
// temporary folder. Nothing above that folder can be named, file times are the
// host's local time, and the host's refusals come back as DOS errors.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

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
    std::optional<std::vector<std::string>> namesInAnyCase(const DrivePath& folder,
                                                           const std::string& name) override;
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
    // What is known of a folder's names while its stamp stays as it was:
    // all of them once it has been listed, else the answers of the lookups
    // made so far (see index()).
    struct FolderIndex {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{}, changed{};
        // Made long enough after the folder's last change that any later
        // change shows in the stamp; an index that is not is made anew each time.
        bool settled = false;
        bool listed = false;
        std::vector<std::string> names;  // once listed: sorted; for the root, with the mapped names
        // A name lower-cased, to the names it is, sorted (none when none is).
        std::unordered_map<std::string, std::vector<std::string>> byLowerCase;
    };
    // The index of folder `path`, made anew when the folder has changed since
    // the last; nullptr when it is no folder.
    FolderIndex* index(const DrivePath& path);
    // Lists the folder into `index`; false when it cannot be read.
    bool list(const DrivePath& path, FolderIndex& index) const;
    // The names of the folder that are `lowerName` but for case, found by
    // asking for each of its spellings; nullopt when it has too many letters
    // for that (the folder is then listed instead).
    std::optional<std::vector<std::string>> probe(const DrivePath& path,
                                                  const std::string& lowerName) const;

    // The host's path of `path`; nullopt for a name that could leave the root
    // or is no name at all ("..", ".", empty, a slash or a zero byte in it).
    std::optional<std::filesystem::path> hostPath(const DrivePath& path) const;
    std::filesystem::path root_;
    // Open descriptors, each with whether its writes are refused (opened for
    // reading only because the host would not let this user write the file).
    std::map<int, bool> files_;
    std::map<std::string, std::filesystem::path> mapped_;
    std::map<DrivePath, FolderIndex> indexes_;
};

// The folders the library is looked for in, in order: `runFolder`, as the
// original looked there first; the folder of `programFile`, where the build
// puts the library beside the program; ../share/tamo from there, where an
// installation puts it. `runFolder` alone when the program's file is unknown.
std::vector<std::filesystem::path> libraryFolders(
    const std::filesystem::path& runFolder,
    const std::optional<std::filesystem::path>& programFile);

// The folder the program's drive is rooted at: the first of libraryFolders()
// that holds the library `libraryName` in any letter case (DOS names resolve
// so); else `runFolder`.
std::filesystem::path driveFolder(const std::filesystem::path& runFolder,
                                  const std::optional<std::filesystem::path>& programFile,
                                  std::string_view libraryName);

}  // namespace tamo
