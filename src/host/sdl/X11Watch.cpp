// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sdl/X11Watch.h"

#include <SDL.h>
#include <poll.h>

#include <bit>
#include <cstdio>
#include <cstdlib>

#ifdef TAMO_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace tamo {

#ifdef TAMO_HAVE_X11
namespace {

// The listener of a connection hangs on its root window, so the handlers,
// which Xlib gives no data of ours, find it without a global. Other
// connections (SDL opens one of its own) have none, and their errors are dropped.
constexpr XContext kListenerContext = 0x54414D4F;

// XFindContext looks in a table inside the client and sends nothing, which matters because an
// error handler must not make requests to the server.
X11Listener* listenerOf(Display* display) {
    XPointer found = nullptr;
    if (XFindContext(display, DefaultRootWindow(display), kListenerContext, &found) != 0)
        return nullptr;
    return reinterpret_cast<X11Listener*>(found);
}

// Returning is enough to carry on: Xlib ignores the value, and the failed request is simply lost.
int onRequestFailed(Display* display, XErrorEvent* error) {
    if (X11Listener* listener = listenerOf(display)) listener->xRequestFailed(error->resourceid);
    return 0;
}

// A run that cannot go on.
constexpr int kCannotGoOn = 1;

// Xlib calls this with the connection broken and, should it return, either
// ends the process in silence or (with an exit handler of ours) goes back
// into whatever it was doing: a wait for an event that will never come
// spins there for ever. It returns only where the listener can go on.
int onConnectionError(Display* display) {
    X11Listener* listener = listenerOf(display);
    if (listener && listener->displayLost()) return 0;
    // What the program printed reaches its output; the window is gone with the server.
    std::fflush(stdout);
    std::fputs("tamo: the connection to the display was lost\n", stderr);
    std::_Exit(kCannotGoOn);
}

// Keeps Xlib from ending the process once the handler above has returned.
void onConnectionLost(Display*, void*) {}

}  // namespace

void installX11ErrorHandlers() {
    XSetErrorHandler(onRequestFailed);
    XSetIOErrorHandler(onConnectionError);
}

// The listener is kept as a bare pointer in two places, so it must live until x11Forget. If the
// attributes cannot be read, visual stays null and x11PutRects returns false.
X11Window watchX11Window(SDL_Window* window, X11Listener& listener) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    Display* display = info.info.x11.display;
    XSaveContext(display, DefaultRootWindow(display), kListenerContext,
                 reinterpret_cast<XPointer>(&listener));
    XSetIOErrorExitHandler(info.info.x11.display, onConnectionLost, &listener);
    X11Window found{info.info.x11.display, info.info.x11.window};
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, found.window, &attributes)) {
        found.visual = attributes.visual;
        found.depth = attributes.depth;
    }
    return found;
}

// False keeps the events that arrive meanwhile in Xlib's queue.
void x11Flush(const X11Window& window) {
    if (window.display) XSync(static_cast<Display*>(window.display), False);
}

void x11Unmap(const X11Window& window) {
    if (!window.display) return;
    XUnmapWindow(static_cast<Display*>(window.display), window.window);
    XSync(static_cast<Display*>(window.display), False);
}

// Needs the connection still open. The struct is not cleared, so its gc must not be used
// afterwards.
void x11Forget(const X11Window& window) {
    if (!window.display) return;
    Display* display = static_cast<Display*>(window.display);
    if (window.gc) XFreeGC(display, static_cast<GC>(window.gc));
    XDeleteContext(display, DefaultRootWindow(display), kListenerContext);
    // Null puts back Xlib's default exit handler.
    XSetIOErrorExitHandler(display, nullptr, nullptr);
}

void* x11ImageOf(void* display, void* visual, int depth, void* pixels, int width, int height,
                 int pitch) {
    XImage* image =
        XCreateImage(static_cast<Display*>(display), static_cast<Visual*>(visual),
                     static_cast<unsigned>(depth), ZPixmap, 0, static_cast<char*>(pixels),
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, pitch);
    if (!image) return nullptr;
    if (image->bits_per_pixel != 32) {
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    // XCreateImage takes the server's order, which is not the pixels' own
    // when a big-endian program draws on a little-endian server.
    image->byte_order = std::endian::native == std::endian::big ? MSBFirst : LSBFirst;
    return image;
}

bool x11PutRects(X11Window& window, void* pixels, int width, int height, int pitch,
                 const SDL_Rect* rects, int count) {
    if (!window.display || !window.visual) return false;
    Display* display = static_cast<Display*>(window.display);
    auto* image = static_cast<XImage*>(
        x11ImageOf(display, window.visual, window.depth, pixels, width, height, pitch));
    if (!image) return false;
    if (!window.gc) window.gc = XCreateGC(display, window.window, 0, nullptr);
    if (window.gc) {
        for (int i = 0; i < count; ++i)
            XPutImage(display, window.window, static_cast<GC>(window.gc), image, rects[i].x,
                      rects[i].y, rects[i].x, rects[i].y, static_cast<unsigned>(rects[i].w),
                      static_cast<unsigned>(rects[i].h));
        XFlush(display);
    }
    image->data = nullptr;  // the pixels are the caller's
    XDestroyImage(image);
    return window.gc != nullptr;
}

void x11WaitForInput(const X11Window& window, int millis) {
    if (!window.display) return;
    Display* display = static_cast<Display*>(window.display);
    // Events already in Xlib's queue leave the socket quiet, so poll would sleep through them.
    // XPending also sends off waiting requests.
    if (XPending(display) > 0) return;
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    // Input, a broken connection and the timeout all end the wait alike; a negative `millis` would
    // wait without limit.
    poll(&ready, 1, millis);
}

bool x11HasWindowManager(const X11Window& window) {
    if (!window.display) return false;
    Display* display = static_cast<Display*>(window.display);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property still returns Success, with a count of 0, so the count decides.
    const bool named =
        XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        count == 1;
    if (data) XFree(data);
    return named;
}

bool x11WindowSize(const X11Window& window, int& width, int& height) {
    if (!window.display) return false;
    XWindowAttributes attributes{};
    // Asks the server and waits for its answer; on failure width and height are left untouched.
    if (!XGetWindowAttributes(static_cast<Display*>(window.display), window.window, &attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

#else

void installX11ErrorHandlers() {}

// False leaves the pushing to the caller.
bool x11PutRects(X11Window&, void*, int, int, int, const SDL_Rect*, int) {
    return false;
}

void* x11ImageOf(void*, void*, int, void*, int, int, int) {
    return nullptr;
}

void x11Flush(const X11Window&) {}

void x11Unmap(const X11Window&) {}

void x11Forget(const X11Window&) {}

// Answers true, unlike the X11 build given an empty window.
bool x11HasWindowManager(const X11Window&) {
    return true;
}

// The same empty window as when SDL runs on another system.
X11Window watchX11Window(SDL_Window*, X11Listener&) {
    return {};
}

void x11WaitForInput(const X11Window&, int) {}

bool x11WindowSize(const X11Window&, int&, int&) {
    return false;
}

#endif

}  // namespace tamo
