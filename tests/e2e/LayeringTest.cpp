// The program and its libraries reach time, files, the environment and the
// terminal only through the emulated PC, and each layer includes only the
// layers below it, so a scripted run is exact and a module builds on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kSources = fs::path(TAMO_SOURCE_DIR) / "src";

// Which folders of src/ each layer may include from.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"platform", {"platform"}},
    {"toolkit", {"toolkit", "platform"}},
    {"libfile", {"libfile", "toolkit", "platform"}},
    {"subfont", {"subfont", "toolkit", "platform"}},
    {"showicon", {"showicon", "toolkit", "platform"}},
    // layout/ is the header the build makes from assets/layout.json: data only.
    {"map", {"map", "layout", "libfile", "subfont", "toolkit", "platform"}},
    {"editor",
     {"editor", "map", "layout", "libfile", "subfont", "showicon", "toolkit", "platform"}},
};

// The program's modules (everything above the emulated PC) must not touch the host.
const std::set<std::string> kProgramLayers = {"toolkit",  "libfile", "subfont",
                                              "showicon", "map",     "editor"};

const std::regex kHostHeaders(
    R"(#include\s*<(cstdio|stdio\.h|iostream|fstream|filesystem|chrono|ctime|time\.h|unistd\.h|thread|fcntl\.h|sys/[a-z]+\.h|SDL2?/.*|png\.h)>)");
// A C library call, plain or through std::, but not a member such as pc_.time().
const std::string kCallNames =
    R"((getenv|exit|_exit|abort|system|printf|fprintf|puts|fputs|fopen|popen|time|localtime|)"
    R"(gettimeofday|clock_gettime)\s*\()";
const std::regex kHostCalls(R"((^|[^.>:\w]))" + kCallNames + "|std::" + kCallNames +
                            R"(|std::(cout|cerr|clog)\b)");
const std::regex kProjectInclude(R"(#include\s*"([a-z]+)/)");

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> sourcesOf(const std::string& layer) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kSources / layer)) {
        const auto ext = entry.path().extension();
        if (ext == ".cpp" || ext == ".h") files.push_back(entry.path());
    }
    return files;
}

TEST(Layering, EachLayerIncludesOnlyTheLayersBelowIt) {
    for (const auto& [layer, allowed] : kMayInclude) {
        const auto files = sourcesOf(layer);
        ASSERT_FALSE(files.empty()) << layer;
        for (const fs::path& file : files) {
            const std::string text = readAll(file);
            for (std::sregex_iterator it(text.begin(), text.end(), kProjectInclude), end; it != end;
                 ++it) {
                EXPECT_TRUE(allowed.count((*it)[1])) << file << " includes " << (*it)[0];
            }
        }
    }
}

TEST(Layering, TheProgramReachesTheHostOnlyThroughThePc) {
    for (const std::string& layer : kProgramLayers) {
        for (const fs::path& file : sourcesOf(layer)) {
            const std::string text = readAll(file);
            std::smatch found;
            EXPECT_FALSE(std::regex_search(text, found, kHostHeaders))
                << file << ": " << found.str();
            EXPECT_FALSE(std::regex_search(text, found, kHostCalls)) << file << ": " << found.str();
        }
    }
}

// The checks themselves must see what they are meant to catch.
TEST(Layering, TheChecksCatchWhatTheyLookFor) {
    const std::string samples[] = {
        "#include <cstdio>", "#include <SDL2/SDL.h>", "  std::getenv(\"HOME\")", "exit (1);",
        "getenv(\"TZ\")",    "std::cerr << x;",       "auto t = time(nullptr);"};
    for (const std::string& sample : samples) {
        EXPECT_TRUE(std::regex_search(sample, kHostHeaders) ||
                    std::regex_search(sample, kHostCalls))
            << sample;
    }
    const std::string fine[] = {"ExitToTextMode();", "pc_.time().readDate()", "#include <string>",
                                "WaitTicks(2);"};
    for (const std::string& sample : fine) {
        EXPECT_FALSE(std::regex_search(sample, kHostHeaders) ||
                     std::regex_search(sample, kHostCalls))
            << sample;
    }
}

}  // namespace
