// SPDX-License-Identifier: GPL-2.0-or-later
// The virtual clock: the offset clock over a small text file, the state file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "common/AtomicFile.h"
#include "common/Printable.h"
#include "common/RegularFile.h"
#include "host/native/clocks/ClockBackends.h"
#include "host/shared/clocks/OffsetClock.h"
#include "host/shared/clocks/StateFile.h"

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

// How long a change waits for another process's lock on the clock folder
// before it says it waits, and before it gives up (the change is then not
// kept). An instance holds the lock for a read and a write of a few bytes.
constexpr std::chrono::milliseconds kLockSaidAfter{2000};
constexpr std::chrono::milliseconds kLockGivenUpAfter{10000};

// An exclusive flock on the folder that holds the state file, for as long as
// it lives: the instances sharing the file take turns to read, change and
// write it. The file itself is replaced at every write, so a lock on it would
// not hold. Where the folder cannot be locked (no locks on that file system)
// each goes without; where it cannot be opened (a folder with no read right)
// too, and the store says so.
class FolderLock {
public:
    FolderLock(const fs::path& folder, const std::string& folderName)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) {
            openError_ = errno;
            return;
        }
        // Tried again and again rather than waited for, so that the wait has
        // an end: at first often, as a lock is held for a moment, then every 50 ms.
        const auto start = std::chrono::steady_clock::now();
        bool said = false;
        std::chrono::milliseconds pause{1};
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return;  // no locks here
            const auto waited = std::chrono::steady_clock::now() - start;
            if (waited >= kLockGivenUpAfter) {
                notHad_ = true;
                return;
            }
            if (!said && waited >= kLockSaidAfter) {
                std::fprintf(stderr,
                             "tamo: waiting for another process to let go of the lock on the "
                             "clock folder %s (at most %lld s)\n",
                             folderName.c_str(),
                             static_cast<long long>(kLockGivenUpAfter.count() / 1000));
                said = true;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds{50});
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // The errno of a folder that could not be opened to be locked; 0 when it was.
    int openError() const { return openError_; }
    // Another process held the lock past the wait's end.
    bool notHad() const { return notHad_; }

private:
    int fd_;
    int openError_ = 0;
    bool notHad_ = false;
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
            if (folder.empty()) folder = ".";
            const FolderLock lock(folder, escapedPath(folder));
            if (lock.notHad())
                return escapedPath(file_) + ": another process held the lock on its folder for " +
                       std::to_string(kLockGivenUpAfter.count() / 1000) + " s";
            if (lock.openError() != 0 && !unlockedSaid_) {
                // Written all the same, whole as ever; only the turn-taking is lost.
                std::fprintf(stderr,
                             "tamo: the clock folder %s cannot be opened to be locked (%s): "
                             "the clock is kept without the lock, so a tamo changing it at the "
                             "same moment may undo this change\n",
                             escapedPath(folder).c_str(), std::strerror(lock.openError()));
                unlockedSaid_ = true;
            }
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
                return {};  // a first start: the clock has never been changed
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
    bool unlockedSaid_ = false;
};

}  // namespace

std::unique_ptr<HostClock> makeVirtualClock(Host& host, const fs::path& stateFile,
                                            std::string& warnings) {
    return makeOffsetClock(host, std::make_unique<StateFileStore>(stateFile), warnings);
}

}  // namespace tamo
