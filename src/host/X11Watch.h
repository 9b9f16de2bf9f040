#pragma once
// The X11 side of the window host, kept apart from the rest because Xlib's
// headers define names (None, Status...) the emulated PC uses.
#include <cstdint>

struct SDL_Window;

namespace tamo {

// The X window behind an SDL window; empty when SDL runs on another system.
struct X11Window {
    void* display = nullptr;
    unsigned long window = 0;
};

// The code of the SDL user event that reports an X request which failed; its
// data1 holds the X resource the request named.
inline constexpr int32_t kXRequestFailedEvent = 1;

// Told when the connection to the X server breaks (Xlib then stops sending).
class X11LossListener {
public:
    virtual void displayLost() = 0;

protected:
    ~X11LossListener() = default;
};

// Finds the X window and replaces Xlib's error handlers, which print a dump
// and end the process: a failed request becomes a kXRequestFailedEvent, and a
// broken connection is told to `listener`.
X11Window watchX11Window(SDL_Window* window, X11LossListener& listener);

// The size the X server gives the window; false when it cannot be asked.
bool x11WindowSize(const X11Window& window, int& width, int& height);

}  // namespace tamo
