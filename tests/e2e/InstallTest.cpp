// SPDX-License-Identifier: GPL-2.0-or-later
// The program as a user installs it: `cmake --install` into a prefix and the
// Debian package unpacked into a scratch root. Each installed tamo runs from
// another folder on its installed library, as a user who may read it but not
// write it; a tamo.gsl in the folder it runs in (the current one, or -C DIR)
// comes first. The desktop file, the AppStream metainfo and the package pass
// their checkers and tell one story of what TAMO is; the package is hardened
// as Debian builds its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "support/PngHeader.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"
#include "support/WithoutWriteAccess.h"

namespace tamo::testing {
namespace {

const fs::path kBuildDir = kBinDir.parent_path();
constexpr const char* kClock = "fixed:1995-06-05T10:15:00";
constexpr const char* kAppId = "org.example.tamo";

// Every file below `root`, as paths relative to it.
std::vector<std::string> filesUnder(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Lets the user the installed programs run as reach `root`, and keeps it
// from writing the library there, as an installed package does.
void installedForAnotherUser(const fs::path& root, const fs::path& library) {
    ASSERT_TRUE(letIn(root));
    ASSERT_TRUE(keepFromWriting(library));
}

// A headless run of `tamo` in `folder` that takes one screenshot after a key:
// the screenshot's bytes, or empty when the run failed. `otherUser`: as a
// user who may not write the installed files.
// `runIn`: given with -C instead of being the current folder.
std::string screenshotOfRun(const fs::path& tamo, const fs::path& folder, bool otherUser = false,
                            bool runIn = false) {
    TempDir work, state;
    std::ofstream(work.path() / "s.script")
        << "key Right\nscreenshot " << (work.path() / "s.png").string() << "\n";
    std::vector<std::string> argv;
    if (otherUser) {
        argv = withoutWriteAccessCommand();
        EXPECT_TRUE(letIn(work.path(), true) && letIn(state.path(), true) && letIn(folder));
    }
    for (const std::string& a :
         {tamo.string(), std::string("--headless"), std::string("--state-dir"),
          state.path().string(), std::string("--clock"), std::string(kClock),
          std::string("--script"), (work.path() / "s.script").string()})
        argv.push_back(a);
    RunOptions options;
    if (runIn) {
        argv.push_back("-C");
        argv.push_back(folder.string());
    } else {
        options.cwd = folder;
    }
    RunResult r = runProcess(argv, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return fs::exists(work.path() / "s.png") ? readFile(work.path() / "s.png") : "";
}

// The built program on the built library: what an installed one must show.
std::string expectedScreenshot() {
    return screenshotOfRun(kBinDir / "tamo", kBinDir);
}

// The installed text routines' page writer draws, from another folder, what
// the built one draws.
void expectSpecimenAsBuilt(const fs::path& installed) {
    TempDir work;
    auto drawn = [&](const fs::path& program, const char* name) {
        const fs::path out = work.path() / name;
        RunOptions options;
        options.cwd = work.path();
        RunResult r = runProcess({program.string(), "draw", "DrawFont14Outline", "Tamo", "20", "20",
                                  "34", "0", "14", "12", "4", "3", out.string()},
                                 options);
        EXPECT_EQ(r.status, 0) << program << ": " << r.err;
        return fs::exists(out) ? readFile(out) : "";
    };
    const std::string expected = drawn(kBinDir / "tamo-specimen", "built.png");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(drawn(installed, "installed.png") == expected) << installed;
}

const std::vector<std::string> kInstalledFiles = {
    "bin/tamo",
    "bin/tamo-gsl",
    "bin/tamo-specimen",
    "share/applications/" + std::string(kAppId) + ".desktop",
    "share/doc/tamo/changelog.gz",
    "share/doc/tamo/copyright",
    "share/icons/hicolor/128x128/apps/" + std::string(kAppId) + ".png",
    "share/icons/hicolor/16x16/apps/" + std::string(kAppId) + ".png",
    "share/icons/hicolor/24x24/apps/" + std::string(kAppId) + ".png",
    "share/icons/hicolor/256x256/apps/" + std::string(kAppId) + ".png",
    "share/icons/hicolor/32x32/apps/" + std::string(kAppId) + ".png",
    "share/icons/hicolor/48x48/apps/" + std::string(kAppId) + ".png",
    "share/icons/hicolor/64x64/apps/" + std::string(kAppId) + ".png",
    "share/man/man1/tamo-gsl.1.gz",
    "share/man/man1/tamo-specimen.1.gz",
    "share/man/man1/tamo.1.gz",
    "share/metainfo/" + std::string(kAppId) + ".metainfo.xml",
    "share/tamo/tamo.gsl",
};

// What the installed files must hold beyond being there.
void expectInstalledTree(const fs::path& prefix) {
    EXPECT_EQ(filesUnder(prefix), kInstalledFiles);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const auto header = readPngHeader(prefix / "share/icons/hicolor" /
                                          (std::to_string(size) + "x" + std::to_string(size)) /
                                          "apps" / (std::string(kAppId) + ".png"));
        ASSERT_TRUE(header) << size;
        EXPECT_EQ(header->width, uint32_t(size));
        EXPECT_EQ(header->height, uint32_t(size));
    }
    EXPECT_EQ(readFile(prefix / "share/tamo/tamo.gsl"), readFile(kBinDir / "tamo.gsl"));
}

TEST(Install, PutsEveryFileInPlaceAndTheInstalledTamoFindsItsLibrary) {
    TempDir prefix, elsewhere;
    RunResult install =
        runProcess({"cmake", "--install", kBuildDir.string(), "--prefix", prefix.path().string()});
    ASSERT_EQ(install.status, 0) << install.err;
    expectInstalledTree(prefix.path());
    installedForAnotherUser(prefix.path(), prefix.path() / "share/tamo/tamo.gsl");

    const std::string expected = expectedScreenshot();
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(screenshotOfRun(prefix.path() / "bin/tamo", elsewhere.path(), true) == expected)
        << "run from a folder without a library: not the installed library's screen";

    // -C names the folder to run in, and the same rule holds there.
    TempDir empty;
    EXPECT_TRUE(screenshotOfRun(prefix.path() / "bin/tamo", empty.path(), false, true) == expected)
        << "-C a folder without a library: not the installed library's screen";

    // A library in the folder it runs in comes first, as the original had it.
    writeTestLibrary(elsewhere.path() / "TAMO.GSL");
    const std::string own = screenshotOfRun(prefix.path() / "bin/tamo", elsewhere.path());
    EXPECT_FALSE(own == expected) << "the installed library was used";
    EXPECT_TRUE(own == screenshotOfRun(kBinDir / "tamo", elsewhere.path()));
    EXPECT_TRUE(screenshotOfRun(prefix.path() / "bin/tamo", elsewhere.path(), false, true) == own)
        << "-C a folder with a library: not its screen";
    expectSpecimenAsBuilt(prefix.path() / "bin/tamo-specimen");
}

// The lines of `text` that start with `key`, without it.
std::vector<std::string> valuesOf(const std::string& text, const std::string& key) {
    std::vector<std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with(key)) values.push_back(line.substr(key.size()));
    return values;
}

TEST(Install, TheDesktopFileAndTheMetainfoPassTheirCheckersAndAgree) {
    const fs::path staged = kBuildDir / "packaging";
    const std::string desktop = readFile(staged / (std::string(kAppId) + ".desktop"));
    const std::string metainfo = readFile(staged / (std::string(kAppId) + ".metainfo.xml"));
    // One story of what TAMO is: the menu's categories are the metainfo's.
    std::string categories;
    for (const std::string& line : valuesOf(metainfo, "    <category>"))
        categories += line.substr(0, line.find('<')) + ";";
    EXPECT_EQ(valuesOf(desktop, "Categories="), std::vector<std::string>{categories});
    EXPECT_EQ(valuesOf(desktop, "StartupWMClass="), std::vector<std::string>{kAppId});
    struct Check {
        const char* tool;
        std::vector<std::string> args;
    };
    const Check checks[] = {
        {"desktop-file-validate", {(staged / (std::string(kAppId) + ".desktop")).string()}},
        {"appstreamcli", {"validate", (staged / (std::string(kAppId) + ".metainfo.xml")).string()}},
    };
    for (const Check& c : checks) {
        if (!commandExists(c.tool)) {
            ADD_FAILURE() << c.tool << " is missing (scripts/setup-deps --test installs it)";
            continue;
        }
        std::vector<std::string> argv{c.tool};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = runProcess(argv);
        EXPECT_EQ(r.status, 0) << c.tool << ":\n" << r.out << r.err;
        // desktop-file-validate passes with hints; ours has none.
        EXPECT_EQ(r.out.find("hint:"), std::string::npos) << r.out;
    }
}

// The package make package built (dpkg-buildpackage on debian/, into
// build/package/): there is none until it has run.
TEST(Package, TheDebPassesLintianAndRunsFromAScratchRoot) {
    for (const char* tool : {"dpkg-deb", "lintian"})
        if (!commandExists(tool)) GTEST_SKIP() << tool << " is missing";
    const fs::path packageDir = kBuildDir / "package";
    fs::path deb;
    if (fs::is_directory(packageDir))
        for (const auto& entry : fs::directory_iterator(packageDir))
            if (entry.path().filename().string().starts_with(
                    "tamo_" + std::string(TAMO_PROJECT_VERSION) + "_") &&
                entry.path().extension() == ".deb")
                deb = entry.path();
    if (deb.empty()) GTEST_SKIP() << "no package in " << packageDir << ": make package builds it";
    TempDir root, elsewhere;
    RunOptions options;
    options.limitSeconds = 240;

    // Its dependencies are what dpkg-shlibdeps found the programs use.
    RunResult depends = runProcess({"dpkg-deb", "-f", deb.string(), "Depends"});
    for (const char* library : {"libsdl2-2.0-0", "libpng16-16", "libstdc++6", "libc6"})
        EXPECT_NE(depends.out.find(library), std::string::npos) << depends.out;

    // The section tells the story the menu entry does: a utility. The window
    // decorations on Wayland desktops that leave them to the program.
    EXPECT_EQ(runProcess({"dpkg-deb", "-f", deb.string(), "Section"}).out, "utils\n");
    EXPECT_EQ(runProcess({"dpkg-deb", "-f", deb.string(), "Recommends"}).out,
              "libdecor-0-plugin-1-cairo\n");
    const RunResult homepage = runProcess({"dpkg-deb", "-f", deb.string(), "Homepage"});
    EXPECT_EQ(homepage.out.find_first_not_of('\n'), std::string::npos)
        << "no home page until there is one: " << homepage.out;

    // Nothing wrong, and every hardening Debian asks of a program (its tags are
    // of the informational kind), where the build hardens: not under the
    // sanitizers, nor without optimization, where fortified functions do nothing.
    constexpr bool kHardened = TAMO_HARDENED;
    RunResult lint = runProcess({"lintian", "--no-cfg", "--display-info", deb.string()}, options);
    std::istringstream lines(lint.out);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_FALSE(line.starts_with("E:")) << line;
        if (kHardened) {
            EXPECT_EQ(line.find("hardening-"), std::string::npos) << line;
        }
        EXPECT_EQ(line.find("manpage-"), std::string::npos) << line;
        EXPECT_EQ(line.find("binary-has-unneeded-section"), std::string::npos) << line;
    }

    ASSERT_EQ(runProcess({"dpkg-deb", "-x", deb.string(), root.path().string()}).status, 0);
    expectInstalledTree(root.path() / "usr");
    installedForAnotherUser(root.path(), root.path() / "usr/share/tamo/tamo.gsl");
    const std::string expected = expectedScreenshot();
    EXPECT_TRUE(screenshotOfRun(root.path() / "usr/bin/tamo", elsewhere.path(), true) == expected)
        << "not the packaged library's screen";
    expectSpecimenAsBuilt(root.path() / "usr/bin/tamo-specimen");
}

}  // namespace
}  // namespace tamo::testing
