#include "common/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace tamo {

namespace fs = std::filesystem;

namespace {

// Linux gives up on a path after 40 links; so does this.
constexpr int kMaxLinks = 40;
constexpr int kTempAttempts = 100;

std::string errnoText(int error) {
    return std::strerror(error);
}

FileWriteError failure(const fs::path& file, const std::string& what) {
    return FileWriteError(file.string() + ": " + what);
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISREG(mode)) return "a file";
    return "an unknown kind of file";
}

fs::path folderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The folder the new file goes into must exist and be a folder.
void checkFolder(const fs::path& file, const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT)
            throw failure(file, "the folder " + folder.string() + " does not exist");
        if (error == ENOTDIR)
            throw failure(file, "the folder " + folder.string() + " does not exist (part of it " +
                                    "is a file)");
        throw failure(file, "cannot reach the folder " + folder.string() + ": " + errnoText(error));
    }
    if (!S_ISDIR(st.st_mode))
        throw failure(file, folder.string() + " is " + kindOf(st.st_mode) + ", not a folder");
}

// A hidden name beside the target: ".NAME." and six letters.
std::string hiddenName(const fs::path& target, std::minstd_rand& pick) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Appended piece by piece: "." + name trips a false -Wrestrict in GCC 12 at -O2.
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".";
    for (int i = 0; i < 6; ++i) hidden += kLetters[pick() % (sizeof kLetters - 1)];
    return (folderOf(target) / hidden).string();
}

std::minstd_rand namePicker() {
    std::random_device seed;
    return std::minstd_rand(seed());
}

FileWriteError cannotCreate(const fs::path& file, const fs::path& folder, int error) {
    if (error == EACCES || error == EPERM || error == EROFS)
        return failure(file,
                       "cannot write in the folder " + folder.string() + ": " + errnoText(error));
    return failure(file, "cannot create a file in " + folder.string() + ": " + errnoText(error));
}

// A new file without a name in the target's folder (O_TMPFILE): if the writer
// dies before the file is given a name, nothing is left behind. -1 where the
// kernel or the folder's file system cannot make one.
int createUnnamed(const fs::path& file, const fs::path& target) {
    const fs::path folder = folderOf(target);
    // 0666 before the umask: the mode a new file of this user gets.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    const int error = errno;
    // EISDIR: a kernel that does not know O_TMPFILE; EOPNOTSUPP: a file system without it.
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) return -1;
    throw cannotCreate(file, folder, error);
}

// A new file under a hidden name beside the target, free at the moment it is taken.
int createNamed(const fs::path& file, const fs::path& target, std::string& temp) {
    std::minstd_rand pick = namePicker();
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        temp = hiddenName(target, pick);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        const int error = errno;
        if (error == EEXIST) continue;
        throw cannotCreate(file, folderOf(target), error);
    }
    throw failure(file, "cannot create a file in " + folderOf(target).string() +
                            ": every name tried is taken");
}

// Gives the unnamed file `fd` the name `to` (which must be free): through
// /proc/self/fd, or by the descriptor itself where /proc is not there (which
// needs CAP_DAC_READ_SEARCH). 0, or the error.
int linkUnnamed(int fd, const std::string& to) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int error = errno;
    if (error == EEXIST) return error;
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno == EEXIST ? EEXIST : error;
}

bool writeAll(int fd, std::span<const uint8_t> bytes, int& error) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The folder's entry for the new name reaches the disk too (best effort: some
// file systems cannot flush a folder).
void flushFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

fs::path atomicWriteTarget(const fs::path& file) {
    if (file.empty()) throw FileWriteError("no file name given");
    fs::path at = file;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            const int error = errno;
            // A free name (also at the end of a link that leads nowhere yet).
            if (error == ENOENT || error == ENOTDIR) break;
            throw failure(file, errnoText(error));
        }
        if (S_ISLNK(st.st_mode)) {
            if (links >= kMaxLinks) throw failure(file, "too many levels of symbolic links");
            std::error_code ec;
            const fs::path next = fs::read_symlink(at, ec);
            if (ec) throw failure(file, "cannot read the symbolic link: " + ec.message());
            at = next.is_absolute() ? next : at.parent_path() / next;
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            const std::string where =
                at == file ? std::string() : " (where the link leads: " + at.string() + ")";
            throw FileWriteError(file.string() + " is " + kindOf(st.st_mode) +
                                 ", not a regular file" + where + "; it was left as it is");
        }
        break;
    }
    if (at.filename().empty() || at.filename() == "." || at.filename() == "..")
        throw failure(file, "names a folder, not a file");
    checkFolder(file, folderOf(at));
    return at;
}

namespace {

// Writes the bytes to `fd` and flushes them to the disk, then closes it unless
// `keepOpen`: before the new file takes the target's name, otherwise a power cut
// could keep the new name over a file whose bytes never arrived. Throws (fd
// closed) when a write fails.
void writeAndFlush(const fs::path& file, int fd, std::span<const uint8_t> bytes, bool keepOpen) {
    int error = 0;
    bool ok = writeAll(fd, bytes, error);
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    if ((!ok || !keepOpen) && ::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok) throw failure(file, "cannot write: " + errnoText(error));
}

void renameIntoPlace(const fs::path& file, const std::string& temp, const fs::path& target) {
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw failure(file, "cannot put the new file in place: " + errnoText(error));
    }
}

// The unnamed file `fd`, written and flushed, takes the target's name: at once
// when the name is free, else under a hidden name that is renamed over the
// target straight away (no link can replace a file). False, with nothing
// changed, when the file cannot be linked into the folder at all.
bool placeUnnamed(const fs::path& file, int fd, const fs::path& target) {
    const int error = linkUnnamed(fd, target.string());
    if (error == 0) return true;
    if (error != EEXIST) return false;
    std::minstd_rand pick = namePicker();
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::string temp = hiddenName(target, pick);
        const int linked = linkUnnamed(fd, temp);
        if (linked == EEXIST) continue;
        if (linked != 0) return false;
        renameIntoPlace(file, temp, target);
        return true;
    }
    throw failure(file, "cannot create a file in " + folderOf(target).string() +
                            ": every name tried is taken");
}

}  // namespace

void writeFileAtomically(const fs::path& file, std::span<const uint8_t> bytes, NewFile how) {
    const fs::path target = atomicWriteTarget(file);
    if (how == NewFile::UnnamedFirst) {
        const int fd = createUnnamed(file, target);
        if (fd >= 0) {
            writeAndFlush(file, fd, bytes, true);
            bool placed = false;
            try {
                placed = placeUnnamed(file, fd, target);
            } catch (...) {
                ::close(fd);
                throw;
            }
            ::close(fd);
            if (placed) {
                flushFolder(folderOf(target));
                return;
            }
        }
    }
    std::string temp;
    const int fd = createNamed(file, target, temp);
    try {
        writeAndFlush(file, fd, bytes, false);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    renameIntoPlace(file, temp, target);
    flushFolder(folderOf(target));
}

void writeFileAtomically(const fs::path& file, std::string_view text, NewFile how) {
    writeFileAtomically(
        file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        how);
}

}  // namespace tamo
