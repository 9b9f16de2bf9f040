// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one way the programs write a file: screenshots, the tool's outputs and the
// clock's state all go through writeFileAtomically.
//
// - The bytes go to a new file in the target's folder, are flushed to the disk
//   and renamed over the target, so the target holds either its old content or
//   the new, never part of it, even after a crash.
// - The path is followed once, to a descriptor of the folder that holds the
//   target; the new file, its link, the rename and the check of what the
//   target's name names (once more just before the rename) all work in that
//   folder, so a folder of the path swapped for a link meanwhile cannot lead
//   the write to replace anything else.
// - The new file has no name while it is written (O_TMPFILE), so a writer
//   killed before it is done leaves nothing behind. It is linked in as the
//   target when that name is free, else under a hidden name (".NAME." and six
//   letters, NAME cut to fit 255 bytes) that is at once renamed over the
//   target. Where the file system has no unnamed files the new file is made
//   under the hidden name from the start.
// - While the new file has a name of its own, the signals that ask a process
//   to end (SIGTERM, SIGINT, SIGHUP and their kin) wait in this thread: they
//   end it once the target is whole and no copy is left. A copy that SIGKILL
//   or a crash leaves there is removed by the next write of that target.
// - A writer holds a lock (flock) on its new file from before the file has a
//   name until the rename; only a copy whose lock is free, a regular file under
//   a name of exactly the hidden form for that target, is ever removed.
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

// Whether a write looks beside its target for the copies killed writers left.
// The look reads the whole folder at every write; a folder the process has
// just made for its own outputs, and writes one file at a time, can hold none.
enum class Leftovers { LookedFor, NoneCanBeThere };

void writeFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                         NewFile how = NewFile::UnnamedFirst,
                         Leftovers leftovers = Leftovers::LookedFor);
void writeFileAtomically(const std::filesystem::path& file, std::string_view text,
                         NewFile how = NewFile::UnnamedFirst,
                         Leftovers leftovers = Leftovers::LookedFor);
// The same with a relative `file` taken from the folder `base` (a descriptor,
// as openat takes it) rather than the working folder: a caller that holds
// the folder open writes there whatever becomes of its path. Messages name
// `file` as given.
void writeFileAtomicallyAt(int base, const std::filesystem::path& file,
                           std::span<const uint8_t> bytes, NewFile how = NewFile::UnnamedFirst,
                           Leftovers leftovers = Leftovers::LookedFor);

// Where writeFileAtomically(file, ...) puts the bytes: `file` with its symbolic
// links followed. Throws FileWriteError when that is not a regular file or a
// name still free in an existing folder.
std::filesystem::path atomicWriteTarget(const std::filesystem::path& file);

}  // namespace tamo
