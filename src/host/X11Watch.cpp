/*
 * Turns Xlib's failure callbacks into things the host can handle: a failed request becomes an SDL
 * user event, a lost connection a call to the listener. Without TAMO_HAVE_X11 both functions
 * report that there is no X11 window.
 */
#include "host/X11Watch.h"

#include <SDL.h>

#ifdef TAMO_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace tamo {

#ifdef TAMO_HAVE_X11
namespace {

int onRequestFailed(Display*, XErrorEvent* error) {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = kXRequestFailedEvent;
    // The resource id travels as a number inside the pointer; it must not be dereferenced.
    event.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(error->resourceid));
    SDL_PushEvent(&event);
    return 0;
}

// Said by the host instead, in its own words.
int onConnectionError(Display*) {
    // Once this returns, Xlib calls the exit handler, here onConnectionLost in place of the
    // default that ends the process.
    return 0;
}

void onConnectionLost(Display*, void* listener) {
    static_cast<X11LossListener*>(listener)->displayLost();
}

}  // namespace

X11Window watchX11Window(SDL_Window* window, X11LossListener& listener) {
    SDL_SysWMinfo info;
    // SDL checks this version before filling the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    XSetErrorHandler(onRequestFailed);
    XSetIOErrorHandler(onConnectionError);
    // Xlib keeps the bare listener pointer, so the listener must outlive the connection.
    XSetIOErrorExitHandler(info.info.x11.display, onConnectionLost, &listener);
    return {info.info.x11.display, info.info.x11.window};
}

bool x11WindowSize(const X11Window& window, int& width, int& height) {
    if (!window.display) return false;
    XWindowAttributes attributes{};
    // Zero means failure; width and height then keep the caller's values.
    if (!XGetWindowAttributes(static_cast<Display*>(window.display), window.window, &attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

#else

X11Window watchX11Window(SDL_Window*, X11LossListener&) {
    return {};
}

bool x11WindowSize(const X11Window&, int&, int&) {
    return false;
}

#endif

}  // namespace tamo
