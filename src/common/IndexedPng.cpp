// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/IndexedPng.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/AtomicFile.h"
#include "common/Printable.h"
#include "common/RegularFile.h"

namespace tamo {
namespace {

// libpng reports errors by longjmp. Every function that calls setjmp below
// holds only trivially destructible locals, so the jump never skips a
// destructor; C++ objects live in the callers.
struct PngError {
    // Zeroed by the callers, so an empty message means that libpng reported nothing.
    char message[256];
};

// libpng requires that its error handler does not return. The text is copied first, cut to 255
// characters, and the jump then lands in whichever function below last called setjmp.
void onPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Pictures and screenshots are small; this keeps a hostile header from asking
// for gigabytes before its data turns out to be missing.
constexpr png_uint_32 kMaxSide = 16384;
// The side limit alone would let 16384 x 16384 = 2^28 pixels through. 2^26 allows 8192 x 8192,
// which takes 256 MiB as RGBA.
constexpr size_t kMaxPixels = size_t{1} << 26;
// The most one chunk may hold. libpng only warns (a "benign error") about a
// chunk longer than that and then allocates its claimed length, up to 2 GiB for
// a text chunk of a 100-byte file; so no allocation of libpng's may be larger.
constexpr size_t kMaxChunkBytes = size_t{16} << 20;
// Rows fit easily: the widest, 16384 pixels of 16-bit RGBA, takes 128 KiB.
constexpr size_t kMaxPngAllocation = kMaxChunkBytes + (size_t{64} << 10);

// libpng's allocator, refusing what no chunk or row of an accepted file needs:
// libpng then skips the chunk or fails the read.
png_voidp boundedMalloc(png_structp, png_alloc_size_t size) {
    return size > kMaxPngAllocation ? nullptr : std::malloc(size);
}

void boundedFree(png_structp, png_voidp memory) {
    std::free(memory);
}

// Borrowed pointers only: the vectors behind them belong to encodeIndexedPng and must outlive the
// encodePng call.
struct WriteJob {
    std::vector<uint8_t>* out;
    png_uint_32 width, height;
    const png_color* palette;
    int paletteSize;
    png_bytep* rows;
};

// libpng delivers the file in pieces, in order; `out` is the pointer given to png_set_write_fn.
void appendToVector(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Given a null flush function, libpng would use its default, which takes the io pointer for a
// FILE*; here it is a vector.
void flushNothing(png_structp) {}

bool encodePng(const WriteJob& job, PngError& error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (!png) {
        std::snprintf(error.message, sizeof error.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(error.message, sizeof error.message, "out of memory");
        return false;
    }
    // Set once both structs exist and before the first call that may report an error. `png` and
    // `info` are not changed after this point, so they still hold their values when a jump comes
    // back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, job.out, appendToVector, flushNothing);
    png_set_IHDR(png, info, job.width, job.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, job.palette, job.paletteSize);
    png_write_info(png, info);
    png_write_image(png, job.rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Shared by the two read steps. The libpng structs are kept here rather than in the steps, so
// readPngRgba can destroy them whether a step finished or was left by a jump.
struct ReadJob {
    FILE* in;
    png_structp png;
    png_infop info;
    png_uint_32 width, height;
    png_bytep* rows;
};

// Reads the header and sets up the conversion to 8-bit RGBA.
bool readPngHeader(ReadJob& job, PngError& error) {
    // A jump buffer is valid only while the function that called setjmp is running, so each read
    // step sets its own.
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_init_io(job.png, job.in);
    // readPngRgba has already consumed the 8 signature bytes; without this libpng would look for
    // them again.
    png_set_sig_bytes(job.png, 8);
    // Both limits must be in place before png_read_info, which parses the header and the chunks
    // ahead of the pixels.
    png_set_user_limits(job.png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(job.png, kMaxChunkBytes);
    png_read_info(job.png, job.info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(job.png, job.info, &width, &height, &bitDepth, &colourType, nullptr, nullptr,
                 nullptr);
    if (static_cast<size_t>(width) * height > kMaxPixels) {
        std::snprintf(error.message, sizeof error.message, "image too large (%ux%u)",
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
        return false;
    }
    png_set_expand(job.png);  // palette to RGB, low gray depths to 8, tRNS to alpha
    png_set_strip_16(job.png);
    png_set_gray_to_rgb(job.png);
    // Only images without alpha get the filler, 0xFF for opaque; alpha from the file or from tRNS
    // is kept.
    png_set_add_alpha(job.png, 0xFF, PNG_FILLER_AFTER);
    // Like the conversions above, this must be requested before png_read_update_info, which works
    // out the final row layout.
    png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    // readPngRgba allots exactly 4 bytes a pixel, so a 100-pixel row must be 400 bytes; a longer
    // one would be written past its place in the buffer.
    if (png_get_rowbytes(job.png, job.info) != static_cast<size_t>(width) * 4) {
        std::snprintf(error.message, sizeof error.message, "unsupported pixel layout");
        return false;
    }
    job.width = width;
    job.height = height;
    return true;
}

bool readPngRows(ReadJob& job) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_read_image(job.png, job.rows);
    png_read_end(job.png, nullptr);  // the rest of the file up to IEND, CRCs checked
    return true;
}

// Returns the exception for the caller to throw. The path is escaped, so control bytes in a file
// name do not reach the terminal.
std::runtime_error fail(const std::filesystem::path& file, const std::string& what) {
    return std::runtime_error(escapedPath(file) + ": " + what);
}

}  // namespace

std::vector<uint8_t> encodeIndexedPng(const IndexedImage& image) {
    // Sizes below 1 are rejected first, so the casts to size_t only see positive numbers.
    if (image.width < 1 || image.height < 1 || static_cast<size_t>(image.width) > kMaxSide ||
        static_cast<size_t>(image.height) > kMaxSide) {
        throw std::runtime_error("cannot write an image of " + std::to_string(image.width) + "x" +
                                 std::to_string(image.height) + " pixels");
    }
    const size_t width = static_cast<size_t>(image.width);
    // The row pointers below rely on this: a 3x2 image must have exactly 6 indices, or libpng
    // would read beyond the array.
    if (image.pixels.size() != width * static_cast<size_t>(image.height)) {
        throw std::runtime_error("pixel array does not match the image size");
    }
    if (image.palette.empty() || image.palette.size() > 256) {
        throw std::runtime_error("a palette holds 1 to 256 colours");
    }
    // With 4 colours the indices 0 to 3 pass and 4 is refused, since the file's palette would have
    // no entry for it.
    for (uint8_t index : image.pixels) {
        if (index >= image.palette.size()) {
            throw std::runtime_error("pixel value " + std::to_string(index) +
                                     " is beyond the palette");
        }
    }

    std::vector<png_color> palette;
    for (const auto& c : image.palette) palette.push_back(png_color{c[0], c[1], c[2]});
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (size_t y = 0; y < rows.size(); ++y) {
        // libpng takes non-const row pointers but only reads them when writing.
        rows[y] = const_cast<png_bytep>(image.pixels.data() + y * width);
    }
    std::vector<uint8_t> bytes;
    PngError error{};
    const WriteJob job{&bytes,
                       static_cast<png_uint_32>(image.width),
                       static_cast<png_uint_32>(image.height),
                       palette.data(),
                       static_cast<int>(palette.size()),
                       rows.data()};
    // `bytes` may hold the start of a file when encoding fails; the throw discards it.
    if (!encodePng(job, error)) throw std::runtime_error(error.message);
    return bytes;
}

void writeIndexedPng(const std::filesystem::path& file, const IndexedImage& image,
                     Leftovers leftovers) {
    std::vector<uint8_t> bytes;
    try {
        bytes = encodeIndexedPng(image);
    } catch (const std::runtime_error& e) {
        // The encoder's messages do not know the file, so its name is put in front here. The write
        // stays outside the try because its errors already start with the path.
        throw fail(file, e.what());
    }
    writeFileAtomically(file, bytes, NewFile::UnnamedFirst, leftovers);
}

RgbaImage readPngRgba(const std::filesystem::path& file) {
    try {
        const RegularFile opened(file);
        // `opened` keeps its descriptor until the return; the other overload works on a duplicate,
        // so each side closes its own.
        return readPngRgba(file, opened.fd());
    } catch (const RegularFileError& e) {
        throw std::runtime_error(e.what());
    }
}

RgbaImage readPngRgba(const std::filesystem::path& file, int fd) {
    // fclose below closes the stream's descriptor, so it gets a duplicate and the caller's stays
    // open. The two share one file position, so reading also moves the caller's.
    const int own = ::dup(fd);
    FILE* in = own < 0 ? nullptr : ::fdopen(own, "rb");
    if (!in) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        if (own >= 0) ::close(own);
        throw fail(file, std::strerror(error));
    }
    png_byte signature[8] = {};
    // A file shorter than 8 bytes ends here too.
    if (std::fread(signature, 1, sizeof signature, in) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        std::fclose(in);
        throw fail(file, "not a PNG file");
    }

    PngError error{};
    ReadJob job{in, nullptr, nullptr, 0, 0, nullptr};
    job.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning,
                                       nullptr, boundedMalloc, boundedFree);
    if (job.png) job.info = png_create_info_struct(job.png);
    if (!job.png || !job.info) {
        // Either struct may be the one that failed; with a null job.png this call does nothing.
        png_destroy_read_struct(&job.png, nullptr, nullptr);
        std::fclose(in);
        throw fail(file, "out of memory");
    }

    // The image and the row table live here, outside the functions that call setjmp, so a jump out
    // of libpng cannot skip their destructors.
    RgbaImage image;
    bool ok = readPngHeader(job, error);
    std::vector<png_bytep> rows;
    if (ok) {
        image.width = static_cast<int>(job.width);
        image.height = static_cast<int>(job.height);
        // Allocated only after the header passed the size limits. The product is computed in
        // size_t, and the limit keeps it at 2^28 bytes or less.
        image.rgba.assign(static_cast<size_t>(job.width) * job.height * 4, 0);
        rows.resize(job.height);
        for (png_uint_32 y = 0; y < job.height; ++y) {
            // Each row points into image.rgba, so that vector must not be resized until
            // readPngRows is done. At width 100, row 2 starts at byte 800.
            rows[y] = image.rgba.data() + static_cast<size_t>(y) * job.width * 4;
        }
        job.rows = rows.data();
        ok = readPngRows(job);
    }
    // Reached on success and failure alike, so the structs and the stream are released before any
    // throw.
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    std::fclose(in);
    // On a failure midway the partly filled image is dropped, never returned.
    if (!ok) throw fail(file, error.message[0] ? error.message : "unreadable PNG");
    return image;
}

}  // namespace tamo
