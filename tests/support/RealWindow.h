// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The real SDL window under a virtual X server of the test's own: the server
// (with a window manager when asked), tamo in a window on it driven with
// xdotool and read back through the X11 probe, and the headless run of the
// same inputs to compare it with. What waits, waits for the program (its
// stderr, its frame log, the X server's answers), never for a time.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/IndexedPng.h"
#include "host/shared/Present.h"
#include "support/PngHeader.h"
#include "support/Process.h"
#include "support/ScreenPlaces.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"
#include "support/VirtualDisplay.h"

namespace tamo::testing {

inline constexpr const char* kClock = "fixed:1995-06-05T10:15:00";
inline constexpr int kLimitSeconds = VirtualDisplay::kLimitSeconds;

// The clock's start `late` minutes (under 45) after kClock's.
inline std::string clockStartingLater(int late) {
    return "fixed:1995-06-05T10:" + std::to_string(15 + late) + ":00";
}

// Reads a pipe as it fills, for waiting on what the program says.
class PipeReader {
public:
    explicit PipeReader(int fd) : fd_(fd) {}
    ~PipeReader() {
        if (fd_ >= 0) close(fd_);
    }
    // Reads until `text` has appeared after `from`; returns where, or npos at the
    // end of the pipe or the safety limit.
    size_t waitFor(const std::string& text, size_t from = 0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(kLimitSeconds);
        while (true) {
            size_t at = data_.find(text, from);
            if (at != std::string::npos) return at;
            if (fd_ < 0 || std::chrono::steady_clock::now() > deadline) return std::string::npos;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buffer[4096];
            ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                close(fd_);
                fd_ = -1;
            } else {
                data_.append(buffer, size_t(n));
            }
        }
    }
    // Everything up to the end of the pipe.
    const std::string& all() {
        waitFor(std::string(1, '\0'));
        return data_;
    }
    const std::string& sofar() const { return data_; }
    // Whether the pipe has ended (the writer closed it).
    bool ended() const { return fd_ < 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
    std::string data_;
};

// The program's frame log (TAMO_FRAME_LOG: a line for each key and frame,
// its first word what happened), read as it grows; inotify tells of each
// line written.
class FrameLog {
public:
    explicit FrameLog(fs::path file)
        : file_(std::move(file)), watch_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        // The folder is watched: the program makes the file.
        if (watch_ >= 0)
            inotify_add_watch(watch_, file_.parent_path().c_str(), IN_CREATE | IN_MODIFY);
    }
    ~FrameLog() {
        if (watch_ >= 0) close(watch_);
    }
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    const fs::path& file() const { return file_; }
    // The whole lines written so far.
    const std::vector<std::string>& lines() {
        std::ifstream in(file_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(read_));
        const std::string more{std::istreambuf_iterator<char>(in), {}};
        size_t start = 0;
        for (size_t end = 0; (end = more.find('\n', start)) != std::string::npos; start = end + 1)
            lines_.push_back(more.substr(start, end - start));
        read_ += start;
        return lines_;
    }
    // How many lines say `what`.
    int count(std::string_view what) {
        const auto& all = lines();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& line) {
            return line.starts_with(what) && line.size() > what.size() && line[what.size()] == ' ';
        }));
    }
    // Waits until `done` holds, looking again at each write; false when the
    // safety limit came first.
    template <class Done>
    bool waitUntil(Done done) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(kLimitSeconds);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || watch_ < 0) return false;
            pollfd p{watch_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char events[4096];
            while (read(watch_, events, sizeof events) > 0) {
            }
        }
        return true;
    }

private:
    fs::path file_;
    int watch_;
    size_t read_ = 0;
    std::vector<std::string> lines_;
};

// Whether a key held down repeats on the server. Only a test of a held key
// wants it: elsewhere a release that comes late on a loaded machine would
// repeat a key the test typed once.
enum class HeldKeys { Once, Repeat };

// A virtual X server of the test's own, with a window manager when asked.
class XServer : public VirtualDisplay {
public:
    XServer(const std::string& size, bool windowManager, HeldKeys held = HeldKeys::Once)
        // Quicker than the program's step over a month, whatever the speed.
        : VirtualDisplay(size,
                         held == HeldKeys::Once
                             ? std::vector<std::string>{"-r"}
                             : std::vector<std::string>{"-ardelay", "200", "-arinterval", "10"}) {
        if (!VirtualDisplay::ready() || !windowManager) return;
        RunOptions options;
        options.env = {{"DISPLAY", name()}};
        // Managing once its start-up is over, when it runs its startup
        // command: the probe marks the root window. It names itself there
        // much earlier, and a window mapped meanwhile may never be managed;
        // a window of the probe's mapped to see would leave a frame that
        // goes while a search walks the tree.
        wm_ = startProcess({"openbox", "--sm-disable", "--startup", "'" + kX11Probe + "' mark 0"},
                           options, logFd(), logFd());
        wmReady_ = probe({"wait-mark", "0"}).status == 0;
    }
    ~XServer() { stop(); }
    // Ends the window manager and the server.
    void stop() {
        if (wm_ > 0) {
            kill(wm_, SIGTERM);
            waitpid(wm_, nullptr, 0);
            wm_ = -1;
        }
        VirtualDisplay::stop();
    }
    bool ready() const { return VirtualDisplay::ready() && (wm_ < 0 || wmReady_); }

private:
    pid_t wm_ = -1;
    bool wmReady_ = false;
};

struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;  // 3 a pixel
    std::array<uint8_t, 3> at(int x, int y) const {
        const uint8_t* p = &bytes[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return {p[0], p[1], p[2]};
    }
};

inline Rgb readPpm(const fs::path& file) {
    Rgb image;
    std::string data = readFile(file);
    std::istringstream header(data);
    std::string magic;
    int maxValue = 0;
    header >> magic >> image.width >> image.height >> maxValue;
    const size_t start = size_t(header.tellg()) + 1;
    if (magic != "P6" || data.size() < start + size_t(image.width) * size_t(image.height) * 3)
        return {};
    image.bytes.assign(data.begin() + long(start), data.end());
    return image;
}

inline Rgb fromPng(const fs::path& file) {
    const RgbaImage png = readPngRgba(file);
    Rgb image{png.width, png.height, {}};
    for (size_t i = 0; i < png.rgba.size(); i += 4)
        image.bytes.insert(image.bytes.end(), png.rgba.begin() + long(i),
                           png.rgba.begin() + long(i) + 3);
    return image;
}

// The clock's seconds digits run on with real time in the window and with
// simulated time headless: the one place the two may differ.
inline bool inSeconds(int x, int y) {
    return x >= 240 && x < 256 && y >= 80 && y < 96;
}

// Where `shot` (640x480) differs from `expected` outside the seconds; empty when equal.
inline std::string differences(const Rgb& shot, const Rgb& expected) {
    if (shot.width != expected.width || shot.height != expected.height)
        return "sizes differ: " + std::to_string(shot.width) + "x" + std::to_string(shot.height) +
               " and " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
    int count = 0;
    std::string first;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (!inSeconds(x, y) && shot.at(x, y) != expected.at(x, y)) {
                if (count++ == 0) first = std::to_string(x) + "," + std::to_string(y);
            }
    return count == 0 ? "" : std::to_string(count) + " pixels differ, the first at " + first;
}

// The window's pixels brought back to 640x480: each scale x scale block must
// be one colour, and everything around the picture black.
inline std::string unscale(const Rgb& window, Rgb& frame) {
    const Letterbox box = fitLetterbox(window.width, window.height, 640, 480);
    frame = Rgb{640, 480, std::vector<uint8_t>(640 * 480 * 3)};
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const int fx = (x - box.x) / box.scale, fy = (y - box.y) / box.scale;
            const bool inside = x >= box.x && y >= box.y && fx < 640 && fy < 480;
            const auto pixel = window.at(x, y);
            if (!inside) {
                if (pixel != std::array<uint8_t, 3>{0, 0, 0})
                    return "the border is not black at " + std::to_string(x) + "," +
                           std::to_string(y);
                continue;
            }
            uint8_t* out = &frame.bytes[(size_t(fy) * 640 + size_t(fx)) * 3];
            if ((x - box.x) % box.scale == 0 && (y - box.y) % box.scale == 0) {
                std::copy(pixel.begin(), pixel.end(), out);
            } else if (!inSeconds(fx, fy) && !std::equal(pixel.begin(), pixel.end(), out)) {
                return "the block of " + std::to_string(fx) + "," + std::to_string(fy) +
                       " is not one colour";
            }
        }
    }
    return "";
}

// One input, as xdotool gives it to the window and as a script gives it to a
// headless run. Positions are in 640x480; the window maps them.
struct Input {
    std::string script;             // a script line
    std::vector<std::string> keys;  // xdotool key names, or
    int clickX = -1, clickY = -1;   // a left click
    std::string button = "1";
};
inline Input key(const std::string& script, const std::string& xkey) {
    return Input{"key " + script, {xkey}};
}
inline Input click(int x, int y) {
    return Input{"click " + std::to_string(x) + " " + std::to_string(y), {}, x, y};
}
// A left click in the middle of a click area, a picture or a city.
template <class Place>
Input click(const Place& place) {
    const layout::Point p = middleOf(place);
    return click(p.x, p.y);
}

// The pointer the X server shows, as the probe reads it.
struct Pointer {
    int width = 0, height = 0, xhot = -1, yhot = -1;
    std::vector<uint32_t> argb;
    bool operator==(const Pointer&) const = default;
    bool blank() const {
        return std::all_of(argb.begin(), argb.end(), [](uint32_t p) { return (p >> 24) == 0; });
    }
};
inline void PrintTo(const Pointer& p, std::ostream* os) {
    *os << p.width << "x" << p.height << " hot spot " << p.xhot << "," << p.yhot
        << (p.blank() ? ", blank" : "");
}
// How far a WindowRun waits before its constructor returns: until its window
// shows its first picture, or not at all (window() then stays empty).
enum class WindowStart { Shown, Started };

// tamo in a window on a server; what it says on stderr and in its frame log
// is read as it comes.
class WindowRun {
public:
    WindowRun(const VirtualDisplay& server, std::vector<std::string> args, const fs::path& library,
              const fs::path& state, const fs::path& pictures,
              const std::map<std::string, std::optional<std::string>>& extraEnv = {},
              Output output = Output::Captured, WindowStart start = WindowStart::Shown)
        : server_(server) {
        RunOptions options;
        options.output = output;
        options.env = {{"DISPLAY", server.name()},
                       {"WAYLAND_DISPLAY", std::nullopt},
                       {"SDL_VIDEODRIVER", std::nullopt},
                       {"XDG_PICTURES_DIR", pictures.string()},
                       {"TAMO_FRAME_LOG", frames_.file().string()}};
        for (const auto& [name, value] : extraEnv) options.env[name] = value;
        options.cwd = library;
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        std::vector<std::string> argv{(kBinDir / "tamo").string(), "--state-dir", state.string(),
                                      "--clock", kClock};
        argv.insert(argv.end(), args.begin(), args.end());
        started_ = std::chrono::steady_clock::now();
        pid_ = startProcess(argv, options, out[1], err[1]);
        close(out[1]);
        close(err[1]);
        out_ = std::make_unique<PipeReader>(out[0]);
        err_ = std::make_unique<PipeReader>(err[0]);
        if (start == WindowStart::Shown) waitUntilShown();
    }
    ~WindowRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Waits for the window; false when it never showed a picture.
    bool waitUntilShown() {
        window_ = server_.waitForWindow("TAMO");
        // The window is mapped before SDL gives it its smallest size and icon:
        // it is ready once its first picture is shown.
        if (!frames_.waitUntil([&] { return frames_.count("frame") > 0; })) window_.clear();
        return !window_.empty();
    }
    pid_t pid() const { return pid_; }
    const std::string& window() const { return window_; }
    PipeReader& err() { return *err_; }
    FrameLog& frames() { return frames_; }
    // Whole minutes since the program started, at most: how far its clock,
    // which runs on in real time, may be ahead of kClock's minute.
    int minutesRun() const {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(
                                    std::chrono::steady_clock::now() - started_)
                                    .count());
    }

    RunResult xdotool(std::vector<std::string> args) const {
        args.insert(args.begin(), "xdotool");
        return server_.run(args);
    }
    RunResult probe(const std::vector<std::string>& args) const { return server_.probe(args); }
    // The window's place and size, and the smallest size it takes.
    std::array<int, 6> geometry() const {
        std::array<int, 6> g{};
        std::istringstream(probe({"geometry", window_}).out) >> g[0] >> g[1] >> g[2] >> g[3] >>
            g[4] >> g[5];
        return g;
    }

    // Everything given so far, for the headless run to replay.
    const std::vector<Input>& given() const { return given_; }

    void give(const Input& input) {
        given_.push_back(input);
        if (!input.keys.empty()) {
            // Typed as on the keyboard (XTEST), to the window with the focus.
            std::vector<std::string> args{"windowfocus", "--sync", window_, "key"};
            args.insert(args.end(), input.keys.begin(), input.keys.end());
            RunResult r = xdotool(args);
            EXPECT_EQ(r.status, 0) << r.err;
            return;
        }
        const auto g = geometry();
        const Letterbox box = fitLetterbox(g[2], g[3], 640, 480);
        // The middle of the window pixels that show the frame pixel.
        const int x = box.x + input.clickX * box.scale + box.scale / 2;
        const int y = box.y + input.clickY * box.scale + box.scale / 2;
        RunResult r = xdotool({"mousemove", "--window", window_, std::to_string(x),
                               std::to_string(y), "click", input.button});
        EXPECT_EQ(r.status, 0) << r.err;
    }

    // F12, once the program has taken what came before: the file it wrote.
    fs::path screenshot() {
        size_t from = err_->sofar().size();
        RunResult r = xdotool({"windowfocus", "--sync", window_, "key", "F12"});
        EXPECT_EQ(r.status, 0) << r.err;
        return screenshotSaid(from);
    }
    // The file the first screenshot stderr tells of after `from` names, once
    // told, with `from` moved past the line; empty at the end or the safety limit.
    fs::path screenshotSaid(size_t& from) {
        const std::string said = "tamo: screenshot written to ";
        const size_t at = err_->waitFor(said, from);
        if (at == std::string::npos) return {};
        const size_t end = err_->waitFor("\n", at);
        from = end;
        return err_->sofar().substr(at + said.size(), end - at - said.size());
    }
    // The pointer the X server shows now, read through `scratch`; none when
    // the probe cannot say.
    Pointer pointer(const fs::path& scratch) const {
        Pointer p;
        if (probe({"cursor", "0", scratch.string()}).status != 0) return p;
        const std::string data = readFile(scratch);
        std::istringstream(data) >> p.width >> p.height >> p.xhot >> p.yhot;
        const size_t start = data.find('\n') + 1;
        p.argb.resize(size_t(p.width) * size_t(p.height));
        if (data.size() == start + p.argb.size() * 4)
            std::memcpy(p.argb.data(), data.data() + start, p.argb.size() * 4);
        return p;
    }
    // What the X server shows in the window, brought back to 640x480.
    Rgb grab(const fs::path& file) {
        RunResult r = probe({"grab", window_, file.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        Rgb frame;
        const std::string problem = unscale(readPpm(file), frame);
        EXPECT_EQ(problem, "");
        return frame;
    }

    RunResult finish() {
        RunResult result = finishProcess(pid_, out_->release(), err_->release(), kLimitSeconds);
        result.err = err_->sofar() + result.err;
        pid_ = -1;
        return result;
    }

private:
    TempDir logFolder_;
    FrameLog frames_{logFolder_ / "frames"};
    const VirtualDisplay& server_;
    std::chrono::steady_clock::time_point started_;
    pid_t pid_ = -1;
    std::string window_;
    std::unique_ptr<PipeReader> out_, err_;
    std::vector<Input> given_;
};

// The run ends with status 0; stderr says why not (a sanitizer's report, say).
inline void expectCleanEnd(WindowRun& run) {
    const RunResult r = run.finish();
    EXPECT_EQ(r.status, 0) << r.err;
}

// The headless run of the same inputs on `clock`: those before, then a
// screenshot after each of `inputs`.
inline std::vector<Rgb> headlessShots(const std::vector<Input>& before,
                                      const std::vector<Input>& inputs, const std::string& clock,
                                      const fs::path& library, const fs::path& work) {
    std::string script;
    for (const Input& input : before) script += input.script + "\n";
    for (size_t i = 0; i < inputs.size(); ++i)
        script += inputs[i].script + "\nscreenshot " +
                  (work / ("h" + std::to_string(i) + ".png")).string() + "\n";
    std::ofstream(work / "inputs.script") << script;
    TempDir state;
    RunResult r =
        runTamo({"--headless", "--clock", clock, "--script", (work / "inputs.script").string()},
                library, state.path());
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Rgb> shots;
    for (size_t i = 0; i < inputs.size(); ++i)
        shots.push_back(fromPng(work / ("h" + std::to_string(i) + ".png")));
    return shots;
}

inline const std::regex kExitLine("^\\d\\d-\\d\\d-\\d{4} {59}\\d\\d:\\d\\d:\\d\\d$");

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveVirtualDisplay()) GTEST_SKIP() << "Xvfb, xdotool or the X11 probe is missing";
        libraryFile = kBinDir / "tamo.gsl";
        ASSERT_TRUE(fs::exists(libraryFile)) << "the build packs tamo.gsl";
        fs::copy_file(libraryFile, library.path() / "tamo.gsl");
    }
    // Gives each input to the window and checks the F12 file and the window's
    // pixels against the headless run after each one. The window's clock runs
    // on in real time: a run slower than a minute may show what a headless
    // run started that many minutes later shows.
    void expectSameAsHeadless(WindowRun& run, const std::vector<Input>& inputs, const char* what) {
        const std::vector<Input> before = run.given();
        std::vector<std::vector<Rgb>> expected;  // by minutes late
        auto expectedLate = [&](int late) -> const std::vector<Rgb>& {
            while (static_cast<int>(expected.size()) <= late)
                expected.push_back(headlessShots(before, inputs,
                                                 clockStartingLater(int(expected.size())),
                                                 library.path(), work.path()));
            return expected[size_t(late)];
        };
        for (size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(std::string(what) + ": after '" + inputs[i].script + "'");
            run.give(inputs[i]);
            const fs::path file = run.screenshot();
            ASSERT_FALSE(file.empty()) << run.err().sofar();
            auto differs = [&](const Rgb& shot) {
                std::string first = differences(shot, expectedLate(0)[i]);
                for (int late = 1; !first.empty() && late <= run.minutesRun(); ++late)
                    if (differences(shot, expectedLate(late)[i]).empty()) return std::string();
                return first;
            };
            EXPECT_EQ(differs(fromPng(file)), "") << "F12's file";
            EXPECT_EQ(differs(run.grab(work.path() / "grab.ppm")), "") << "the window";
        }
    }

    fs::path libraryFile;
    TempDir library, state, work, pictures;
};

}  // namespace tamo::testing
