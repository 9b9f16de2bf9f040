// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Watching a real host's clock over time: the seconds digits sampled a few
// times a second, each sample stamped with the steady clock just before and
// just after it was taken, then read against the digits a headless run
// draws and judged on the durations between the changes the samples saw.
//
// A sampler on a busy machine falls behind: a sample comes late and the
// window in which a change happened widens. The judgement only fails what the
// samples prove: a second seen at two moments more than the limit apart, a
// second shown longer than the limit where both its changes were pinned down
// closely, a second left out where the samples came close enough together to
// have caught it. A late sampler can make none of these false.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/IndexedPng.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace tamo::testing {

// The seconds field: two 8x16 cells at text row 6, column 31.
inline constexpr int kSecondsX = 240, kSecondsY = 80;
inline constexpr int kCellWidth = 8, kCellHeight = 16;
inline constexpr int kSecondsWidth = 2 * kCellWidth;
// A sample: the field's 16x16 frame pixels as RGB, row by row.
inline constexpr size_t kSampleBytes = size_t(kSecondsWidth) * kCellHeight * 3;

// How often the watchers sample, and for how long; what the judgement allows.
inline constexpr int kSamplePeriodMillis = 200;
inline constexpr int kWatchSeconds = 40;
// The watch's length: kWatchSeconds, or TAMO_WATCH_SECONDS seconds for a
// longer look (a measurement by hand).
inline int watchSeconds() {
    const char* asked = std::getenv("TAMO_WATCH_SECONDS");
    const int seconds = asked ? std::atoi(asked) : 0;
    return seconds > 0 ? seconds : kWatchSeconds;
}
inline constexpr int64_t kLongestShownMicros = 1400000;
// A change is pinned down when the samples around it are this close together.
inline constexpr int64_t kPinnedMicros = 300000;
// Each second left out between two samples would have been shown for less
// than this in the time between them.
inline constexpr int64_t kShortestShownMicros = 500000;

struct SecondsSample {
    int64_t before = 0, after = 0;  // steady-clock microseconds around the sample
    std::string rgb;                // kSampleBytes
};

// Samples as the watchers write them: a line "BEFORE AFTER HEX" each, HEX
// the RGB bytes.
inline std::vector<SecondsSample> readSecondsSamples(const fs::path& file) {
    std::vector<SecondsSample> samples;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        SecondsSample s;
        std::string hex;
        if (!(fields >> s.before >> s.after >> hex) || hex.size() != 2 * kSampleBytes) continue;
        for (size_t i = 0; i < hex.size(); i += 2)
            s.rgb.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        samples.push_back(std::move(s));
    }
    return samples;
}

// The seconds field of a screenshot, laid out as a watcher's sample is.
inline std::string secondsFieldOf(const RgbaImage& image) {
    std::string rgb;
    if (image.width < kSecondsX + kSecondsWidth || image.height < kSecondsY + kCellHeight)
        return rgb;
    for (int y = kSecondsY; y < kSecondsY + kCellHeight; ++y)
        for (int x = kSecondsX; x < kSecondsX + kSecondsWidth; ++x)
            for (int k = 0; k < 3; ++k)
                rgb.push_back(static_cast<char>(
                    image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4 + size_t(k)]));
    return rgb;
}

// The ten digits as the program draws them in a seconds cell, taken from
// headless screenshots of ten known times.
class SecondsReader {
public:
    // Screenshots of a headless run on `library` (a folder holding tamo.gsl)
    // at 10:15:00 to 10:15:09; empty digits when a run failed.
    static SecondsReader fromHeadless(const fs::path& library) {
        SecondsReader reader;
        TempDir work, state;
        for (int digit = 0; digit < 10; ++digit) {
            const fs::path shot = work / ("s" + std::to_string(digit) + ".png");
            std::ofstream(work / "shot.script") << "screenshot " << shot.string() << "\n";
            const RunResult r = runTamo(
                {"--headless", "--clock", "fixed:1995-06-05T10:15:0" + std::to_string(digit),
                 "--script", (work / "shot.script").string()},
                library, state.path());
            if (r.status != 0) return {};
            const RgbaImage image = readPngRgba(shot);
            reader.digits_[size_t(digit)] = cell(image, kSecondsX + kCellWidth);
            if (cell(image, kSecondsX) != reader.digits_[0]) return {};  // the tens show 0
        }
        return reader;
    }
    // Whether the ten digits were taken and differ from each other.
    bool ready() const {
        for (size_t i = 0; i < 10; ++i)
            for (size_t j = i + 1; j < 10; ++j)
                if (digits_[i].empty() || digits_[i] == digits_[j]) return false;
        return !digits_[9].empty();
    }
    // The seconds a sample shows; none when its cells are not two digits.
    std::optional<int> read(const std::string& rgb) const {
        if (rgb.size() != kSampleBytes) return std::nullopt;
        int value = 0;
        for (int c = 0; c < 2; ++c) {
            std::string cellBytes;
            for (int y = 0; y < kCellHeight; ++y)
                cellBytes.append(rgb, (size_t(y) * kSecondsWidth + size_t(c) * kCellWidth) * 3,
                                 size_t(kCellWidth) * 3);
            const auto found = std::find(digits_.begin(), digits_.end(), cellBytes);
            if (found == digits_.end()) return std::nullopt;
            value = value * 10 + static_cast<int>(found - digits_.begin());
        }
        return value < 60 ? std::optional<int>(value) : std::nullopt;
    }

private:
    static std::string cell(const RgbaImage& image, int left) {
        std::string bytes;
        if (image.width < left + kCellWidth || image.height < kSecondsY + kCellHeight) return bytes;
        for (int y = kSecondsY; y < kSecondsY + kCellHeight; ++y)
            for (int x = left; x < left + kCellWidth; ++x)
                for (int k = 0; k < 3; ++k)
                    bytes.push_back(static_cast<char>(
                        image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4 + size_t(k)]));
        return bytes;
    }
    std::array<std::string, 10> digits_;
};

// What the samples show of the clock.
struct SecondsVerdict {
    int samples = 0, unread = 0;
    int64_t spanMicros = 0;    // from the first sample to the last
    int changes = 0;           // changes the samples saw
    int advanced = 0;          // seconds the clock went on by, left-out ones included
    int pinned = 0;            // seconds whose both changes were pinned down
    int64_t longestShown = 0;  // the longest of those, as measured
    std::vector<std::string> faults;
    std::string summary() const {
        std::ostringstream out;
        out << samples << " samples over " << spanMicros / 1000 << " ms, " << unread << " unread; "
            << changes << " changes, " << advanced << " seconds on; longest shown "
            << longestShown / 1000 << " ms of " << pinned << " pinned down";
        for (const std::string& fault : faults) out << "\n  " << fault;
        return out.str();
    }
};

inline SecondsVerdict judgeSeconds(const std::vector<SecondsSample>& samples,
                                   const SecondsReader& reader) {
    SecondsVerdict verdict;
    verdict.samples = static_cast<int>(samples.size());
    if (samples.empty()) {
        verdict.faults.push_back("no samples");
        return verdict;
    }
    verdict.spanMicros = samples.back().after - samples.front().before;
    // Runs of samples that read the same.
    struct Run {
        int value;
        const SecondsSample *first, *last;
    };
    std::vector<Run> runs;
    // A lone sample that reads no two digits caught the program drawing them
    // (the screen shows the adapter's memory as the program writes it, as a
    // PC's did): a glimpse, not a fault. Two in a row are digits left unreadable.
    bool lastUnread = false;
    for (const SecondsSample& s : samples) {
        const std::optional<int> value = reader.read(s.rgb);
        if (!value) {
            ++verdict.unread;
            if (lastUnread)
                verdict.faults.push_back("the samples at " + std::to_string(s.before) +
                                         " and before show no two digits");
            lastUnread = true;
            continue;
        }
        lastUnread = false;
        if (!runs.empty() && runs.back().value == *value) {
            runs.back().last = &s;
        } else {
            runs.push_back({*value, &s, &s});
        }
    }
    auto ms = [](int64_t micros) { return std::to_string(micros / 1000) + " ms"; };
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
        const Run &run = runs[i], &next = runs[i + 1];
        ++verdict.changes;
        const int on = (next.value - run.value + 60) % 60;
        verdict.advanced += on;
        // The change came between these two moments.
        const int64_t gap = next.first->after - run.last->before;
        if (on > 1 && gap < (on - 1) * kShortestShownMicros)
            verdict.faults.push_back(
                std::to_string(on - 1) + " second(s) left out from " + std::to_string(run.value) +
                " to " + std::to_string(next.value) + ", samples " + ms(gap) + " apart");
        if (i == 0) continue;  // the first run's start was not seen
        const Run& previous = runs[i - 1];
        const int64_t seen = run.last->before - run.first->after;
        if (seen > kLongestShownMicros)
            verdict.faults.push_back(std::to_string(run.value) + " seen for " + ms(seen));
        const int64_t in = run.first->after - previous.last->before;
        const int64_t out = gap;
        if (in <= kPinnedMicros && out <= kPinnedMicros) {
            const int64_t shown = (next.first->after + run.last->before) / 2 -
                                  (run.first->after + previous.last->before) / 2;
            ++verdict.pinned;
            verdict.longestShown = std::max(verdict.longestShown, shown);
            if (shown > kLongestShownMicros)
                verdict.faults.push_back(std::to_string(run.value) + " shown for " + ms(shown));
        }
    }
    const int64_t wholeSeconds = verdict.spanMicros / 1000000;
    if (verdict.advanced < wholeSeconds - 2)
        verdict.faults.push_back("the seconds went on by " + std::to_string(verdict.advanced) +
                                 " in " + ms(verdict.spanMicros));
    return verdict;
}

}  // namespace tamo::testing
