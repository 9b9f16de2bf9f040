// SPDX-License-Identifier: GPL-2.0-or-later
// What the window tests ask the X server, as another client would:
//   x11-probe close WINDOW          a window manager's close button (WM_DELETE_WINDOW)
//   x11-probe destroy WINDOW        another program destroying the window
//   x11-probe grab WINDOW OUT.ppm   the window's pixels as the server holds them
//   x11-probe icon WINDOW OUT       _NET_WM_ICON: a "W H" line, then W*H 0xAARRGGBB words
//   x11-probe cursor 0 OUT          the pointer the server shows now (XFixes): a
//                                   "W H XHOT YHOT" line, then W*H 0xAARRGGBB words
//   x11-probe geometry WINDOW       "X Y W H MINW MINH": place and size on the screen,
//                                   and the smallest size the window accepts
//   x11-probe wait-geometry WINDOW X Y W H
//                                   returns once the window is W x H at X, Y (as
//                                   geometry gives them)
//   x11-probe mark 0                marks the root window (TAMO_PROBE_MARK): a
//                                   window manager's startup command, run once it
//                                   has started
//   x11-probe wait-mark 0           returns once the root window is marked
//   x11-probe class WINDOW          WM_CLASS: "NAME CLASS", what desktops pair with
//                                   their menu entries
//   x11-probe wait-window 0 TITLE   prints the first viewable window titled TITLE
//                                   (decimal) once there is one
//   x11-probe wait-class 0 CLASS    the same for the window of WM_CLASS class CLASS
//   x11-probe watch WINDOW X Y SCALE PERIOD_MS SECONDS OUT
//                                   samples the 16x16 frame pixels at window pixel
//                                   (X, Y), shown at SCALE, every PERIOD_MS for
//                                   SECONDS: a line "BEFORE AFTER HEX" each in OUT,
//                                   the steady clock in microseconds around the
//                                   sample and its RGB bytes. A sample that comes
//                                   late is taken at once and the next keeps to
//                                   the period's times.
// WINDOW is decimal, as xdotool prints it; the display is $DISPLAY.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int closeWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return sent ? 0 : 1;
}

unsigned char channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    while (!(mask & 1)) {
        mask >>= 1;
        pixel >>= 1;
    }
    return static_cast<unsigned char>((pixel & mask) * 255 / mask);
}

int grab(Display* display, Window window, const char* file) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return 1;
    FILE* out = std::fopen(file, "wb");
    if (!out) return 1;
    std::fprintf(out, "P6\n%d %d\n255\n", attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned char rgb[3] = {channel(pixel, image->red_mask),
                                          channel(pixel, image->green_mask),
                                          channel(pixel, image->blue_mask)};
            std::fwrite(rgb, 1, 3, out);
        }
    }
    XDestroyImage(image);
    return std::fclose(out) == 0 ? 0 : 1;
}

int icon(Display* display, Window window, const char* file) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
        !data || count < 2) {
        std::fprintf(stderr, "x11-probe: the window has no _NET_WM_ICON\n");
        return 1;
    }
    // 32-bit properties come as longs: width, height, then the pixels.
    const long* words = reinterpret_cast<const long*>(data);
    const unsigned long w = static_cast<unsigned long>(words[0]);
    const unsigned long h = static_cast<unsigned long>(words[1]);
    FILE* out = std::fopen(file, "wb");
    if (!out || count < 2 + w * h) return 1;
    std::fprintf(out, "%lu %lu\n", w, h);
    for (unsigned long i = 0; i < w * h; ++i) {
        const uint32_t pixel = static_cast<uint32_t>(words[2 + i]);
        std::fwrite(&pixel, 4, 1, out);
    }
    XFree(data);
    return std::fclose(out) == 0 ? 0 : 1;
}

int cursor(Display* display, const char* file) {
    int event = 0, error = 0;
    if (!XFixesQueryExtension(display, &event, &error)) {
        std::fprintf(stderr, "x11-probe: the server has no XFixes\n");
        return 1;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return 1;
    FILE* out = std::fopen(file, "wb");
    if (!out) return 1;
    std::fprintf(out, "%d %d %d %d\n", image->width, image->height, image->xhot, image->yhot);
    // The pixels come as longs, premultiplied ARGB.
    for (size_t i = 0; i < size_t(image->width) * size_t(image->height); ++i) {
        const uint32_t pixel = static_cast<uint32_t>(image->pixels[i]);
        std::fwrite(&pixel, 4, 1, out);
    }
    XFree(image);
    return std::fclose(out) == 0 ? 0 : 1;
}

// The window's place on the screen and size.
struct Place {
    int x = 0, y = 0, width = 0, height = 0;
};
bool placeOf(Display* display, Window window, Place& place) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    Window child = 0;
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &place.x, &place.y, &child);
    place.width = attributes.width;
    place.height = attributes.height;
    return true;
}

int geometry(Display* display, Window window) {
    Place place;
    if (!placeOf(display, window, place)) return 1;
    XSizeHints hints{};
    long supplied = 0;
    int minW = 0, minH = 0;
    if (XGetWMNormalHints(display, window, &hints, &supplied) && (hints.flags & PMinSize)) {
        minW = hints.min_width;
        minH = hints.min_height;
    }
    std::printf("%d %d %d %d %d %d\n", place.x, place.y, place.width, place.height, minW, minH);
    return 0;
}

// Looks again at each event of `mask` on `window` until `done` holds; also
// every tenth of a second, for what changes without telling the window (a
// window manager moving its frame).
template <typename Done>
int waitUntil(Display* display, Window window, long mask, Done done) {
    XSelectInput(display, window, mask);
    XSync(display, False);
    while (!done()) {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (XPending(display) == 0) poll(&connection, 1, 100);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    return 0;
}

int waitGeometry(Display* display, Window window, const Place& wanted) {
    return waitUntil(display, window, StructureNotifyMask, [&] {
        Place place;
        return placeOf(display, window, place) && place.x == wanted.x && place.y == wanted.y &&
               place.width == wanted.width && place.height == wanted.height;
    });
}

Atom markAtom(Display* display) {
    return XInternAtom(display, "TAMO_PROBE_MARK", False);
}

int mark(Display* display) {
    const unsigned char one = '1';
    XChangeProperty(display, DefaultRootWindow(display), markAtom(display), XA_STRING, 8,
                    PropModeReplace, &one, 1);
    XSync(display, False);
    return 0;
}

int waitMark(Display* display) {
    const Window root = DefaultRootWindow(display);
    return waitUntil(display, root, PropertyChangeMask, [&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool marked =
            XGetWindowProperty(display, root, markAtom(display), 0, 1, False, XA_STRING, &type,
                               &format, &count, &after, &data) == Success &&
            count == 1;
        if (data) XFree(data);
        return marked;
    });
}

// A window another client destroys while the tree is walked is no fault of the
// walk: its errors are passed over.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

bool titled(Display* display, Window window, const std::string& title) {
    XTextProperty name{};
    bool same = false;
    if (XGetTextProperty(display, window, &name, XInternAtom(display, "_NET_WM_NAME", False)) ||
        XGetWMName(display, window, &name)) {
        same = name.value && std::string(reinterpret_cast<const char*>(name.value),
                                         static_cast<size_t>(name.nitems)) == title;
        if (name.value) XFree(name.value);
    }
    return same;
}

bool ofClass(Display* display, Window window, const std::string& wanted) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool same = hint.res_class && wanted == hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return same;
}

// The first viewable window under `window` (itself included) that `wanted` takes.
template <typename Wanted>
Window findViewable(Display* display, Window window, Wanted wanted) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
        return 0;
    }
    if (wanted(window)) return window;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        found = findViewable(display, children[i], wanted);
    }
    if (children) XFree(children);
    return found;
}

// Waits on the server's news of windows mapped under the root, and looks again
// every tenth of a second (a window manager's frames hide their clients'),
// never giving up: the test's own limit ends a wait for a window that never comes.
template <typename Wanted>
int waitWindow(Display* display, Wanted wanted) {
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    Window found = 0;
    const int status = waitUntil(display, root, SubstructureNotifyMask, [&] {
        found = findViewable(display, root, wanted);
        return found != 0;
    });
    std::printf("%lu\n", static_cast<unsigned long>(found));
    return status;
}

int windowClass(Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return 1;
    std::printf("%s %s\n", hint.res_name ? hint.res_name : "",
                hint.res_class ? hint.res_class : "");
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return 0;
}

int64_t steadyMicros() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int watch(Display* display, Window window, int x, int y, int scale, int periodMillis, int seconds,
          const char* file) {
    constexpr int kSide = 16;
    FILE* out = std::fopen(file, "w");
    if (!out || scale < 1 || periodMillis < 1) return 1;
    const int64_t start = steadyMicros(), period = int64_t(periodMillis) * 1000;
    const int64_t end = start + int64_t(seconds) * 1000000;
    for (int64_t due = start; due <= end; due += period) {
        const int64_t now = steadyMicros();
        if (now > due + period) {
            due = now - (now - due) % period;  // the slots missed are not made up
        } else if (now < due) {
            const timespec wake{time_t(due / 1000000), long(due % 1000000) * 1000};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
        }
        const int64_t before = steadyMicros();
        XImage* image = XGetImage(display, window, x, y, unsigned(kSide * scale),
                                  unsigned(kSide * scale), AllPlanes, ZPixmap);
        const int64_t after = steadyMicros();
        if (!image) return 1;
        std::fprintf(out, "%lld %lld ", static_cast<long long>(before),
                     static_cast<long long>(after));
        for (int row = 0; row < kSide; ++row)
            for (int column = 0; column < kSide; ++column) {
                const unsigned long pixel = XGetPixel(image, column * scale, row * scale);
                std::fprintf(out, "%02x%02x%02x", channel(pixel, image->red_mask),
                             channel(pixel, image->green_mask), channel(pixel, image->blue_mask));
            }
        std::fputc('\n', out);
        XDestroyImage(image);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: x11-probe close|destroy|grab|icon|cursor|geometry WINDOW [FILE]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11-probe: cannot open the display\n");
        return 1;
    }
    const std::string what = argv[1];
    const Window window = std::strtoul(argv[2], nullptr, 10);
    int status = 2;
    if (what == "close") {
        status = closeWindow(display, window);
    } else if (what == "destroy") {
        XDestroyWindow(display, window);
        XSync(display, False);
        status = 0;
    } else if (what == "grab" && argc == 4) {
        status = grab(display, window, argv[3]);
    } else if (what == "cursor" && argc == 4) {
        status = cursor(display, argv[3]);
    } else if (what == "icon" && argc == 4) {
        status = icon(display, window, argv[3]);
    } else if (what == "geometry") {
        status = geometry(display, window);
    } else if (what == "wait-geometry" && argc == 7) {
        status = waitGeometry(
            display, window,
            {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])});
    } else if (what == "mark") {
        status = mark(display);
    } else if (what == "wait-mark") {
        status = waitMark(display);
    } else if (what == "class") {
        status = windowClass(display, window);
    } else if (what == "wait-window" && argc == 4) {
        const std::string title = argv[3];
        status = waitWindow(display, [&](Window w) { return titled(display, w, title); });
    } else if (what == "wait-class" && argc == 4) {
        const std::string wanted = argv[3];
        status = waitWindow(display, [&](Window w) { return ofClass(display, w, wanted); });
    } else if (what == "watch" && argc == 9) {
        status = watch(display, window, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                       std::atoi(argv[6]), std::atoi(argv[7]), argv[8]);
    }
    XCloseDisplay(display);
    return status;
}
