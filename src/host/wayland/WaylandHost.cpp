/*
 * Shows the emulated PC's graphics modes in a Wayland window and leaves text mode to the terminal.
 * The compositor's callbacks mostly note what they are told in Connection; service and sleep
 * dispatch them, handleInput turns the notes into queued keys and mouse states, and deliverInput
 * feeds those to the PC. The picture goes from the VGA's shown bytes through frame_ into a shared
 * buffer, by way of presentIfDue and present. modeChanged opens and closes the window, and a
 * change of size or scale reaches the drawing as layoutStale_, which layOut clears. Once `lost` is
 * set the connection is not read again.
 */
#include "host/wayland/WaylandHost.h"

#include <fcntl.h>
#include <libdecor.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "common/Environment.h"
#include "host/native/Screenshots.h"
#include "host/native/Terminal.h"
#include "host/shared/HostTime.h"
#include "host/wayland/ShmBuffer.h"
#include "host/wayland/WaylandKeys.h"
#include "platform/Pc.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace tamo {

namespace {

constexpr int kTitleBarPoints = 64;    // room left for a window's frame: its title bar
constexpr int kFrameSidesPoints = 16;  // and its edges, left and right

// The make code a physical key gives the PC; 0 when the PC has none. Shift,
// Ctrl and Alt give none, as in the SDL window.
uint8_t givenMakeCode(uint32_t code) {
    // A key the PC lacks and a modifier both come out as 0, which the key-up path takes as nothing
    // to release.
    const PcKey* key = pcKey(evdevKeyName(code));
    return key && key->kind != KeyKind::Modifier ? key->makeCode : 0;
}

}  // namespace

// What the compositor told, kept until the host looks at it.
struct WaylandEvent {
    enum class Kind : uint8_t { KeyDown, KeyUp, Motion, Button, Enter, Leave } kind;
    // Keys are numbered as in the kernel's input codes. xkbcommon numbers the same keys 8 higher,
    // hence the code + 8 in its calls.
    uint32_t code = 0;  // the key's input code, or the button's
    bool down = false;
    double x = 0, y = 0;  // the pointer, in the window's points
};

// Scale and size keep these defaults until the output's own events arrive; chooseScale takes a
// width of 0 as not known yet.
struct Output {
    wl_output* output = nullptr;
    // The registry's number for this output, by which its removal is announced.
    uint32_t name = 0;
    int scale = 1;
    int width = 0, height = 0;  // its current mode, in its pixels
    bool entered = false;       // the window is on it
};

// The proxies of one connection, the window's state and the notes of the callbacks. Its address is
// the listeners' `data`, so it must stay where it was allocated: connect hands on the pointer, not
// the object.
struct WaylandHost::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    // Held by pointer because each listener has its Output's address, which must not change when
    // the vector grows.
    std::vector<std::unique_ptr<Output>> outputs;

    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    // Null until a keymap has been compiled. Until then modifier() says false and character keys
    // type nothing.
    xkb_state* keys = nullptr;
    // Used until the compositor sends its own rate (repeats a second) and delay.
    int32_t repeatRate = 25, repeatDelayMillis = 600;

    // The window.
    wl_surface* surface = nullptr;
    // This and the next two belong to the path without libdecor; with it, `frame` is set and they
    // stay null.
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    // libdecor, where its plugin is there to draw a frame: the compositor's
    // own frame where it offers one, else the plugin's.
    libdecor* decor = nullptr;
    libdecor_frame* frame = nullptr;
    std::unique_ptr<ShmBuffer> buffers;
    // Whether the compositor has given this window its first size; openWindow waits for it.
    bool configured = false;
    int askedWidth = 0, askedHeight = 0;  // the last configure's size (0: ours to choose)
    bool askedFullscreen = false;
    int width = 640, height = 480;  // the window's size in points
    // The size last held outside fullscreen. It is taken again when the compositor leaves the size
    // to us, as it may on leaving fullscreen.
    int windowedWidth = 640, windowedHeight = 480;
    bool fullscreen = false;
    bool closeAsked = false;
    // Set by the callbacks for a new size or output; handleInput clears it and marks the layout
    // stale.
    bool sizeChanged = true;

    // The pointer over it.
    wl_surface* cursorSurface = nullptr;
    std::unique_ptr<ShmBuffer> cursorBuffers;
    // The serial of the latest entry into the window, which the compositor wants with a request to
    // set the pointer's picture.
    uint32_t enterSerial = 0;
    bool pointerIn = false;
    // What the pointer was last set to. None makes updatePointer set it afresh.
    enum class Pointer { None, Arrow, Hidden, Desktop } cursor = Pointer::None;
    // The desktop's own pointer, for the borders: the cursor theme's, loaded
    // when first wanted, at the output's scale.
    wl_cursor_theme* theme = nullptr;
    // The output scale the theme was loaded for; another scale means loading it again.
    int themeScale = 0;
    wl_surface* desktopSurface = nullptr;
    // The scale the arrow was last drawn at, 0 when it must be drawn again; with the two colours
    // it tells whether the picture still fits.
    int arrowScale = 0;
    uint32_t arrowColours[2] = {0, 0};

    // A held key the host repeats, as Wayland leaves to its clients.
    uint32_t repeatKey = 0;
    // On the clock of monotonicMicros, and of meaning only while repeatKey is not 0.
    int64_t repeatAtMicros = 0;

    std::vector<WaylandEvent> events;
    // Set when the connection fails and not cleared again. From then on libdecor is left alone and
    // dispatch refuses to run.
    bool lost = false;

    // Goes from what was made last to what was made first: the window, then the keymap, then the
    // globals, and the display at the end, since the proxies belong to it.
    ~Connection() {
        dropWindow();
        if (keys) xkb_state_unref(keys);
        if (keymap) xkb_keymap_unref(keymap);
        if (xkb) xkb_context_unref(xkb);
        // A broken connection's proxies are freed all the same: a request on a
        // display in error is not sent, and a destructor's proxy still goes.
        // libdecor's frame would talk to the compositor; it goes with the process.
        if (decor && !lost) libdecor_unref(decor);
        if (keyboard) wl_keyboard_destroy(keyboard);
        if (pointer) wl_pointer_destroy(pointer);
        if (seat) wl_seat_destroy(seat);
        for (const auto& o : outputs) wl_output_destroy(o->output);
        if (decorations) zxdg_decoration_manager_v1_destroy(decorations);
        if (wmBase) xdg_wm_base_destroy(wmBase);
        if (shm) wl_shm_destroy(shm);
        if (compositor) wl_compositor_destroy(compositor);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }

    // Takes down the window and its pointer pictures but keeps the connection, so that openWindow
    // can make another. `fullscreen` is left as it is: a window closed for text mode comes back
    // fullscreen if it was so.
    void dropWindow() {
        buffers.reset();
        cursorBuffers.reset();
        if (cursorSurface) wl_surface_destroy(cursorSurface);
        if (desktopSurface) wl_surface_destroy(desktopSurface);
        if (frame && !lost) libdecor_frame_unref(frame);
        // xdg-shell wants the role objects gone before what they were made from: the decoration
        // before the toplevel, that before the xdg_surface, and that before the wl_surface.
        if (decoration) zxdg_toplevel_decoration_v1_destroy(decoration);
        if (toplevel) xdg_toplevel_destroy(toplevel);
        if (xdgSurface) xdg_surface_destroy(xdgSurface);
        if (surface) wl_surface_destroy(surface);
        // Sent at once, because without a window service returns before it dispatches, and the old
        // window could stay on the screen through text mode.
        if (display && !lost) wl_display_flush(display);
        cursorSurface = nullptr;
        desktopSurface = nullptr;
        // After the surface that showed one of its buffers.
        if (theme) wl_cursor_theme_destroy(theme);
        theme = nullptr;
        themeScale = 0;
        frame = nullptr;
        decoration = nullptr;
        toplevel = nullptr;
        xdgSurface = nullptr;
        surface = nullptr;
        // The next window has to wait for a first size of its own.
        configured = false;
        cursor = Pointer::None;
        arrowScale = 0;
        pointerIn = false;
        repeatKey = 0;
        // Events still queued were meant for the window that is gone.
        events.clear();
    }

    // The scale of the outputs the window is on (the largest), or of the first.
    int outputScale() const {
        int scale = 0;
        for (const auto& o : outputs)
            if (o->entered) scale = std::max(scale, o->scale);
        // Before the window has entered an output the first one's scale is the best guess. With no
        // output at all the result is 1.
        if (scale == 0 && !outputs.empty()) scale = outputs.front()->scale;
        return std::max(1, scale);
    }

    // The descriptor is ours to close, whatever becomes of the keymap.
    void keymapGiven(uint32_t format, int fd, uint32_t size) {
        if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
            close(fd);
            return;
        }
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        // The mapping stays valid without the descriptor.
        close(fd);
        if (text == MAP_FAILED) return;
        xkb_keymap* made =
            xkb_keymap_new_from_string(xkb, static_cast<const char*>(text),
                                       XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        munmap(text, size);
        // The old keymap is given up only once the new one has compiled, so a text that does not
        // compile leaves the keyboard as it was.
        if (!made) return;
        if (keys) xkb_state_unref(keys);
        if (keymap) xkb_keymap_unref(keymap);
        keymap = made;
        // A new state has no modifier down; the next modifiers event brings it up to date.
        keys = xkb_state_new(keymap);
    }

    bool modifier(const char* name) const {
        // The answer is negative when the keymap has no modifier of that name, and that counts as
        // not held.
        return keys && xkb_state_mod_name_is_active(keys, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    }

    // The seat may report its capabilities again at any time, so this compares them with what is
    // held: a device already held is kept, a new one gets its listener, and one that has gone is
    // released.
    void seatHas(uint32_t capabilities) {
        const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
        const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
        if (hasKeyboard && !keyboard) {
            keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(keyboard, &kKeyboardListener, this);
        } else if (!hasKeyboard && keyboard) {
            wl_keyboard_release(keyboard);
            keyboard = nullptr;
        }
        if (hasPointer && !pointer) {
            pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(pointer, &kPointerListener, this);
        } else if (!hasPointer && pointer) {
            wl_pointer_release(pointer);
            pointer = nullptr;
        }
    }

    // libwayland keeps a listener's address instead of copying it, so these live as long as the
    // program.
    static const wl_registry_listener kRegistryListener;
    static const xdg_wm_base_listener kWmBaseListener;
    static const wl_output_listener kOutputListener;
    static const wl_seat_listener kSeatListener;
    static const wl_keyboard_listener kKeyboardListener;
    static const wl_pointer_listener kPointerListener;
    static const wl_surface_listener kSurfaceListener;
    static const xdg_surface_listener kXdgSurfaceListener;
    static const xdg_toplevel_listener kToplevelListener;
    static libdecor_interface kDecorInterface;
    static libdecor_frame_interface kFrameInterface;

    // The size and state the compositor gave, or ours when it leaves them to us.
    void applyConfigure(int askedW, int askedH, bool askedFull) {
        fullscreen = askedFull;
        // A first configure of 0 x 0 takes the size openWindow chose, for example 1280 x 960 at
        // scale 2.
        if (askedW > 0 && askedH > 0) {
            width = askedW;
            height = askedH;
            // A fullscreen size is not remembered, or leaving fullscreen would keep the window as
            // large as the screen.
            if (!fullscreen) {
                windowedWidth = width;
                windowedHeight = height;
            }
        } else {
            width = windowedWidth;
            height = windowedHeight;
        }
        configured = true;
        sizeChanged = true;
    }
};

namespace {

// Turns a listener's `data` back into the Connection it was registered with.
WaylandHost::Connection& self(void* data) {
    return *static_cast<WaylandHost::Connection*>(data);
}

}  // namespace

const wl_registry_listener WaylandHost::Connection::kRegistryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        Connection& c = self(data);
        const std::string_view is = interface;
        auto bind = [&](const wl_interface* kind, uint32_t most) {
            // A version above the offered one is a protocol error, and one above `most` could
            // bring events these listeners have no slot for.
            return wl_registry_bind(registry, name, kind, std::min(version, most));
        };
        // Version 4 brings wl_surface.damage_buffer, which ShmBuffer::show uses. An older
        // compositor stays unbound here, and connect then reports it as missing. The test for null
        // keeps the first global when one is offered twice.
        if (is == wl_compositor_interface.name && !c.compositor && version >= 4) {
            c.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
        } else if (is == wl_shm_interface.name && !c.shm) {
            c.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
        } else if (is == xdg_wm_base_interface.name && !c.wmBase) {
            c.wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
            xdg_wm_base_add_listener(c.wmBase, &kWmBaseListener, &c);
        } else if (is == zxdg_decoration_manager_v1_interface.name && !c.decorations) {
            c.decorations = static_cast<zxdg_decoration_manager_v1*>(
                bind(&zxdg_decoration_manager_v1_interface, 1));
        } else if (is == wl_seat_interface.name && !c.seat) {
            c.seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
            // The listener is in place before the next round trip, which brings the seat's
            // capabilities.
            wl_seat_add_listener(c.seat, &kSeatListener, &c);
        } else if (is == wl_output_interface.name && version >= 2) {
            // Outputs are collected, not limited to one. Version 2 is asked for because that is
            // where the scale event begins.
            auto o = std::make_unique<Output>();
            o->name = name;
            o->output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
            wl_output_add_listener(o->output, &kOutputListener, o.get());
            c.outputs.push_back(std::move(o));
        }
    },
    [](void* data, wl_registry*, uint32_t name) {
        Connection& c = self(data);
        // Looked up among the outputs alone; the removal of another global is passed over.
        auto gone = std::find_if(c.outputs.begin(), c.outputs.end(),
                                 [&](const auto& o) { return o->name == name; });
        if (gone == c.outputs.end()) return;
        wl_output_destroy((*gone)->output);
        c.outputs.erase(gone);
        // The window's scale may have come from this output.
        c.sizeChanged = true;
    },
};

// A compositor may take a client that leaves its pings unanswered for one that hangs.
const xdg_wm_base_listener WaylandHost::Connection::kWmBaseListener = {
    [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

// The slots follow the protocol's order: geometry, mode, done, scale, name, description. Unwanted
// ones are filled with empty functions, because libwayland aborts when an event meets a null slot.
const wl_output_listener WaylandHost::Connection::kOutputListener = {
    [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
       int32_t) {},
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
        // Modes that are merely supported say nothing of the size in use.
        if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
        auto* o = static_cast<Output*>(data);
        o->width = width;
        o->height = height;
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output*, int32_t factor) {
        static_cast<Output*>(data)->scale = std::max(1, static_cast<int>(factor));
    },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const wl_seat_listener WaylandHost::Connection::kSeatListener = {
    [](void* data, wl_seat*, uint32_t capabilities) { self(data).seatHas(capabilities); },
    [](void*, wl_seat*, const char*) {},
};

// Keys are only noted here, while the modifier state is updated at once. handleKey therefore sees
// the modifiers as they are after the whole dispatch. Leaving the window ends a repeat, since the
// release then goes to another window.
const wl_keyboard_listener WaylandHost::Connection::kKeyboardListener = {
    [](void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
        self(data).keymapGiven(format, fd, size);
    },
    [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
    [](void* data, wl_keyboard*, uint32_t, wl_surface*) { self(data).repeatKey = 0; },
    [](void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
        Connection& c = self(data);
        const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
        c.events.push_back(
            {down ? WaylandEvent::Kind::KeyDown : WaylandEvent::Kind::KeyUp, key, down});
    },
    [](void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
       uint32_t group) {
        Connection& c = self(data);
        // The compositor has worked out the masks already, so they are put in as they are, not
        // derived from key events.
        if (c.keys) xkb_state_update_mask(c.keys, depressed, latched, locked, 0, 0, group);
    },
    [](void* data, wl_keyboard*, int32_t rate, int32_t delay) {
        Connection& c = self(data);
        // A rate of 0 means keys do not repeat; handleInput tests for it before it starts a
        // repeat.
        c.repeatRate = rate;
        c.repeatDelayMillis = delay;
    },
};

// Positions and buttons count only while the pointer is over the window's own surface, which enter
// settles for the events that follow. The wheel and the grouping events have empty slots.
const wl_pointer_listener WaylandHost::Connection::kPointerListener = {
    [](void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        Connection& c = self(data);
        // The frame's surfaces are the decoration's own.
        c.pointerIn = surface == c.surface;
        if (!c.pointerIn) return;
        c.enterSerial = serial;
        c.cursor = Pointer::None;  // the compositor forgets the pointer's picture
        c.events.push_back(
            {WaylandEvent::Kind::Enter, 0, false, wl_fixed_to_double(x), wl_fixed_to_double(y)});
    },
    [](void* data, wl_pointer*, uint32_t, wl_surface*) {
        Connection& c = self(data);
        // This is the leave of one of the frame's surfaces, whose enter was not passed on either.
        if (!c.pointerIn) return;
        c.pointerIn = false;
        c.events.push_back({WaylandEvent::Kind::Leave});
    },
    [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        Connection& c = self(data);
        if (c.pointerIn)
            c.events.push_back({WaylandEvent::Kind::Motion, 0, false, wl_fixed_to_double(x),
                                wl_fixed_to_double(y)});
    },
    [](void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
        Connection& c = self(data);
        if (c.pointerIn)
            c.events.push_back(
                {WaylandEvent::Kind::Button, button, state == WL_POINTER_BUTTON_STATE_PRESSED});
    },
    [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
};

// Marks the outputs the window lies on, from which outputScale takes the largest scale. Moving to
// an output of another scale thus leads to a new layout.
const wl_surface_listener WaylandHost::Connection::kSurfaceListener = {
    [](void* data, wl_surface*, wl_output* output) {
        Connection& c = self(data);
        for (const auto& o : c.outputs)
            if (o->output == output) o->entered = true;
        c.sizeChanged = true;
    },
    [](void* data, wl_surface*, wl_output* output) {
        Connection& c = self(data);
        for (const auto& o : c.outputs)
            if (o->output == output) o->entered = false;
        c.sizeChanged = true;
    },
};

const xdg_surface_listener WaylandHost::Connection::kXdgSurfaceListener = {
    [](void* data, xdg_surface* surface, uint32_t serial) {
        Connection& c = self(data);
        // A configure must be acknowledged before the commit that answers it; that commit comes
        // with the next picture. The toplevel's configure has come before this event and left its
        // size and state in the asked fields.
        xdg_surface_ack_configure(surface, serial);
        c.applyConfigure(c.askedWidth, c.askedHeight, c.askedFullscreen);
    },
};

libdecor_interface WaylandHost::Connection::kDecorInterface = [] {
    // Value-initialised, so members that are not set here are null.
    libdecor_interface i{};
    i.error = [](libdecor*, libdecor_error, const char* message) {
        std::fprintf(stderr, "tamo: the window's frame: %s\n", message);
    };
    return i;
}();

libdecor_frame_interface WaylandHost::Connection::kFrameInterface = [] {
    libdecor_frame_interface i{};
    // libdecor gives size and state in one call, so they are applied directly and not by way of
    // the asked fields.
    i.configure = [](libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
        Connection& c = self(data);
        int width = 0, height = 0;
        if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height))
            width = height = 0;
        libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
        const bool full = libdecor_configuration_get_window_state(configuration, &state) &&
                          (state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
        c.applyConfigure(width, height, full);
        // The size sent back is the one applyConfigure settled on, which is ours when none was
        // given: the frame is drawn round that size. Committing it with the configuration also
        // acknowledges it.
        libdecor_state* content = libdecor_state_new(c.width, c.height);
        libdecor_frame_commit(frame, content, configuration);
        libdecor_state_free(content);
    };
    i.close = [](libdecor_frame*, void* data) { self(data).closeAsked = true; };
    // The frame's changes are tied to the content surface and show once that is committed.
    i.commit = [](libdecor_frame*, void* data) { wl_surface_commit(self(data).surface); };
    i.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
    return i;
}();

const xdg_toplevel_listener WaylandHost::Connection::kToplevelListener = {
    [](void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
        Connection& c = self(data);
        c.askedWidth = width;
        c.askedHeight = height;
        // The list names the states that hold now, so one that is absent has ended. Nothing takes
        // effect until the xdg_surface's configure closes the group.
        c.askedFullscreen = false;
        const auto* state = static_cast<const uint32_t*>(states->data);
        // The array's size is in bytes: 8 bytes are two states.
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
            if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) c.askedFullscreen = true;
    },
    [](void* data, xdg_toplevel*) { self(data).closeAsked = true; },
    [](void*, xdg_toplevel*, int32_t, int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

namespace {

// libdecor without a plugin says so on stderr and draws nothing: the host
// then asks the compositor for its frame itself.
bool decorationPluginInstalled() {
    const std::optional<std::string> asked = environmentValue("LIBDECOR_PLUGIN_DIR");
    // The environment's folder wins over the one built in; an empty value counts as unset.
    const std::string folder = asked && !asked->empty() ? *asked : TAMO_LIBDECOR_PLUGINS;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty walk instead of an
    // exception, and the answer is no.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".so") return true;
    return false;
}

}  // namespace

// Whether this host should be tried: a Wayland display must be named, and SDL_VIDEODRIVER must be
// unset, empty or "wayland". With "x11" the answer is no even in a Wayland session.
bool nativeWaylandWanted() {
    const std::optional<std::string> wayland = environmentValue("WAYLAND_DISPLAY");
    if (!wayland || wayland->empty()) return false;
    const std::optional<std::string> driver = environmentValue("SDL_VIDEODRIVER");
    return !driver || driver->empty() || *driver == "wayland";
}

// Returns null with `why` untouched when no display is reached or it is lost during the round
// trips, and with a reason when the compositor lacks something the window needs. Decorations, a
// seat and outputs may be absent.
std::unique_ptr<WaylandHost> WaylandHost::connect(WaylandOptions options, std::string& why) {
    auto c = std::make_unique<Connection>();
    c->display = wl_display_connect(nullptr);
    if (!c->display) return nullptr;
    c->registry = wl_display_get_registry(c->display);
    wl_registry_add_listener(c->registry, &Connection::kRegistryListener, c.get());
    // The globals, then what they say of themselves (outputs, the seat).
    for (int trip = 0; trip < 2; ++trip) {
        if (wl_display_roundtrip(c->display) < 0) {
            // Keeps the Connection's destructor from treating the display as still usable.
            c->lost = true;
            return nullptr;
        }
    }
    const char* missing = !c->compositor ? "wl_compositor 4"
                          : !c->shm      ? "wl_shm"
                          : !c->wmBase   ? "xdg_wm_base"
                                         : nullptr;
    if (missing) {
        why = std::string("the compositor offers no ") + missing;
        return nullptr;
    }
    c->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Made only with a plugin present; otherwise `decor` stays null and openWindow takes the
    // openToplevel path.
    if (decorationPluginInstalled())
        c->decor = libdecor_new(c->display, &Connection::kDecorInterface);
    return std::unique_ptr<WaylandHost>(new WaylandHost(options, std::move(c)));
}

WaylandHost::WaylandHost(WaylandOptions options, std::unique_ptr<Connection> connection)
    : EchoingHost(false),
      options_(options),
      c_(std::move(connection)),
      startMicros_(hostSteadyMicros()) {
    // Not a state yet but a wish: openWindow asks for fullscreen when it finds this set.
    c_->fullscreen = options.fullscreen;
}

WaylandHost::~WaylandHost() {
    // Needs the connection, so it comes before the reset. The Connection's destructor drops the
    // window once more, which then finds nothing left.
    closeWindow();
    c_.reset();
}

// Counts from the host's start. Repeat times, looks and the time of waking are compared on this
// clock, while lastChangeMicros_ is on the one without the start taken off.
int64_t WaylandHost::monotonicMicros() {
    return hostSteadyMicros() - startMicros_;
}

int64_t WaylandHost::localWallMicros() {
    return hostLocalWallMicros();
}

void WaylandHost::modeChanged(Pc&, ScreenMode mode) {
    mode_ = mode;
    if (c_->lost) return;
    // Text mode has no window. A change between two graphics modes keeps the window and lays the
    // new frame height out in it.
    if (mode == ScreenMode::Text) {
        closeWindow();
        return;
    }
    frameWidth_ = 640;
    frameHeight_ = mode == ScreenMode::Graphics640x350 ? 350 : 480;
    layoutStale_ = true;
    // Empty bytes stand for nothing shown yet: the next look takes the bytes even without a VGA
    // write and draws the whole frame.
    surfaceBytes_.clear();
    if (!c_->surface) openWindow();
}

// Picks the window's first size as a factor of 640 x 480 points. An output of 1920 x 1080 at scale
// 1 leaves 1904 x 1016, which holds factor 2. One of 3840 x 2160 at scale 2 has the same size in
// points and gives 2 as well.
int WaylandHost::chooseScale() const {
    // The output's size in points, less room for the frame.
    int width = 640 + kFrameSidesPoints, height = 480 + kTitleBarPoints;
    // The window is on no output yet, so the first one stands for the screen. Without a known mode
    // the starting values leave room for exactly 640 x 480, hence factor 1.
    if (!c_->outputs.empty() && c_->outputs.front()->width > 0) {
        const Output& o = *c_->outputs.front();
        width = o.width / o.scale;
        height = o.height / o.scale;
    }
    const int fits = largestScale(width - kFrameSidesPoints, height - kTitleBarPoints, 640, 480);
    // 0 or less leaves the choice to the host.
    if (options_.scale <= 0) return fits;
    if (options_.scale > fits) {
        std::fprintf(stderr,
                     "tamo: --scale %d does not fit the screen (%dx%d usable), using --scale %d\n",
                     options_.scale, width, height, fits);
        return fits;
    }
    return options_.scale;
}

// Makes the surface, gives it its role, waits for the first configure and only then makes the
// buffers. xdg-shell forbids attaching a buffer before that configure. Throws when the connection
// breaks during the wait.
void WaylandHost::openWindow() {
    Connection& c = *c_;
    const int scale = chooseScale();
    // Set before the surface gets its role, because the first configure may leave the size to us
    // and applyConfigure then takes this one.
    c.windowedWidth = 640 * scale;
    c.windowedHeight = 480 * scale;
    c.surface = wl_compositor_create_surface(c.compositor);
    wl_surface_add_listener(c.surface, &Connection::kSurfaceListener, &c);
    if (c.decor) {
        c.frame = libdecor_decorate(c.decor, c.surface, &Connection::kFrameInterface, &c);
        libdecor_frame_set_title(c.frame, "TAMO");
        libdecor_frame_set_app_id(c.frame, TAMO_APP_ID);
        libdecor_frame_set_min_content_size(c.frame, 640, 480);
        // Asked before the window is mapped, so that it need not appear at its smaller size first.
        if (c.fullscreen) libdecor_frame_set_fullscreen(c.frame, nullptr);
        libdecor_frame_map(c.frame);
    } else {
        openToplevel();
    }
    c.cursorSurface = wl_compositor_create_surface(c.compositor);
    // The window takes pixels once the compositor has said its size.
    while (!c.configured)
        if (wl_display_dispatch(c.display) < 0) {
            c.lost = true;
            throw std::runtime_error("the connection to the display was lost");
        }
    // Still without pixels: layOut gives the window's buffer its size, and showArrow the
    // pointer's. Until these objects exist, layOut and presentIfDue do nothing.
    c.buffers = std::make_unique<ShmBuffer>(c.shm);
    c.cursorBuffers = std::make_unique<ShmBuffer>(c.shm, true);
    layoutStale_ = true;
}

// The window's role by way of xdg-shell, for when libdecor is not used. There is no listener on
// the decoration, so the compositor's choice about the frame is not followed up.
void WaylandHost::openToplevel() {
    Connection& c = *c_;
    c.xdgSurface = xdg_wm_base_get_xdg_surface(c.wmBase, c.surface);
    xdg_surface_add_listener(c.xdgSurface, &Connection::kXdgSurfaceListener, &c);
    c.toplevel = xdg_surface_get_toplevel(c.xdgSurface);
    xdg_toplevel_add_listener(c.toplevel, &Connection::kToplevelListener, &c);
    xdg_toplevel_set_title(c.toplevel, "TAMO");
    xdg_toplevel_set_app_id(c.toplevel, TAMO_APP_ID);
    xdg_toplevel_set_min_size(c.toplevel, 640, 480);
    if (c.decorations) {
        // The compositor's own frame, where it draws one.
        c.decoration =
            zxdg_decoration_manager_v1_get_toplevel_decoration(c.decorations, c.toplevel);
        zxdg_toplevel_decoration_v1_set_mode(c.decoration,
                                             ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    if (c.fullscreen) xdg_toplevel_set_fullscreen(c.toplevel, nullptr);
    // This first commit carries no buffer: it asks the compositor for the configure that
    // openWindow waits for.
    wl_surface_commit(c.surface);
}

void WaylandHost::closeWindow() {
    c_->dropWindow();
    // The release of a button held now would go to a window that no longer exists, so the buttons
    // count as up, and input not yet delivered is dropped.
    buttons_ = 0;
    input_.clear();
}

// Sends what is queued, waits up to `timeoutMillis` for the compositor and runs the callbacks for
// what came. 0 looks without waiting. The result tells whether something was there to read;
// service and sleep go by `lost` and the noted events instead.
bool WaylandHost::dispatch(int timeoutMillis) {
    Connection& c = *c_;
    if (c.lost) return false;
    // Reading cannot be prepared while events wait in the queue, so those are run first. Once it
    // is prepared, it must end in read_events or cancel_read, and the paths below keep to that.
    while (wl_display_prepare_read(c.display) != 0)
        if (wl_display_dispatch_pending(c.display) < 0) {
            c.lost = true;
            return false;
        }
    // What is asked reaches the compositor before the host waits for its answer.
    if (wl_display_flush(c.display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(c.display);
        c.lost = true;
        return false;
    }
    pollfd ready{wl_display_get_fd(c.display), POLLIN, 0};
    int polled = 0;
    do {
        // A signal starts the wait again with the full time.
        polled = poll(&ready, 1, timeoutMillis);
    } while (polled < 0 && errno == EINTR);
    if (polled <= 0) {
        // Nothing to read, or poll failed: the prepared read is given back so that the next call
        // can prepare one.
        wl_display_cancel_read(c.display);
    } else if (wl_display_read_events(c.display) < 0) {
        c.lost = true;
        return false;
    }
    // The listeners run here, on the host's own thread and inside this call.
    if (wl_display_dispatch_pending(c.display) < 0 || wl_display_get_error(c.display) != 0) {
        c.lost = true;
        return false;
    }
    return polled > 0;
}

// Called where the program reads its input or waits, as `point` says. It takes in input, hands it
// to the PC, and then either rests, if the pacing grants it and no queued input stands against it,
// or looks at the screen.
void WaylandHost::service(Pc& pc, ReadPoint point) {
    if (!c_->surface) {
        // Text mode is the terminal: a key wait reads one key from it.
        if (point == ReadPoint::KeyWait && !pc.closeRequested()) terminalKeyWait(pc);
        return;
    }
    // Only input counts as activity: the loop rewrites its clock digits at every
    // pass, so display writes alone say nothing about whether it is idle.
    dispatch(0);
    bool activity = handleInput(pc);
    if (c_->lost) {
        // Asked and said once: later calls find the close already requested.
        if (!pc.closeRequested()) {
            std::fprintf(stderr,
                         "tamo: the connection to the display was lost; leaving without "
                         "writing the date\n");
            pc.requestClose();
        }
        return;
    }
    if (!c_->surface) return;
    const uint64_t generation = pc.vga().generation();
    // Keeps the time of the first write since the last look, for the log line of the frame that
    // shows it; -1 means none has come.
    if (generation != serviceGeneration_ && lastChangeMicros_ < 0)
        lastChangeMicros_ = hostSteadyMicros();
    serviceGeneration_ = generation;
    // With |= the call is made even when there was activity already; || would skip it and leave
    // the input in the queue.
    activity |= deliverInput(pc, point);
    const int64_t rest = pacing_.restMicros(pc, point, activity, buttons_ != 0);
    // Input still queued goes in as soon as the program takes what is before
    // it, at its next key or mouse read; only a timer wait holds it back.
    if (rest > 0 && (input_.empty() || point == ReadPoint::Timer)) {
        sleep(pc, point, rest);
        return;
    }
    // A program busy for a while is looked at 60 times a second; one that has
    // just woken is looked at when it rests again, once it has drawn.
    if (monotonicMicros() - wokeMicros_ >= kFrameMicros) presentIfDue(pc);
}

// Rests for up to `micros`, or less when a look at the screen or a key repeat comes due. The wait
// is in the connection's poll, so a key or a configure ends it early.
void WaylandHost::sleep(Pc& pc, ReadPoint point, int64_t micros) {
    // What shows is brought up to date first, at most 60 times a second.
    const int64_t now = monotonicMicros();
    if (looks_.untilDue(now) == 0) {
        presentIfDue(pc);
    } else if (looks_.written(pc.vga()) || layoutStale_ || c_->sizeChanged) {
        // A look came too short a time ago for another, and something may have changed since: the
        // rest ends when the next look is allowed, so the change does not stay unseen for the
        // whole rest.
        micros = std::min(micros, looks_.untilDue(now));
    }
    // A held key repeats when its time comes.
    if (c_->repeatKey != 0)
        micros = std::min(micros, std::max<int64_t>(0, c_->repeatAtMicros - now));
    const int millis = restMillis(micros, kLongestWindowRestMicros);
    logLine("rest", millis, static_cast<int64_t>(point));
    dispatch(millis);
    // service counts from here before it looks again, which gives the woken program time to draw.
    wokeMicros_ = monotonicMicros();
    // Input that ended the rest is delivered at the same read point, without waiting for the next
    // service call.
    if (handleInput(pc)) {
        deliverInput(pc, point);
        pacing_.wokenByInput();
    }
}

// Turns what the callbacks noted into input for the PC, and repeats a held key when its time has
// come. Returns whether something came that should wake the program: a close, an event or a
// repeat. A new size alone does not count.
bool WaylandHost::handleInput(Pc& pc) {
    Connection& c = *c_;
    // A close goes to the PC at once, and the program is woken to see it.
    const bool closing = c.closeAsked;
    if (c.closeAsked) {
        c.closeAsked = false;
        pc.requestClose();
    }
    if (c.sizeChanged) {
        c.sizeChanged = false;
        layoutStale_ = true;
    }
    std::vector<WaylandEvent> events;
    // Takes the noted events over and leaves an empty list for the callbacks.
    events.swap(c.events);
    for (const WaylandEvent& e : events) {
        switch (e.kind) {
            case WaylandEvent::Kind::KeyDown:
                handleKey(pc, e.code, false);
                // The keymap decides which keys repeat; modifiers usually do not. A newer key
                // takes the repeat over from the one before it.
                if (c.keymap && xkb_keymap_key_repeats(c.keymap, e.code + 8) && c.repeatRate > 0) {
                    c.repeatKey = e.code;
                    c.repeatAtMicros = monotonicMicros() + int64_t(c.repeatDelayMillis) * 1000;
                }
                break;
            case WaylandEvent::Kind::KeyUp:
                logLine("up", static_cast<int64_t>(keysToCome(pc)));
                // Releasing another key does not stop the repeat.
                if (c.repeatKey == e.code) c.repeatKey = 0;
                if (const uint8_t make = givenMakeCode(e.code); make != 0) input_.release(make);
                break;
            case WaylandEvent::Kind::Enter:
            case WaylandEvent::Kind::Motion:
                mouseAt(e.x, e.y);
                break;
            case WaylandEvent::Kind::Leave:
                break;
            case WaylandEvent::Kind::Button: {
                // Bits as in the mouse driver's button word. With the left button held (1),
                // pressing the right gives 3, and releasing the left then leaves 2. Another button
                // has bit 0 and changes nothing.
                const uint16_t bit = e.code == BTN_LEFT     ? 1
                                     : e.code == BTN_RIGHT  ? 2
                                     : e.code == BTN_MIDDLE ? 4
                                                            : 0;
                // The driver keeps a click quicker than the program's pass until it is read.
                buttons_ = e.down ? static_cast<uint16_t>(buttons_ | bit)
                                  : static_cast<uint16_t>(buttons_ & ~bit);
                // The box and the output scale must fit the window's present size before a point
                // is mapped onto the frame.
                if (layoutStale_) layOut();
                // A button event carries no position; the point is the one the last enter or
                // motion left.
                const FramePoint p =
                    outputToFrame(box_, frameWidth_, frameHeight_, pointerX_, pointerY_);
                input_.mouse(p.x, p.y, buttons_);
                break;
            }
        }
    }
    // At most one repeat a call: repeats missed during a long pass are not made up for.
    const bool repeated = c.repeatKey != 0 && monotonicMicros() >= c.repeatAtMicros;
    if (repeated) {
        handleKey(pc, c.repeatKey, true);
        // Counted from now; 25 a second gives 40000 microseconds. The lower bound of 1 keeps a
        // rate that has since become 0 from dividing by zero.
        c.repeatAtMicros =
            monotonicMicros() + 1000000 / std::max(1, static_cast<int>(c.repeatRate));
    }
    if (!events.empty()) updatePointer(pc);
    return closing || !events.empty() || repeated;
}

// Sorts a key in order: Alt+Enter and F12 are the host's, then shortcuts that are not meant for
// the program, then keys with a fixed stroke, and last the keys whose character the layout
// decides. An earlier case ends the matter, so the order is part of the rule.
void WaylandHost::handleKey(Pc& pc, uint32_t code, bool repeat) {
    const Connection& c = *c_;
    const std::string_view name = evdevKeyName(code);
    const bool alt = c.modifier(XKB_MOD_NAME_ALT);
    if (alt && name == "Enter") {
        // A repeat of Alt+Enter is swallowed too, or holding it would flip the window back and
        // forth.
        if (!repeat) toggleFullscreen();
        return;
    }
    if (code == KEY_F12) {
        // Each its own, showing what the keys before it did.
        if (!repeat) input_.screenshot();
        return;
    }
    // AltGr, which types on many layouts, is not Alt to the keymap.
    if (hostShortcut(c.modifier(XKB_MOD_NAME_CTRL), alt, c.modifier(XKB_MOD_NAME_LOGO))) return;
    const PcKey* key = pcKey(name);
    // With Num Lock on, a keypad key types its digit through the layout instead of acting as a
    // cursor key.
    const bool keypadDigit = evdevKeypadNumber(code) && c.modifier(XKB_MOD_NAME_NUM);
    if (key && key->kind == KeyKind::Fixed && !keypadDigit) {
        if (const std::optional<KeyStroke> stroke = keyForName(name)) giveKey(pc, *stroke, repeat);
        return;
    }
    // A character key: the character the layout types, under the key's make code.
    if (!c.keys) return;
    // Zeroed, so a key that types nothing leaves an empty text and the loop below gives no key.
    char text[16] = {};
    xkb_state_key_get_utf8(c.keys, code + 8, text, sizeof text);
    const bool shift = c.modifier(XKB_MOD_NAME_SHIFT);
    // The emulated BIOS's Caps Lock, which need not agree with the desktop's.
    const bool capsLock = pc.bios().capsLock();
    const uint8_t make = givenMakeCode(code);
    for (const char* p = text; *p; ++p)
        if (const auto typed = typedKey(static_cast<unsigned char>(*p), make, shift, capsLock))
            giveKey(pc, *typed, repeat);
}

void WaylandHost::giveKey(Pc& pc, const KeyStroke& stroke, bool repeat) {
    // The queue's rules: a repeat only while the program keeps up, a press
    // dropped over the bound.
    const bool taken = repeat ? input_.repeat(pc.keyboard(), stroke.makeCode, stroke.pair)
                              : input_.press(stroke.makeCode, stroke.pair);
    logLine(!taken ? "dropped" : repeat ? "repeat" : "key");
}

void WaylandHost::mouseAt(double x, double y) {
    if (layoutStale_) layOut();
    // The output's pixel under the point.
    pointerX_ = static_cast<int>(std::floor(x * outputScale_));
    pointerY_ = static_cast<int>(std::floor(y * outputScale_));
    const FramePoint p = outputToFrame(box_, frameWidth_, frameHeight_, pointerX_, pointerY_);
    input_.mouse(p.x, p.y, buttons_);
}

// Keys the program has yet to read: those in the PC's buffer and those still in the host's queue.
size_t WaylandHost::keysToCome(Pc& pc) const {
    return pc.keyboard().bufferedCount() + input_.keysWaiting();
}

// Feeds queued input to the PC as far as this read point takes it. When feed returns true, a
// screenshot's turn has come, after the keys before it; it is taken here and the loop goes on with
// the input behind it.
bool WaylandHost::deliverInput(Pc& pc, ReadPoint point) {
    bool delivered = false;
    while (input_.feed(pc, point, delivered)) {
        // The window shows what the file holds.
        looks_.dueNow();
        // The look was made due just before, so this is not held back by the frame rate.
        presentIfDue(pc);
        writeDesktopScreenshot(captureFrame(pc), civilFromMicros(hostLocalWallMicros()));
    }
    return delivered;
}

// Works out the output scale, the buffer's size and the picture's place in it. A window of 1280 x
// 960 points at output scale 2 has 2560 x 1920 pixels; a 640 x 350 frame fits it 4 times, as 2560
// x 1400 starting at y = 260.
void WaylandHost::layOut() {
    Connection& c = *c_;
    // Too early, while openWindow still waits: the layout stays stale and is made later.
    if (!c.buffers) return;
    layoutStale_ = false;
    // The next look then draws the whole picture.
    surfaceBytes_.clear();
    outputScale_ = c.outputScale();
    const int width = c.width * outputScale_, height = c.height * outputScale_;
    box_ = fitLetterbox(width, height, frameWidth_, frameHeight_);
    // New buffers are black: only the picture is ever drawn, so the borders
    // cost no memory.
    std::string why;
    if (width != c.buffers->width() || height != c.buffers->height() ||
        box_ != fitLetterbox(c.buffers->width(), c.buffers->height(), frameWidth_, frameHeight_))
        if (!c.buffers->resize(width, height, why))
            throw std::runtime_error("cannot draw in the window: " + why);
    // The arrow's scale follows the picture's, so it has to be drawn again.
    c.arrowScale = 0;
}

// One look at the screen: lays out if need be, takes the shown bytes if the VGA was written, and
// draws only if they differ from those on the window.
void WaylandHost::presentIfDue(Pc& pc) {
    // At most 60 looks a second, and a frame only when what shows has changed.
    const int64_t now = monotonicMicros();
    if (!c_->buffers || !looks_.due(now)) return;
    const int64_t changedAt = lastChangeMicros_;
    // Cleared before the drawing, so that the next write starts a time of its own.
    lastChangeMicros_ = -1;
    if (layoutStale_) layOut();
    if (looks_.written(pc.vga()) || surfaceBytes_.empty()) {
        // A write put back before this look leaves the picture as it was.
        looks_.take(pc.vga(), frameHeight_, lookBytes_);
        if (lookBytes_ != surfaceBytes_) {
            if (present()) logLine("frame", changedAt);
        }
    }
    // Done at each look, even without a new picture: the program can show or hide its arrow
    // without writing to the VGA.
    updatePointer(pc);
}

// Draws what differs between surfaceBytes_ and lookBytes_ and shows it. Returns false, with
// nothing changed, when the buffer has no pixels.
bool WaylandHost::present() {
    Connection& c = *c_;
    uint8_t* pixels = c.buffers->pixels();
    if (!pixels) return false;
    const bool whole = surfaceBytes_.empty();
    std::vector<PixelRect> rects = whole ? std::vector<PixelRect>{{0, 0, frameWidth_, frameHeight_}}
                                         : changedRects(surfaceBytes_, lookBytes_, frameHeight_);
    // The changed lines are decoded before the colours are read below, because this step also
    // brings the frame's palette up to date.
    for (const PixelRect& r : rects)
        updateFrameFromShownBytes(lookBytes_, frameHeight_, r.y, r.y + r.h, frame_);
    // surfaceBytes_ now tells what the window shows. It had to keep the old bytes until the
    // changes were found; those go to lookBytes_, whose memory the next look can use again.
    surfaceBytes_.swap(lookBytes_);
    const int s = box_.scale;
    uint32_t colours[16];
    // XRGB8888 holds the word 0xXXRRGGBB.
    frameColours(frame_, PixelOrder::Argb, colours);
    std::vector<PixelRect> pushed;
    for (const PixelRect& r : rects) {
        // From frame pixels to buffer pixels: with the box at (0, 260) and scale 4, the rectangle
        // 16 x 2 at (8, 10) becomes 64 x 8 at (32, 300).
        const PixelRect target{box_.x + r.x * s, box_.y + r.y * s, r.w * s, r.h * s};
        uint8_t* corner =
            pixels + size_t(target.y) * size_t(c.buffers->pitch()) + size_t(target.x) * 4;
        scaleRectInto(frame_, r, colours, s, corner, c.buffers->pitch());
        pushed.push_back(target);
    }
    // After a new layout the borders are new as well, so `whole` marks the full buffer and not
    // just the picture.
    c.buffers->show(c.surface, outputScale_, pushed, whole);
    // The palette may have changed, and the arrow is drawn in the frame's colours 0 and 15.
    showArrow(frame_);
    // Sent now: the program may run on for a while before the next dispatch.
    wl_display_flush(c.display);
    return true;
}

// Draws the driver's arrow as the pointer's picture, and does nothing when scale and colours are
// those of the last one. Updating the surface is enough while it is the pointer; updatePointer
// decides whether it is.
void WaylandHost::showArrow(const Frame& frame) {
    Connection& c = *c_;
    uint32_t argb[16];
    frameColours(frame, PixelOrder::Argb, argb);
    const uint32_t black = argb[0], white = argb[15];
    // At the picture's scale in the output's pixels, whole points of the window.
    const int scale = std::max(1, box_.scale / outputScale_) * outputScale_;
    if (c.arrowScale == scale && c.arrowColours[0] == black && c.arrowColours[1] == white) return;
    const std::vector<uint32_t> image = arrowCursorImage(scale, black, white);
    // With the picture at 3 and the output at 2, `scale` is 2 and the side 32 pixels, 16 points.
    // The buffer's sides must be multiples of the output scale.
    const int side = 16 * scale;
    std::string why;
    // A pointer without its picture does not stop the host, unlike a window without pixels.
    if (!c.cursorBuffers->resize(side, side, why)) return;
    std::memcpy(c.cursorBuffers->pixels(), image.data(), image.size() * 4);
    c.cursorBuffers->show(c.cursorSurface, outputScale_, {{0, 0, side, side}}, true);
    // Noted only after the picture was drawn, so a failure is tried again.
    c.arrowScale = scale;
    c.arrowColours[0] = black;
    c.arrowColours[1] = white;
}

// Sets the desktop's own arrow as the pointer. Returns false when the theme, the cursor or its
// buffer cannot be had, and the caller then shows the driver's arrow.
bool WaylandHost::showDesktopPointer() {
    Connection& c = *c_;
    if (!c.theme || c.themeScale != outputScale_) {
        if (c.theme) wl_cursor_theme_destroy(c.theme);
        const std::optional<std::string> name = environmentValue("XCURSOR_THEME");
        const std::optional<std::string> size = environmentValue("XCURSOR_SIZE");
        // A size that is no number reads as 0 and gives way to the default of 24; at output scale
        // 2 the theme is loaded at 48 pixels.
        const int points = size ? std::max(0, std::atoi(size->c_str())) : 0;
        c.theme = wl_cursor_theme_load(name && !name->empty() ? name->c_str() : nullptr,
                                       (points > 0 ? points : 24) * outputScale_, c.shm);
        c.themeScale = outputScale_;
        if (!c.desktopSurface) c.desktopSurface = wl_compositor_create_surface(c.compositor);
    }
    if (!c.theme) return false;
    wl_cursor* cursor = wl_cursor_theme_get_cursor(c.theme, "left_ptr");
    // Themes name the plain arrow differently, so a second name is tried.
    if (!cursor) cursor = wl_cursor_theme_get_cursor(c.theme, "default");
    if (!cursor || cursor->image_count == 0) return false;
    // Just the first picture: an animated cursor stands still.
    wl_cursor_image* image = cursor->images[0];
    // The buffer belongs to the theme and is not destroyed here.
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer) return false;
    wl_surface_attach(c.desktopSurface, buffer, 0, 0);
    wl_surface_set_buffer_scale(c.desktopSurface, outputScale_);
    wl_surface_damage_buffer(c.desktopSurface, 0, 0, static_cast<int32_t>(image->width),
                             static_cast<int32_t>(image->height));
    wl_surface_commit(c.desktopSurface);
    // The hot spot is given in the surface's points, the theme's in pixels: 8 pixels at scale 2
    // are 4 points.
    wl_pointer_set_cursor(c.pointer, c.enterSerial, c.desktopSurface,
                          static_cast<int32_t>(image->hotspot_x) / outputScale_,
                          static_cast<int32_t>(image->hotspot_y) / outputScale_);
    return true;
}

// Chooses the pointer's picture from where it is and what the driver says, and sends a request
// only when the choice changes. It relies on the pixel position mouseAt kept and on the box from
// layOut.
void WaylandHost::updatePointer(Pc& pc) {
    Connection& c = *c_;
    if (!c.pointer || !c.pointerIn) return;
    // Over the picture the driver's arrow while its count says visible,
    // nothing otherwise; the desktop's own in the borders.
    using Pointer = Connection::Pointer;
    const int pictureW = frameWidth_ * box_.scale, pictureH = frameHeight_ * box_.scale;
    const bool overPicture = pointerX_ >= box_.x && pointerX_ < box_.x + pictureW &&
                             pointerY_ >= box_.y && pointerY_ < box_.y + pictureH;
    Pointer want = Pointer::Desktop;
    if (overPicture) want = pc.mouse().cursorVisible() ? Pointer::Arrow : Pointer::Hidden;
    // The arrow's surface needs its picture before it is set as the pointer.
    if (want == Pointer::Arrow && c.arrowScale == 0) showArrow(frame_);
    if (want == c.cursor) return;
    // Holds the wish, not the outcome: if the theme fails, this still says Desktop and the theme
    // is not tried again at each look.
    c.cursor = want;
    // Without a cursor theme the borders show the arrow too.
    if (want == Pointer::Desktop && showDesktopPointer()) return;
    // A null surface hides the pointer. The hot spot is the picture's top-left corner, the arrow's
    // tip.
    wl_pointer_set_cursor(c.pointer, c.enterSerial,
                          want == Pointer::Hidden ? nullptr : c.cursorSurface, 0, 0);
}

// Only asks. `fullscreen` changes when the compositor answers with a configure, so a refusal
// leaves the state as it is.
void WaylandHost::toggleFullscreen() {
    Connection& c = *c_;
    if (c.frame) {
        if (c.fullscreen) {
            libdecor_frame_unset_fullscreen(c.frame);
        } else {
            libdecor_frame_set_fullscreen(c.frame, nullptr);
        }
    } else if (c.fullscreen) {
        xdg_toplevel_unset_fullscreen(c.toplevel);
    } else {
        xdg_toplevel_set_fullscreen(c.toplevel, nullptr);
    }
}

// Waits for one key on the terminal and gives it to the PC. With no terminal, or no key from it,
// the PC is asked to close, as a program waiting for a key would otherwise wait for good.
void WaylandHost::terminalKeyWait(Pc& pc) {
    // What the program has printed, perhaps the question this key answers, must be out before the
    // wait.
    echo().flush();
    if (isatty(STDIN_FILENO) != 1) {
        pc.requestClose();  // no terminal: no key can come
        return;
    }
    std::optional<KeyStroke> key = readTerminalKey(STDIN_FILENO);
    if (!key) {
        pc.requestClose();
        return;
    }
    // A terminal tells of no releases, so the release follows the press at once and no key stays
    // down.
    pc.keyboard().keyEvent(key->makeCode, true, key->pair);
    pc.keyboard().keyEvent(key->makeCode, false, key->pair);
}

}  // namespace tamo
