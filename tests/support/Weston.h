// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A weston compositor of a test's own: its X11 back end and pixman, in a
// virtual X server, which carries xdotool's keys and clicks to it and shows
// its pixels in its output window (1280x960 unless asked), its socket in a runtime folder
// of its own.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/RealWindow.h"

namespace tamo::testing {

inline constexpr const char* kWestonSocket = "wayland-tamo-test";

inline bool haveWeston() {
    return haveVirtualDisplay() && commandExists("weston");
}

// What weston's output is: its size in the compositor's points, and how many
// of the X server's pixels make one.
struct WestonOutput {
    int width = 1280, height = 960, scale = 1;
};

// weston on a virtual X server, its socket in a runtime folder of its own.
class Weston {
public:
    explicit Weston(const XServer& server, WestonOutput output = {})
        : display_(server.name()), output_(output) {
        fs::permissions(runtime_.path(), fs::perms::owner_all, fs::perm_options::replace);
        log_ = std::fopen((runtime_.path() / "weston.log").c_str(), "w");
        RunOptions options;
        options.env = {{"DISPLAY", display_},
                       {"XDG_RUNTIME_DIR", runtime_.path().string()},
                       {"WAYLAND_DISPLAY", std::nullopt}};
        pid_ = startProcess(
            {"weston", "--backend=x11-backend.so", "--use-pixman", "--idle-time=0",
             "--width=" + std::to_string(output.width), "--height=" + std::to_string(output.height),
             "--scale=" + std::to_string(output.scale), std::string("--socket=") + kWestonSocket},
            options, fileno(log_), fileno(log_));
        // Ready once its output window shows on the X server (its socket
        // takes clients from before then).
        RunResult shown = runX({kX11Probe, "wait-class", "0", "Weston Compositor"});
        window_ = shown.out.substr(0, shown.out.find('\n'));
        // It has the X server's keyboard from the start, and follows the
        // pointer from when it first comes in (the pointer is put outside:
        // one already in when the window maps is never followed). The X
        // screen is larger than the output window.
        runX({"xdotool", "windowfocus", "--sync", window_, "mousemove",
              std::to_string(output.width * output.scale + 100),
              std::to_string(output.height * output.scale + 100)});
    }
    ~Weston() {
        stop();
        if (log_) std::fclose(log_);
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    bool ready() const { return pid_ > 0 && !window_.empty(); }
    // The output's pixels to a frame pixel of a fullscreen window.
    int frameScale() const { return output_.width * output_.scale / 640; }
    const std::string& window() const { return window_; }
    const fs::path& runtime() const { return runtime_.path(); }
    std::string log() const { return readFile(runtime_.path() / "weston.log"); }

    RunResult runX(const std::vector<std::string>& argv) const {
        RunOptions options;
        options.env = {{"DISPLAY", display_}};
        options.limitSeconds = kLimitSeconds;
        return runProcess(argv, options);
    }
    // What the compositor shows, as its output window on the X server holds it.
    Rgb grab(const fs::path& file) const {
        if (runX({kX11Probe, "grab", window_, file.string()}).status != 0) return {};
        return readPpm(file);
    }

private:
    std::string display_;
    WestonOutput output_;
    TempDir runtime_;
    pid_t pid_ = -1;
    std::string window_;
    std::FILE* log_ = nullptr;
};

// tamo fullscreen in the compositor's 1280x960 output: the frame at scale 2
// from its corner. The X server is named too, as in a desktop's session: the
// driver is chosen, not the only one there. Its output and errors are read
// as they come.
struct WestonRun {
    pid_t pid = -1;
    std::unique_ptr<PipeReader> out, err;
};
inline WestonRun startOnWeston(const Weston& weston, const XServer& server, const fs::path& library,
                               const fs::path& state, const fs::path& pictures) {
    RunOptions options;
    options.env = {{"DISPLAY", server.name()},
                   {"WAYLAND_DISPLAY", kWestonSocket},
                   {"XDG_RUNTIME_DIR", weston.runtime().string()},
                   {"SDL_VIDEODRIVER", std::nullopt},
                   {"XDG_PICTURES_DIR", pictures.string()}};
    options.cwd = library;
    WestonRun run;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return run;
    run.pid = startProcess({(kBinDir / "tamo").string(), "--state-dir", state.string(), "--clock",
                            kClock, "--fullscreen"},
                           options, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    run.out = std::make_unique<PipeReader>(out[0]);
    run.err = std::make_unique<PipeReader>(err[0]);
    return run;
}

}  // namespace tamo::testing
