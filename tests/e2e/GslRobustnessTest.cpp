// The built tamo-gsl against damaged libraries: every prefix of a small library
// and random bit flips (fixed seed) given to list, extract and show. Each run
// ends with status 0 or 1, never a signal; a refusal names the library and
// leaves no output behind; list accepts exactly the libraries whose directory
// is whole and inside the file and whose NAME.GMP entries are whole pictures.
#include <gtest/gtest.h>

#include "libfile/DamagedLibraries.h"
#include "libfile/GslFormat.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;
using testing::forEveryPrefix;
using testing::forRandomBitFlips;
using testing::RunResult;
using testing::runTamoGsl;
using testing::smallLibrary;
using testing::TempDir;
using testing::writeBytes;

class GslToolRobustness : public ::testing::Test {
protected:
    fs::path work() const { return temp_.path() / "work"; }
    void SetUp() override { fs::create_directory(work()); }

    void check(const std::vector<uint8_t>& file, const std::string& what) {
        SCOPED_TRACE(what);
        writeBytes(work() / "lib.gsl", file);
        const bool usable = consistent(file);

        const RunResult list = runTamoGsl(work(), {"list", "lib.gsl"});
        ASSERT_EQ(list.status, usable ? 0 : 1) << list.err;
        expectCleanRefusal(list);

        const RunResult extract = runTamoGsl(work(), {"extract", "lib.gsl", "out"});
        ASSERT_TRUE(extract.status == 0 || extract.status == 1) << extract.status;
        if (!usable) {
            ASSERT_EQ(extract.status, 1);
        }
        expectCleanRefusal(extract);
        if (extract.status == 1) {
            ASSERT_FALSE(fs::exists(work() / "out"));
        }
        fs::remove_all(work() / "out");

        for (const char* name : {"pic.gmp", "raw"}) {
            const RunResult show = runTamoGsl(work(), {"show", "lib.gsl", name, "shown.png"});
            ASSERT_TRUE(show.status == 0 || show.status == 1) << show.status;
            if (!usable) {
                ASSERT_EQ(show.status, 1);
            }
            expectCleanRefusal(show);
            ASSERT_EQ(fs::exists(work() / "shown.png"), show.status == 0);
            fs::remove(work() / "shown.png");
        }
        // Nothing else, not even a temporary file, is left in the folder.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(work())) left.push_back(e.path().filename());
        ASSERT_EQ(left, std::vector<std::string>{"lib.gsl"});
    }

    // A whole directory inside the file, and every NAME.GMP entry a whole picture.
    static bool consistent(const std::vector<uint8_t>& file) {
        std::string reason;
        const auto records = gsl::readDirectory(file, reason);
        if (!records) return false;
        for (const auto& r : *records) {
            const bool picture = r.name.size() >= 4 && r.name.substr(r.name.size() - 4) == ".GMP";
            const auto data = std::span<const uint8_t>(file).subspan(static_cast<size_t>(r.offset),
                                                                     static_cast<size_t>(r.length));
            if (picture && !gsl::decodePicture(data)) return false;
        }
        return true;
    }

    static void expectCleanRefusal(const RunResult& r) {
        if (r.status == 0) return;
        EXPECT_EQ(r.err.rfind("tamo-gsl: lib.gsl: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }

    TempDir temp_;
};

TEST_F(GslToolRobustness, EveryPrefixOfALibrary) {
    forEveryPrefix(smallLibrary(),
                   [&](const auto& file, const std::string& what) { check(file, what); });
}

TEST_F(GslToolRobustness, RandomBitFlips) {
    forRandomBitFlips(smallLibrary(), 20260102, 120,
                      [&](const auto& file, const std::string& what) { check(file, what); });
}

}  // namespace
}  // namespace tamo
