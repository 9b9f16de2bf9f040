/*
 * Keeps one block of shared memory that the host draws into and the compositor reads. resize
 * replaces the block and the wl_buffer made over it, show hands the buffer to a surface with the
 * changed rectangles, and drop gives both up. A pointer from pixels() holds until the next resize.
 */
#include "host/wayland/ShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

namespace tamo {

ShmBuffer::~ShmBuffer() {
    drop();
}

// The old buffer goes first, so a failure leaves none: the sizes are 0 and pixels() is null.
bool ShmBuffer::resize(int width, int height, std::string& why) {
    drop();
    // Widened before multiplying; 640 x 480 takes 1228800 bytes.
    const size_t size = size_t(width) * 4 * size_t(height);
    const int fd = memfd_create("tamo-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        why = std::string("no shared memory for the window: ") + std::strerror(errno);
        // The message is made before this call, which could change errno.
        if (fd >= 0) close(fd);
        return false;
    }
    // Zeroed pages, black as XRGB: only those drawn on take memory.
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        why = std::string("no shared memory for the window: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    width_ = width;
    height_ = height;
    size_ = size;
    memory_ = static_cast<uint8_t*>(memory);
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(size));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, pitch(),
                                        alpha_ ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and the mapping does not need the descriptor.
    wl_shm_pool_destroy(pool);
    close(fd);
    return true;
}

void ShmBuffer::show(wl_surface* surface, int scale, const std::vector<PixelRect>& rects,
                     bool whole) {
    if (!buffer_) return;
    wl_surface_attach(surface, buffer_, 0, 0);
    wl_surface_set_buffer_scale(surface, scale);
    if (whole) {
        // Damage is counted in buffer pixels, so neither branch divides by `scale`.
        wl_surface_damage_buffer(surface, 0, 0, width_, height_);
    } else {
        for (const PixelRect& r : rects) wl_surface_damage_buffer(surface, r.x, r.y, r.w, r.h);
    }
    // Attach, scale and damage are pending until this commit applies them together.
    wl_surface_commit(surface);
}

// May be called again at no cost, as the members are cleared.
void ShmBuffer::drop() {
    if (buffer_) wl_buffer_destroy(buffer_);
    if (memory_) munmap(memory_, size_);
    buffer_ = nullptr;
    memory_ = nullptr;
    size_ = 0;
    width_ = height_ = 0;
}

}  // namespace tamo
