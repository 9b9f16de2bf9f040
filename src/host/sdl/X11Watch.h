// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The X11 side of the window host, kept apart from the rest because Xlib's
// headers define names (None, Status...) the emulated PC uses.
#include <SDL_rect.h>

#include <cstdint>

struct SDL_Window;

namespace tamo {

// The X window behind an SDL window; empty when SDL runs on another system.
struct X11Window {
    void* display = nullptr;
    unsigned long window = 0;
    void* visual = nullptr;  // how its pixels are laid out
    int depth = 0;
    void* gc = nullptr;  // for putting pixels in, made when first needed
};

// Told what goes wrong on the X connection, from inside Xlib: keep it short.
class X11Listener {
public:
    // A request naming `resource` failed (the window destroyed by another client).
    virtual void xRequestFailed(unsigned long resource) = 0;
    // The connection broke; Xlib sends nothing from now on. True when the
    // host can go on from where Xlib is (reading events, pushing pixels: the
    // call returns and the host leaves in order). False, and wherever the
    // host has not said so, Xlib would wait for ever on the dead connection
    // (as it does for a window to be mapped or unmapped): the process says
    // why and ends there, with status 1.
    virtual bool displayLost() = 0;

protected:
    ~X11Listener() = default;
};

// Replaces Xlib's error handlers, which print a dump and end the process
// (a connection that breaks with no listener yet, while SDL starts or opens
// the window, is said in one line and ends the process with status 1).
// Called before SDL starts its video, so that SDL, which puts back the
// handlers it found when it stops, puts back these.
void installX11ErrorHandlers();

// Finds the X window; from now on the errors of its connection go to
// `listener` (until x11Forget).
X11Window watchX11Window(SDL_Window* window, X11Listener& listener);
// Unmaps the window and waits until the server has done so.
void x11Unmap(const X11Window& window);
// Stops telling the listener about the window's connection.
void x11Forget(const X11Window& window);

// Waits until the X server has answered every request sent so far, so that
// the errors they caused reach the handlers above while they are in place.
void x11Flush(const X11Window& window);

// Puts rectangles of a picture of 32-bit pixels laid out as the window's
// own (the window surface SDL made for it) into the window. The requests
// carry the pixels, so nothing waits for the server to have read them (SDL
// waits for its answer at every frame, a wake-up of its own). False when the
// window's pixels are not 32 bits: the caller pushes them its own way.
bool x11PutRects(X11Window& window, void* pixels, int width, int height, int pitch,
                 const SDL_Rect* rects, int count);
// The image x11PutRects sends (an XImage*, for XDestroyImage once its data is
// set to null: the pixels stay the caller's): the picture's 32-bit pixels as
// words in this machine's byte order, which Xlib turns into the server's
// where the two differ. Null when `display` lays `depth` out in other than
// 32 bits a pixel.
void* x11ImageOf(void* display, void* visual, int depth, void* pixels, int width, int height,
                 int pitch);

// Waits until the connection has something to read (or is broken) or
// `millis` have passed; events Xlib has already read end it at once.
void x11WaitForInput(const X11Window& window, int millis);

// Whether a window manager runs (one that has named itself on the root window).
bool x11HasWindowManager(const X11Window& window);

// The size the X server gives the window; false when it cannot be asked.
bool x11WindowSize(const X11Window& window, int& width, int& height);

}  // namespace tamo
