#pragma once
// The one way the programs write a file: screenshots, the tool's outputs and the
// clock's state all go through writeFileAtomically.
//
// - The bytes go to a new file in the target's folder, are flushed to the disk
//   and renamed over the target, so the target holds either its old content or
//   the new, never part of it, even after a crash.
// - The new file has no name while it is written (O_TMPFILE), so a writer
//   killed before it is done leaves nothing behind. It is linked in as the
//   target when that name is free, else under a hidden name that is at once
//   renamed over the target: only a kill between those two folder operations
//   leaves a copy. Where the file system has no unnamed files the new file is
//   made under the hidden name from the start.
// - A symbolic link is followed (to its end, however many links deep) and its
//   target is written; the link stays a link.
// - A path naming anything but a regular file (a directory, a device, a FIFO, a
//   socket) is refused and left as it is.
// - The new file gets the mode the user's umask gives a new file (0666 less
//   the umask), whatever the old one had.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string_view>

namespace tamo {

// What went wrong, in a message that starts with the path as given and says
// what is wrong in words (which folder is missing, what the path names instead
// of a file).
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the new file is first made. UnnamedFirst falls back to Named by itself;
// Named alone is the way of a file system without unnamed files.
enum class NewFile { UnnamedFirst, Named };

void writeFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                         NewFile how = NewFile::UnnamedFirst);
void writeFileAtomically(const std::filesystem::path& file, std::string_view text,
                         NewFile how = NewFile::UnnamedFirst);

// Where writeFileAtomically(file, ...) puts the bytes: `file` with its symbolic
// links followed. Throws FileWriteError when that is not a regular file or a
// name still free in an existing folder.
std::filesystem::path atomicWriteTarget(const std::filesystem::path& file);

}  // namespace tamo
