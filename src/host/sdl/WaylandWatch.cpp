// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sdl/WaylandWatch.h"

#include <SDL.h>

#ifdef TAMO_HAVE_WAYLAND
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#endif

namespace tamo {

#ifdef TAMO_HAVE_WAYLAND
namespace {

constexpr size_t kMostBuffers = 3;

// The result is a bounding box, so it may cover more than its parts: 10 x 10 at (0,0) and at
// (90,90) give 100 x 100. An empty side adds nothing.
SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    if (SDL_RectEmpty(&a)) return b;
    if (SDL_RectEmpty(&b)) return a;
    SDL_Rect both{};
    SDL_UnionRect(&a, &b, &both);
    return both;
}

class ShmCanvas : public WaylandCanvas {
public:
    ShmCanvas(wl_display* display, wl_surface* surface) : display_(display), surface_(surface) {}
    // Objects made on the queue go before the queue itself. The display and the surface are
    // borrowed from SDL and are not destroyed here, so the canvas must go while that connection is
    // still open.
    ~ShmCanvas() override {
        dropBuffers();
        if (shm_) wl_shm_destroy(shm_);
        if (registry_) wl_registry_destroy(registry_);
        if (queue_) wl_event_queue_destroy(queue_);
    }
    ShmCanvas(const ShmCanvas&) = delete;
    ShmCanvas& operator=(const ShmCanvas&) = delete;

    // Finds the compositor's shared memory, on a queue of our own so that
    // SDL's event handling never sees its events.
    bool bind(std::string& why) {
        queue_ = wl_display_create_queue(display_);
        // What is created through the wrapper starts out on our queue; moving the registry there
        // after its creation could let its first events reach SDL's queue.
        auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        if (!queue_ || !wrapped) {
            why = "no event queue";
            return false;
        }
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
        registry_ = wl_display_get_registry(wrapped);
        wl_proxy_wrapper_destroy(wrapped);
        static const wl_registry_listener listener = {
            [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
                auto* self = static_cast<ShmCanvas*>(data);
                if (std::strcmp(interface, wl_shm_interface.name) == 0 && !self->shm_)
                    self->shm_ = static_cast<wl_shm*>(
                        wl_registry_bind(registry, name, &wl_shm_interface, 1));
            },
            [](void*, wl_registry*, uint32_t) {},
        };
        wl_registry_add_listener(registry_, &listener, this);
        // The compositor announces its globals before it answers the round trip, so afterwards a
        // null shm_ means there is none.
        if (wl_display_roundtrip_queue(display_, queue_) < 0) {
            why = "the compositor stopped answering";
            return false;
        }
        if (!shm_) {
            why = "the compositor offers no shared memory for pixels";
            return false;
        }
        return true;
    }

    bool resize(int width, int height, int scale, bool black, std::string& why) override {
        scale_ = scale;
        // A change of scale alone keeps the buffers, since show() sends the scale with each frame.
        // Asking for black always makes new ones, as fresh shared memory is all zeros.
        if (width == width_ && height == height_ && !buffers_.empty() && !black) return true;
        dropBuffers();
        width_ = width;
        height_ = height;
        for (int i = 0; i < 2; ++i)
            if (!addBuffer(why)) return false;
        return true;
    }

    SDL_Surface* drawing() override {
        // Runs the release events already read from the connection, which clear `busy`; it neither
        // reads the socket nor waits.
        wl_display_dispatch_queue_pending(display_, queue_);
        auto free = std::find_if(buffers_.begin(), buffers_.end(),
                                 [](const std::unique_ptr<Buffer>& b) { return !b->busy; });
        if (free == buffers_.end()) {
            std::string why;
            if (buffers_.size() >= kMostBuffers || !addBuffer(why)) return nullptr;
            free = buffers_.end() - 1;
        }
        drawing_ = free->get();
        // What the others showed since this one was shown last.
        if (shown_ && shown_ != drawing_ && !SDL_RectEmpty(&drawing_->missing))
            SDL_BlitSurface(shown_->picture, &drawing_->missing, drawing_->picture,
                            &drawing_->missing);
        drawing_->missing = {};
        return drawing_->picture;
    }

    void show(const SDL_Rect* rects, int count) override {
        // show() clears drawing_, so a second call without a new drawing() does nothing.
        if (!drawing_) return;
        SDL_Rect changed{};
        wl_surface_attach(surface_, drawing_->buffer, 0, 0);
        // A request newer than the surface's version is a protocol error, which ends the
        // connection: the scale needs version 3, damage in buffer pixels version 4.
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 3)
            wl_surface_set_buffer_scale(surface_, scale_);
        const bool inBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4;
        for (int i = 0; i < count; ++i) {
            const SDL_Rect& r = rects[i];
            if (inBuffer) {
                wl_surface_damage_buffer(surface_, r.x, r.y, r.w, r.h);
            } else {
                wl_surface_damage(surface_, r.x, r.y, r.w, r.h);
            }
            changed = unite(changed, r);
        }
        // Buffer, scale and damage are pending until the commit, which applies them together.
        wl_surface_commit(surface_);
        wl_display_flush(display_);
        drawing_->busy = true;
        for (const auto& b : buffers_)
            if (b.get() != drawing_) b->missing = unite(b->missing, changed);
        shown_ = drawing_;
        drawing_ = nullptr;
    }

    bool lost() const override { return wl_display_get_error(display_) != 0; }

private:
    // The release listener holds this object's address, so the vector stores pointers: growing it
    // must not move a Buffer.
    struct Buffer {
        wl_buffer* buffer = nullptr;
        void* memory = nullptr;
        size_t size = 0;
        SDL_Surface* picture = nullptr;
        bool busy = false;   // the compositor reads it
        SDL_Rect missing{};  // what others showed since it was shown
    };

    bool addBuffer(std::string& why) {
        // Four bytes a pixel, rows without padding: 640 x 480 gives a pitch of 2560 and 1,228,800
        // bytes.
        const int pitch = width_ * 4;
        auto b = std::make_unique<Buffer>();
        b->size = size_t(pitch) * size_t(height_);
        const int fd = memfd_create("tamo-window", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(b->size)) != 0) {
            why = std::string("no shared memory for the window: ") + std::strerror(errno);
            if (fd >= 0) close(fd);
            return false;
        }
        b->memory = mmap(nullptr, b->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (b->memory == MAP_FAILED) {
            why = std::string("no shared memory for the window: ") + std::strerror(errno);
            close(fd);
            return false;
        }
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(b->size));
        b->buffer =
            wl_shm_pool_create_buffer(pool, 0, width_, height_, pitch, WL_SHM_FORMAT_XRGB8888);
        // The buffer keeps the pool's memory alive and the mapping outlives the descriptor, so
        // both can go now.
        wl_shm_pool_destroy(pool);
        close(fd);
        static const wl_buffer_listener released = {
            [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; },
        };
        wl_buffer_add_listener(b->buffer, &released, b.get());
        // XRGB8888 in memory order is what SDL calls RGB888.
        b->picture = SDL_CreateRGBSurfaceWithFormatFrom(b->memory, width_, height_, 32, pitch,
                                                        SDL_PIXELFORMAT_RGB888);
        // The buffer is not in buffers_ yet, so dropBuffers() would miss it and it is undone by
        // hand.
        if (!b->picture) {
            why = std::string("no picture for the window: ") + SDL_GetError();
            wl_buffer_destroy(b->buffer);
            munmap(b->memory, b->size);
            return false;
        }
        // A buffer made after others were shown lacks all they showed.
        if (shown_) b->missing = {0, 0, width_, height_};
        buffers_.push_back(std::move(b));
        return true;
    }

    void dropBuffers() {
        for (const auto& b : buffers_) {
            // The SDL surface only borrows the pixels; unmapping them is a step of its own.
            SDL_FreeSurface(b->picture);
            wl_buffer_destroy(b->buffer);
            munmap(b->memory, b->size);
        }
        buffers_.clear();
        drawing_ = shown_ = nullptr;
    }

    wl_display* display_;
    wl_surface* surface_;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    int width_ = 0, height_ = 0, scale_ = 1;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    // Set only between drawing() and show(); like shown_, it points into buffers_ and owns
    // nothing.
    Buffer* drawing_ = nullptr;
    Buffer* shown_ = nullptr;
};

}  // namespace

struct WaylandWatchdog::Watch {
    wl_display* display = nullptr;
    int stop[2] = {-1, -1};  // written to end the watch
    std::thread thread;
};

WaylandWatchdog::WaylandWatchdog() : watch_(std::make_unique<Watch>()) {
    Watch& w = *watch_;
    w.display = wl_display_connect(nullptr);
    // With no compositor or no pipe there is no thread, and the destructor then only frees what
    // was opened.
    if (!w.display || pipe2(w.stop, O_CLOEXEC) != 0) return;
    w.thread = std::thread([display = w.display, stop = w.stop[0]] {
        pollfd ready[2] = {{wl_display_get_fd(display), POLLIN, 0}, {stop, POLLIN, 0}};
        while (true) {
            if (poll(ready, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Stop is looked at first, so a watch being ended does not end the process even if the
            // compositor goes at the same moment.
            if (ready[1].revents != 0) return;
            // Nothing is asked on this connection: all it can bring is its end.
            if (wl_display_dispatch(display) < 0) break;
        }
        // _Exit does not flush stdio, so the program's output is pushed out first.
        std::fflush(stdout);
        std::fputs("tamo: the connection to the display was lost\n", stderr);
        std::_Exit(1);  // a run that cannot go on
    });
}

WaylandWatchdog::~WaylandWatchdog() {
    Watch& w = *watch_;
    if (w.thread.joinable()) {
        const char stop = 0;
        // One byte wakes the poll. The join comes before the closing below because the thread uses
        // the pipe and the display.
        if (write(w.stop[1], &stop, 1) == 1) {
            w.thread.join();
        } else {
            w.thread.detach();
        }
    }
    for (const int fd : w.stop)
        if (fd >= 0) close(fd);
    if (w.display) wl_display_disconnect(w.display);
}

bool waylandCompositorAnswers() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return false;
    // Connecting shows only that a socket accepts; the round trip waits until the compositor has
    // handled a request.
    const bool answers = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    return answers;
}

std::unique_ptr<WaylandCanvas> WaylandCanvas::of(SDL_Window* window, std::string& why) {
    SDL_SysWMinfo info;
    // SDL reads the version from the caller's struct, so it must be filled in before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) {
        why = "SDL does not say which Wayland surface the window is";
        return nullptr;
    }
    auto canvas = std::make_unique<ShmCanvas>(info.info.wl.display, info.info.wl.surface);
    if (!canvas->bind(why)) return nullptr;
    return canvas;
}

#else

struct WaylandWatchdog::Watch {};

WaylandWatchdog::WaylandWatchdog() = default;

// Defined here because Watch is incomplete in the header and unique_ptr needs the whole type to
// delete it.
WaylandWatchdog::~WaylandWatchdog() = default;

bool waylandCompositorAnswers() {
    return false;
}

std::unique_ptr<WaylandCanvas> WaylandCanvas::of(SDL_Window*, std::string& why) {
    why = "this build of tamo was made without Wayland";
    return nullptr;
}

#endif

}  // namespace tamo
