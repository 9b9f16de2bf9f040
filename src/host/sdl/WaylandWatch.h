// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The Wayland side of the window host. SDL 2 gives a window a surface of
// plain memory on X11 but on Wayland only through OpenGL: the host hands the
// window's Wayland surface buffers of its own in shared memory instead, which
// the compositor reads, so no OpenGL library is loaded there either. It also
// tells when the connection to the compositor broke.
#include <SDL_rect.h>

#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Surface;

namespace tamo {

// Whether the compositor the environment names takes a new connection: one
// that has gone makes opening a window fail with a reason that is not this.
bool waylandCompositorAnswers();

// While it lives, ends the process, saying why, once the compositor the
// environment names goes away. SDL 2.26 opens a window on Wayland by
// dispatching until the compositor has configured it, and goes on for ever,
// at full speed, when the compositor is gone: the watch, on a connection of
// its own and a thread of its own, is there to end that.
class WaylandWatchdog {
public:
    WaylandWatchdog();
    ~WaylandWatchdog();
    WaylandWatchdog(const WaylandWatchdog&) = delete;
    WaylandWatchdog& operator=(const WaylandWatchdog&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

class WaylandCanvas {
public:
    // The canvas of a window SDL runs on Wayland; null, with why in `why`,
    // when it cannot be had.
    static std::unique_ptr<WaylandCanvas> of(SDL_Window* window, std::string& why);
    virtual ~WaylandCanvas() = default;

    // Buffers of `width` x `height` pixels, new and black when the size
    // changes or `black` asks, shown `scale` pixels to the window's point
    // (the output's scale: the compositor shows each pixel as one of its
    // own); false, and why, when there is no memory for them.
    virtual bool resize(int width, int height, int scale, bool black, std::string& why) = 0;
    // Where to draw the next frame: 32-bit pixels holding what was last shown.
    // Null while the compositor still reads every buffer there is.
    virtual SDL_Surface* drawing() = 0;
    // Shows the drawing, of which `rects` changed.
    virtual void show(const SDL_Rect* rects, int count) = 0;
    // The connection to the compositor broke.
    virtual bool lost() const = 0;
};

}  // namespace tamo
