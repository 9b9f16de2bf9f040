// SPDX-License-Identifier: GPL-2.0-or-later
// The judgement of a watch's samples, on samples made from headless
// screenshots of known seconds: what it must fail (a second shown too long,
// seconds left out, digits unreadable) and what it must let pass (a sampler
// that falls behind, a lone sample of the digits being drawn).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/IndexedPng.h"
#include "support/RealWindow.h"
#include "support/SecondsWatch.h"

namespace tamo::testing {
namespace {

class SecondsJudge : public RealWindow {
protected:
    void SetUp() override {
        RealWindow::SetUp();
        if (IsSkipped()) return;
        reader = SecondsReader::fromHeadless(library.path());
        ASSERT_TRUE(reader.ready()) << "the headless run's digits";
        TempDir shots;
        for (int second = 0; second < 10; ++second) {
            const fs::path shot = shots / "s.png";
            std::ofstream(shots / "shot.script") << "screenshot " << shot.string() << "\n";
            const RunResult r = runTamo(
                {"--headless", "--clock", "fixed:1995-06-05T10:15:0" + std::to_string(second),
                 "--script", (shots / "shot.script").string()},
                library.path(), state.path());
            ASSERT_EQ(r.status, 0) << r.err;
            fields[size_t(second)] = secondsFieldOf(readPngRgba(shot));
        }
    }
    SecondsReader reader;
    std::array<std::string, 10> fields;
};

// A sample every `periodMillis` over `seconds`, showing the second the clock
// had at that moment (-1: unreadable), each taken in 1 ms.
struct Shown {
    int second;  // what the host shows from `fromMillis` on
    int fromMillis;
};

TEST_F(SecondsJudge, FailsWhatTheSamplesProveAndNothingElse) {
    struct Case {
        const char* name;
        std::vector<Shown> shown;
        int periodMillis, spanMillis;
        std::vector<int> unreadAtMillis;  // samples caught mid-draw
        bool fault;
    };
    const std::vector<Case> cases = {
        {"every second",
         {{0, 0}, {1, 1000}, {2, 2000}, {3, 3000}, {4, 4000}, {5, 5000}},
         200,
         5800,
         {},
         false},
        {"one second shown for four",
         {{0, 0}, {1, 1000}, {2, 2000}, {3, 6000}, {4, 7000}, {5, 8000}},
         200,
         8800,
         {},
         true},
        {"a second left out",
         {{0, 0}, {1, 1000}, {3, 2000}, {4, 3000}, {5, 4000}},
         200,
         4800,
         {},
         true},
        {"a sampler two seconds behind once (no proof either way)",
         {{0, 0}, {1, 1000}, {2, 2000}, {3, 3000}, {4, 4000}, {5, 5000}, {6, 6000}},
         2100,
         6300,
         {},
         false},
        {"a lone sample of the digits being drawn",
         {{0, 0}, {1, 1000}, {2, 2000}, {3, 3000}, {4, 4000}},
         200,
         4800,
         {2000},
         false},
        {"the digits unreadable for two samples",
         {{0, 0}, {1, 1000}, {2, 2000}, {3, 3000}, {4, 4000}},
         200,
         4800,
         {2000, 2200},
         true},
    };
    for (const Case& c : cases) {
        std::vector<SecondsSample> samples;
        for (int at = 0; at <= c.spanMillis; at += c.periodMillis) {
            int second = 0;
            for (const Shown& s : c.shown)
                if (s.fromMillis <= at) second = s.second;
            SecondsSample sample{int64_t(at) * 1000, int64_t(at) * 1000 + 1000,
                                 fields[size_t(second)]};
            for (int unread : c.unreadAtMillis)
                if (unread == at) sample.rgb = std::string(kSampleBytes, '\x55');
            samples.push_back(sample);
        }
        const SecondsVerdict verdict = judgeSeconds(samples, reader);
        EXPECT_EQ(!verdict.faults.empty(), c.fault) << c.name << ": " << verdict.summary();
    }
}

}  // namespace
}  // namespace tamo::testing
