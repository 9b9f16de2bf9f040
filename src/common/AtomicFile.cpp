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

// A name for the new file beside the target, free at the moment it is taken.
int createTemporary(const fs::path& file, const fs::path& target, std::string& temp) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::minstd_rand pick(seed());
    const fs::path folder = folderOf(target);
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        // Appended piece by piece: "." + name trips a false -Wrestrict in GCC 12 at -O2.
        std::string hidden = ".";
        hidden += target.filename().string();
        hidden += ".";
        for (int i = 0; i < 6; ++i) hidden += kLetters[pick() % (sizeof kLetters - 1)];
        temp = (folder / hidden).string();
        // 0666 before the umask: the mode a new file of this user gets.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        const int error = errno;
        if (error == EEXIST) continue;
        if (error == EACCES || error == EPERM || error == EROFS)
            throw failure(
                file, "cannot write in the folder " + folder.string() + ": " + errnoText(error));
        throw failure(file, "cannot create a file in " + folder.string() + ": " + errnoText(error));
    }
    throw failure(file,
                  "cannot create a file in " + folder.string() + ": every name tried is taken");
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

void writeFileAtomically(const fs::path& file, std::span<const uint8_t> bytes) {
    const fs::path target = atomicWriteTarget(file);
    std::string temp;
    const int fd = createTemporary(file, target, temp);
    int error = 0;
    // Flushed before the rename: otherwise a power cut could keep the new name
    // over a file whose bytes never arrived.
    bool ok = writeAll(fd, bytes, error);
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        throw failure(file, "cannot write: " + errnoText(error));
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        throw failure(file, "cannot put the new file in place: " + errnoText(error));
    }
    flushFolder(folderOf(target));
}

void writeFileAtomically(const fs::path& file, std::string_view text) {
    writeFileAtomically(
        file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace tamo
