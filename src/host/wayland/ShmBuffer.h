#pragma once
// A window's pixels in memory the compositor reads (wl_shm): one buffer of
// 32-bit XRGB pixels (ARGB for a pointer's picture), black when new, drawn
// where the picture changed and handed over again with those rectangles.
//
// One buffer, not two in turn: the compositor gives a buffer back when it
// has another to show, an event that would wake the host once more after
// every frame (twice a second where the clock turns), and two of them would
// double the memory. Drawing into the buffer it shows means a compositor that
// reads it at its repaints (rather than copying it when it is committed) may
// once show a change half drawn; the commit that follows at once shows it whole.
#include <cstdint>
#include <string>
#include <vector>

#include "host/shared/Present.h"

struct wl_shm;
struct wl_buffer;
struct wl_surface;

namespace tamo {

class ShmBuffer {
public:
    // `alpha`: its pixels' top byte is their opacity (a pointer's picture).
    explicit ShmBuffer(wl_shm* shm, bool alpha = false) : shm_(shm), alpha_(alpha) {}
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    // A new black buffer of `width` x `height` pixels; false, and why, when
    // there is no memory for it.
    bool resize(int width, int height, std::string& why);
    int width() const { return width_; }
    int height() const { return height_; }
    int pitch() const { return width_ * 4; }
    // Its pixels, holding what was last shown; null before resize.
    uint8_t* pixels() const { return memory_; }
    // Shows it on `surface`, its pixels `scale` to the surface's point, of
    // which `rects` (its pixels) changed; `whole`: all of it is new.
    void show(wl_surface* surface, int scale, const std::vector<PixelRect>& rects, bool whole);

private:
    void drop();

    wl_shm* shm_;
    bool alpha_;
    int width_ = 0, height_ = 0;
    wl_buffer* buffer_ = nullptr;
    uint8_t* memory_ = nullptr;
    size_t size_ = 0;
};

}  // namespace tamo
