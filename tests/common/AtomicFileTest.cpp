// The one file writer: whole files or none, only regular files replaced,
// symbolic links followed to where they lead, the umask's mode, and messages
// that say what is wrong.
#include "common/AtomicFile.h"
#include "common/ScratchFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "support/TempDir.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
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
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(other)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"shot.png"});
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
    std::vector<std::string> inReal;
    for (const auto& e : fs::directory_iterator(dir / "real"))
        inReal.push_back(e.path().filename());
    EXPECT_EQ(inReal, std::vector<std::string>{"t.png"});
}

INSTANTIATE_TEST_SUITE_P(Ways, EitherWay, ::testing::Values(NewFile::UnnamedFirst, NewFile::Named),
                         [](const auto& info) {
                             return std::string(info.param == NewFile::Named ? "Named"
                                                                             : "UnnamedFirst");
                         });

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
