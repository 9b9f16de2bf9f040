// SPDX-License-Identifier: GPL-2.0-or-later
// The virtual clock: the offset clock over a small text file, the state file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/AtomicFile.h"
#include "common/Printable.h"
#include "common/RegularFile.h"
#include "host/clocks/HostClock.h"
#include "host/clocks/OffsetClock.h"
#include "host/clocks/StateFile.h"

namespace tamo {

namespace {

namespace fs = std::filesystem;

// Makes `folder` and whatever is missing above it, each 0700 as the base
// directory rules ask; a folder that is there is left as it is. A folder that
// cannot be made is said by the write that follows.
void makeFolders(const fs::path& folder) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return;
    if (folder.has_parent_path() && folder.parent_path() != folder)
        makeFolders(folder.parent_path());
    ::mkdir(folder.c_str(), 0700);
}

// An exclusive flock on the folder that holds the state file, for as long as
// it lives: the instances sharing the file take turns to read, change and
// write it. The file itself is replaced at every write, so a lock on it would
// not hold. Where the folder cannot be locked (no locks on that file system)
// each goes without.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

class StateFileStore : public OffsetStore {
public:
    explicit StateFileStore(fs::path file) : file_(std::move(file)) {}

    KeptText load() override {
        try {
            // One byte more than the longest text the clock writes tells a longer file.
            const std::vector<uint8_t> text =
                RegularFile(file_).read(0, kLongestClockOffsetText + 1);
            return {KeptText::Kind::Text, std::string(text.begin(), text.end())};
        } catch (const RegularFileError& e) {
            if (e.error() == 0)
                return {KeptText::Kind::NoText,
                        std::string("is ") + e.kind() + ", not a regular file"};
            return unread(e.error());
        }
    }

    std::optional<std::string> update(
        const std::function<std::string(const KeptText&)>& next) override {
        try {
            if (file_.has_parent_path()) makeFolders(file_.parent_path());
            fs::path folder = atomicWriteTarget(file_).parent_path();
            const FolderLock lock(folder.empty() ? fs::path(".") : folder);
            writeFileAtomically(file_, next(load()));
            return std::nullopt;
        } catch (const FileWriteError& e) {
            return std::string(e.what());
        }
    }

    std::string startsWithout(const KeptText& found, const std::string& damage) const override {
        const std::string startsAtHost = "; the clock starts at the host's time";
        switch (found.kind) {
            case KeptText::Kind::Nothing:
                return "no clock state in " + escapedPath(file_) + startsAtHost;
            case KeptText::Kind::NoText:
                return "the clock state " + escapedPath(file_) + " " + found.text + startsAtHost;
            case KeptText::Kind::Text:
                break;
        }
        return "unreadable clock state in " + escapedPath(file_) +
               (damage.empty() ? std::string() : " (" + damage + ")") + startsAtHost;
    }

    std::string notKept(const std::string& failure) const override {
        return "cannot keep the clock in " + failure;
    }

private:
    static KeptText unread(int error) {
        if (error == ENOENT) return {};
        return {KeptText::Kind::NoText, std::string("cannot be read: ") + std::strerror(error)};
    }

    fs::path file_;
};

}  // namespace

std::unique_ptr<HostClock> makeVirtualClock(Host& host, const fs::path& stateFile,
                                            std::string& warnings) {
    return makeOffsetClock(host, std::make_unique<StateFileStore>(stateFile), warnings);
}

}  // namespace tamo
