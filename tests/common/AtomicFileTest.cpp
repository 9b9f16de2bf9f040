// SPDX-License-Identifier: GPL-2.0-or-later
// The one file writer: whole files or none, only regular files replaced,
// symbolic links followed to where they lead, the umask's mode, and messages
// that say what is wrong.
#include "common/AtomicFile.h"
#include "common/ScratchFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "support/TempDir.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::readFile;
using testing::TempDir;
using testing::writeBytes;

const std::vector<uint8_t> kNew = {'n', 'e', 'w', '\n'};
const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

struct stat statOf(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) ADD_FAILURE() << p << ": " << std::strerror(errno);
    return st;
}

// The message of the FileWriteError `write` throws; "" (and a failure) when none.
std::string refusal(const std::function<void()>& write) {
    try {
        write();
    } catch (const FileWriteError& e) {
        return e.what();
    }
    ADD_FAILURE() << "the write was not refused";
    return "";
}

// Whether `p` is still the node `before` was taken of.
bool sameNode(const fs::path& p, const struct stat& before) {
    struct stat now {};
    return ::lstat(p.c_str(), &now) == 0 && now.st_ino == before.st_ino &&
           now.st_mode == before.st_mode && now.st_rdev == before.st_rdev;
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the umask for one test and puts the old one back.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(WriteFileAtomically, WritesANewFileAndReplacesAnOldOneWhole) {
    TempDir dir;
    writeFileAtomically(dir / "a.txt", kNew);
    EXPECT_EQ(readBytes(dir / "a.txt"), kNew);
    writeBytes(dir / "b.txt", kOld);
    const ino_t before = statOf(dir / "b.txt").st_ino;
    writeFileAtomically(dir / "b.txt", std::string_view("fresh"));
    EXPECT_EQ(readBytes(dir / "b.txt"), (std::vector<uint8_t>{'f', 'r', 'e', 's', 'h'}));
    // A new file took the name: a reader holding the old one never saw it change.
    EXPECT_NE(statOf(dir / "b.txt").st_ino, before);
    writeFileAtomically(dir / "empty", std::span<const uint8_t>());
    EXPECT_TRUE(readBytes(dir / "empty").empty());
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.txt", "b.txt", "empty"}));
}

// Each kind of file that is not a regular file, made in a fresh folder.
struct NonRegular {
    const char* kind;
    const char* said;                           // how the message names it
    std::function<bool(const fs::path&)> make;  // false: cannot be made here
};

void PrintTo(const NonRegular& n, std::ostream* os) {
    *os << n.kind;
}

class Refuses : public ::testing::TestWithParam<NonRegular> {};

TEST_P(Refuses, ANonRegularFileAndLeavesItAsItIs) {
    TempDir dir;
    const fs::path node = dir / "out.png";
    if (!GetParam().make(node)) GTEST_SKIP() << "cannot make " << GetParam().kind << " here";
    const struct stat before = statOf(node);
    const std::string message = refusal([&] { writeFileAtomically(node, kNew); });
    EXPECT_NE(message.find(node.string()), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().said), std::string::npos) << message;
    EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
    const struct stat after = statOf(node);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.png"}) << "nothing left beside it";

    // The same through a symbolic link: the message says where the link leads.
    fs::create_symlink("out.png", dir / "link.png");
    const std::string viaLink = refusal([&] { writeFileAtomically(dir / "link.png", kNew); });
    EXPECT_NE(viaLink.find((dir / "link.png").string()), std::string::npos) << viaLink;
    EXPECT_NE(viaLink.find(GetParam().said), std::string::npos) << viaLink;
    EXPECT_NE(viaLink.find("out.png"), std::string::npos) << viaLink;
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(statOf(node).st_ino, before.st_ino);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Refuses,
    ::testing::Values(NonRegular{"fifo", "a FIFO",
                                 [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
                      NonRegular{"folder", "a folder",
                                 [](const fs::path& p) { return ::mkdir(p.c_str(), 0755) == 0; }},
                      // The node of /dev/full (1, 7), made here: the real one is never touched.
                      NonRegular{"characterDevice", "a character device",
                                 [](const fs::path& p) {
                                     return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
                                 }},
                      NonRegular{"socket", "a socket",
                                 [](const fs::path& p) {
                                     const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                     sockaddr_un address{};
                                     address.sun_family = AF_UNIX;
                                     if (fd < 0 || p.string().size() >= sizeof address.sun_path)
                                         return false;
                                     std::memcpy(address.sun_path, p.c_str(),
                                                 p.string().size() + 1);
                                     const bool bound =
                                         ::bind(fd, reinterpret_cast<sockaddr*>(&address),
                                                sizeof address) == 0;
                                     ::close(fd);
                                     return bound;
                                 }}),
    [](const auto& info) { return std::string(info.param.kind); });

TEST(WriteFileAtomically, FollowsSymbolicLinksAndWritesWhereTheyLead) {
    TempDir dir;
    fs::create_directory(dir / "real");
    writeBytes(dir / "real" / "target.png", kOld);
    fs::create_symlink("real/target.png", dir / "relative");           // relative to its folder
    fs::create_symlink(dir / "relative", dir / "chain");               // a link to a link
    fs::create_symlink(dir / "real" / "later.png", dir / "dangling");  // leads nowhere yet

    writeFileAtomically(dir / "chain", kNew);
    EXPECT_EQ(readBytes(dir / "real" / "target.png"), kNew);
    EXPECT_TRUE(fs::is_symlink(dir / "chain"));
    EXPECT_TRUE(fs::is_symlink(dir / "relative"));
    EXPECT_EQ(atomicWriteTarget(dir / "chain"), dir / "real" / "target.png");

    writeFileAtomically(dir / "dangling", kOld);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(readBytes(dir / "real" / "later.png"), kOld);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"chain", "dangling", "real", "relative"}));
}

TEST(WriteFileAtomically, MakesTheNewFileInTheFolderTheLinkLeadsTo) {
    // A file beside the link could not be renamed onto a target on another
    // file system: the write only succeeds when it is made beside the target.
    const fs::path shm = "/dev/shm";
    TempDir dir;
    struct stat here {
    }, there{};
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat(shm.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to lead a link to";
    const ScratchFolder otherFolder("tamo-test", shm);
    const fs::path& other = otherFolder.path();
    writeBytes(other / "shot.png", kOld);
    fs::create_symlink(other / "shot.png", dir / "shot.png");
    EXPECT_NO_THROW(writeFileAtomically(dir / "shot.png", kNew));
    EXPECT_EQ(readBytes(other / "shot.png"), kNew);
    EXPECT_TRUE(fs::is_symlink(dir / "shot.png"));
    EXPECT_EQ(namesIn(other), std::vector<std::string>{"shot.png"});
}

TEST(WriteFileAtomically, GivesTheModeTheUmaskGives) {
    TempDir dir;
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{002}}) {
        const Umask umask(mask);
        const fs::path fresh = dir / ("fresh" + std::to_string(mask));
        writeFileAtomically(fresh, kNew);
        EXPECT_EQ(statOf(fresh).st_mode & 07777, 0666 & ~mask) << std::oct << mask;
        // A replaced file does not keep its old mode: the new file has the umask's.
        const fs::path old = dir / ("old" + std::to_string(mask));
        writeBytes(old, kOld);
        ::chmod(old.c_str(), 0600);
        writeFileAtomically(old, kNew);
        EXPECT_EQ(statOf(old).st_mode & 07777, 0666 & ~mask) << std::oct << mask;
    }
}

TEST(WriteFileAtomically, SaysWhichFolderIsMissingOrNoFolder) {
    TempDir dir;
    writeBytes(dir / "plain", kOld);
    struct Case {
        fs::path file;
        std::string said;
    };
    const Case cases[] = {
        {dir / "missing" / "x.png", "the folder " + (dir / "missing").string() + " does not exist"},
        {dir / "a" / "b" / "x.png", "the folder " + (dir / "a" / "b").string() + " does not exist"},
        {dir / "plain" / "x.png", (dir / "plain").string() + " is a file, not a folder"},
        {dir / "nowhere/", "names a folder"},
    };
    for (const Case& c : cases) {
        const std::string message = refusal([&] { writeFileAtomically(c.file, kNew); });
        EXPECT_EQ(message.rfind(c.file.string() + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.said), std::string::npos) << message;
    }
    // A link whose target's folder is missing names that folder.
    fs::create_symlink(dir / "gone" / "t.png", dir / "link");
    const std::string message = refusal([&] { writeFileAtomically(dir / "link", kNew); });
    EXPECT_NE(message.find((dir / "gone").string() + " does not exist"), std::string::npos)
        << message;
    EXPECT_EQ(readBytes(dir / "plain"), kOld);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"link", "plain"}));
}

TEST(WriteFileAtomically, RefusesALoopOfLinks) {
    TempDir dir;
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    const std::string message = refusal([&] { writeFileAtomically(dir / "a", kNew); });
    EXPECT_NE(message.find("symbolic links"), std::string::npos) << message;
    EXPECT_TRUE(fs::is_symlink(dir / "a"));
    EXPECT_TRUE(fs::is_symlink(dir / "b"));
}

// Both ways of making the new file keep every promise: whole files, the
// umask's mode, links followed, nothing left beside the target.
class EitherWay : public ::testing::TestWithParam<NewFile> {};

TEST_P(EitherWay, WritesWholeFilesWithTheUmasksModeWhereLinksLead) {
    TempDir dir;
    const Umask umask(027);
    writeFileAtomically(dir / "fresh", kNew, GetParam());
    EXPECT_EQ(readBytes(dir / "fresh"), kNew);
    EXPECT_EQ(statOf(dir / "fresh").st_mode & 07777, 0640u);

    writeBytes(dir / "old", kOld);
    ::chmod((dir / "old").c_str(), 0600);
    const ino_t before = statOf(dir / "old").st_ino;
    writeFileAtomically(dir / "old", std::string_view("fresh"), GetParam());
    EXPECT_EQ(readBytes(dir / "old"), (std::vector<uint8_t>{'f', 'r', 'e', 's', 'h'}));
    EXPECT_NE(statOf(dir / "old").st_ino, before);
    EXPECT_EQ(statOf(dir / "old").st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(dir / "old").st_nlink, 1u) << "no second name left on the new file";

    fs::create_directory(dir / "real");
    fs::create_symlink("real/t.png", dir / "link");
    writeFileAtomically(dir / "link", kOld, GetParam());
    writeFileAtomically(dir / "link", kNew, GetParam());
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(readBytes(dir / "real" / "t.png"), kNew);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"fresh", "link", "old", "real"}));
    EXPECT_EQ(namesIn(dir / "real"), std::vector<std::string>{"t.png"});
}

TEST_P(EitherWay, ReplacesAFileWhateverTheLengthOfItsName) {
    // The hidden name cuts the target's name so that it fits NAME_MAX (255
    // bytes), at a character's start: "é" is two bytes, and the 247th byte of
    // the last name falls inside one.
    const std::string accents = [] {
        std::string s;
        for (int i = 0; i < 127; ++i) s += "\xc3\xa9";
        return s + "x";
    }();
    struct Case {
        std::string name;
        size_t kept;  // bytes of the name its copies keep
    };
    const Case cases[] = {{"c", 1},
                          {std::string(247, 'a'), 247},
                          {std::string(248, 'b'), 247},
                          {std::string(250, 'c'), 247},
                          {std::string(255, 'd'), 247},
                          {accents, 246}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        TempDir dir;
        writeFileAtomically(dir / c.name, kOld, GetParam());
        // The copy a writer killed between its link and its rename left.
        const std::string copy = "." + c.name.substr(0, c.kept) + ".k1ll3d";
        writeBytes(dir / copy, kOld);
        writeFileAtomically(dir / c.name, kNew, GetParam());
        EXPECT_EQ(readBytes(dir / c.name), kNew);
        EXPECT_EQ(dir.names(), std::vector<std::string>{c.name});
    }
}

// Holds flock(LOCK_EX) on a file from a child process, as a live writer holds
// its copy, until the object goes.
class LockHolder {
public:
    explicit LockHolder(const fs::path& file) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0) throw std::runtime_error("no pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            const char locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            if (::write(ready[1], &locked, 1) != 1) ::_exit(1);
            char ignored;
            ::close(release_[1]);
            (void)!::read(release_[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char locked = 'n';
        held_ = ::read(ready[0], &locked, 1) == 1 && locked == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool held() const { return held_; }
    // Ends the child, and with it the lock.
    void release() {
        if (pid_ <= 0) return;
        ::close(release_[1]);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool held_ = false;
};

TEST_P(EitherWay, AWriteRemovesTheCopiesKilledWritersLeftAndNothingElse) {
    TempDir dir;
    writeBytes(dir / "clock", kOld);
    const std::vector<std::string> copies = {".clock.k1ll3d", ".clock.000000", ".clock.zzzzzz"};
    for (const std::string& name : copies) writeBytes(dir / name, kOld);
    // Names of other forms, and of the form but no regular file, are the user's.
    const std::vector<std::string> others = {
        "clock.bak",     ".clockwork",     ".clock.ABCDEF", ".clock.abc",    ".clock.abcdefg",
        ".clock.ab-def", "..clock.abcdef", ".clock.abcde",  ".other.abcdef", "clock.abcdef"};
    for (const std::string& name : others) writeBytes(dir / name, kOld);
    ASSERT_EQ(::mkdir((dir / ".clock.f0lder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((dir / ".clock.f1f0ab").c_str(), 0644), 0);
    writeBytes(dir / "precious", kOld);
    fs::create_symlink("precious", dir / ".clock.l1nkab");
    // A copy a live writer still works on: its lock is held.
    writeBytes(dir / ".clock.l1ve00", kOld);
    LockHolder live(dir / ".clock.l1ve00");
    ASSERT_TRUE(live.held());

    writeFileAtomically(dir / "clock", kNew, GetParam());
    EXPECT_EQ(readBytes(dir / "clock"), kNew);
    std::vector<std::string> kept = others;
    kept.insert(kept.end(), {"clock", ".clock.f0lder", ".clock.f1f0ab", "precious", ".clock.l1nkab",
                             ".clock.l1ve00"});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(dir.names(), kept);
    EXPECT_EQ(readBytes(dir / "precious"), kOld);
    for (const std::string& name : others) EXPECT_EQ(readBytes(dir / name), kOld) << name;

    // Once its writer is gone, the next write takes that copy too.
    live.release();
    writeFileAtomically(dir / "clock", kOld, GetParam());
    kept.erase(std::find(kept.begin(), kept.end(), ".clock.l1ve00"));
    EXPECT_EQ(dir.names(), kept);
}

// A write told that no copy can be there (a folder the caller has just made)
// does not read the folder for one; the next ordinary write still finds it.
TEST_P(EitherWay, AWriteToldNoCopyCanBeThereLeavesTheFolderAsItIs) {
    TempDir dir;
    writeBytes(dir / "out.png", kOld);
    writeBytes(dir / ".out.png.k1ll3d", kOld);
    writeFileAtomically(dir / "out.png", kNew, GetParam(), Leftovers::NoneCanBeThere);
    EXPECT_EQ(readBytes(dir / "out.png"), kNew);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{".out.png.k1ll3d", "out.png"}));
    writeFileAtomically(dir / "out.png", kOld, GetParam());
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.png"}));
}

// A writer ended by SIGTERM, SIGINT or SIGHUP at any moment of its writes
// leaves the old file or the new, whole, and no copy beside it. The moments
// are random; what is asserted holds at every one of them. In memory where
// it can (/dev/shm), where no flush to a disk makes the moments between the
// link and the rename rare.
TEST_P(EitherWay, AWriterEndedBySignalLeavesAWholeFileAndNoCopy) {
    const std::string content(4096, 'x');
    std::minstd_rand pick(20240601);
    const fs::path base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path();
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const ScratchFolder folder("tamo-test", base);
        const fs::path& dir = folder.path();
        writeBytes(dir / "clock", std::vector<uint8_t>(content.begin(), content.end()));
        for (int round = 0; round < 100; ++round) {
            int started[2];
            ASSERT_EQ(::pipe(started), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // A shell without job control starts background jobs with SIGINT ignored.
                ::signal(sig, SIG_DFL);
                sigset_t none;
                ::sigemptyset(&none);
                ::sigprocmask(SIG_SETMASK, &none, nullptr);
                std::string text = content;
                for (uint32_t i = 0;; ++i) {
                    text.assign(content.size(), static_cast<char>('a' + i % 26));
                    try {
                        writeFileAtomically(dir / "clock", text, GetParam());
                    } catch (...) {
                        ::_exit(1);
                    }
                    if (i == 0 && ::write(started[1], "w", 1) != 1) ::_exit(1);
                }
            }
            ::close(started[1]);
            char ignored;
            ASSERT_EQ(::read(started[0], &ignored, 1), 1) << "the writer never wrote";
            ::close(started[0]);
            std::this_thread::sleep_for(std::chrono::microseconds(pick() % 2000));
            ::kill(pid, sig);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            const std::vector<uint8_t> left = readBytes(dir / "clock");
            ASSERT_EQ(left.size(), content.size()) << "round " << round;
            EXPECT_EQ(std::count(left.begin(), left.end(), left[0]), std::ssize(left))
                << "round " << round;
            ASSERT_EQ(namesIn(dir), std::vector<std::string>{"clock"}) << "round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, EitherWay, ::testing::Values(NewFile::UnnamedFirst, NewFile::Named),
                         [](const auto& info) {
                             return std::string(info.param == NewFile::Named ? "Named"
                                                                             : "UnnamedFirst");
                         });

// A folder of the path exchanged, again and again, with a link to a folder
// holding a device node of the same name: each write either reaches the real
// folder's file or is refused, whichever state the path was in when the
// writer opened the folder; the node is never replaced.
TEST(WriteFileAtomically, AFolderSwappedForALinkNeverGetsANodeReplaced) {
    TempDir dir;
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "elsewhere");
    writeBytes(dir / "out" / "b.png", kOld);
    const fs::path node = dir / "elsewhere" / "b.png";
    // /dev/null's kind and numbers, made here; a FIFO where nodes cannot be made.
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        ASSERT_EQ(::mkfifo(node.c_str(), 0644), 0);
    }
    const struct stat before = statOf(node);
    fs::create_symlink("elsewhere", dir / "swap");
    const fs::path out = dir / "out", swap = dir / "swap";
    if (::renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) != 0) {
        GTEST_SKIP() << "no RENAME_EXCHANGE here: " << std::strerror(errno);
    }

    // Each write starts after one more exchange, so that the writes fall on
    // both states of the path and on the exchanges between them.
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> exchanges{0};
    std::thread exchanger([&] {
        while (!stop.load()) {
            if (::renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0)
                ++exchanges;
        }
    });
    int refused = 0;
    for (int i = 0; i < 1000; ++i) {
        for (const uint64_t seen = exchanges.load(); exchanges.load() == seen;)
            std::this_thread::yield();
        const std::string text = "write " + std::to_string(i) + "\n";
        try {
            writeFileAtomically(out / "b.png", text,
                                i % 2 == 0 ? NewFile::UnnamedFirst : NewFile::Named);
        } catch (const FileWriteError& e) {
            // The path led to the node at that moment.
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos)
                << e.what();
            ++refused;
        }
        if (!sameNode(node, before)) {
            ADD_FAILURE() << "write " << i << " replaced the node";
            break;
        }
    }
    stop = true;
    exchanger.join();
    std::printf("%d of 1000 writes refused\n", refused);

    EXPECT_TRUE(sameNode(node, before));
    EXPECT_EQ(namesIn(dir / "elsewhere"), std::vector<std::string>{"b.png"});
    // The real folder is under one of the two names, with its file whole.
    const fs::path real = fs::is_symlink(out) ? swap : out;
    EXPECT_EQ(namesIn(real), std::vector<std::string>{"b.png"});
    EXPECT_TRUE(std::regex_match(readFile(real / "b.png"), std::regex("(write [0-9]+\n|old)")))
        << readFile(real / "b.png");
}

// A writer killed in the middle of its write (by SIGXFSZ at the file size
// limit, so the moment is certain): the target keeps its old bytes, and a new
// file that had no name yet leaves nothing behind; one made under a hidden name
// stays there.
TEST(WriteFileAtomically, AWriterKilledMidWriteLeavesNothingWhenTheFileHadNoName) {
    struct Case {
        NewFile how;
        size_t leftBeside;
    };
    for (const Case c : {Case{NewFile::UnnamedFirst, 0}, Case{NewFile::Named, 1}}) {
        SCOPED_TRACE(c.how == NewFile::Named ? "named" : "unnamed first");
        TempDir dir;
        writeBytes(dir / "clock", kOld);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            rlimit limit{1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_DFL);
            try {
                writeFileAtomically(dir / "clock", std::vector<uint8_t>(5000, 0x5A), c.how);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        EXPECT_EQ(readBytes(dir / "clock"), kOld);
        EXPECT_EQ(dir.names().size(), 1 + c.leftBeside);
    }
}

// A write that fails half-way (the file size limit here, a full disk in life)
// leaves the old file as it was and no new file beside it.
TEST(WriteFileAtomically, AFailedWriteKeepsTheOldFile) {
    TempDir dir;
    writeBytes(dir / "keep.bin", kOld);
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit limit{}, saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    limit = saved;
    limit.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::vector<uint8_t> big(5000, 0x5A);
    const std::string message = refusal([&] { writeFileAtomically(dir / "keep.bin", big); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_NE(message.find("cannot write"), std::string::npos) << message;
    EXPECT_EQ(readBytes(dir / "keep.bin"), kOld);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"keep.bin"});
}

}  // namespace
}  // namespace tamo
