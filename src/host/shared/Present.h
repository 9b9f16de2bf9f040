// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The frame pipeline the window and the web page share: when to look at the
// screen, the shown bytes that tell what changed and decode to the frame,
// fitting it into a window by a whole factor and mapping window points back
// onto it, the mouse driver's arrow, the frame as a screenshot or as output
// pixels.
#include <cstdint>
#include <vector>

#include "common/IndexedPng.h"
#include "host/shared/Pacing.h"
#include "platform/Host.h"
#include "platform/hardware/Frame.h"
#include "platform/hardware/Vga.h"

namespace tamo {

// Where a frame sits in an output of a given size: whole-factor scale,
// centred, the rest black.
struct Letterbox {
    int x = 0, y = 0, scale = 1;
    friend bool operator==(const Letterbox&, const Letterbox&) = default;
};
Letterbox fitLetterbox(int outWidth, int outHeight, int frameWidth, int frameHeight);

// A point of the output (window pixels) as a frame pixel, clamped onto the frame.
struct FramePoint {
    int x = 0, y = 0;
    friend bool operator==(const FramePoint&, const FramePoint&) = default;
};
FramePoint outputToFrame(const Letterbox& box, int frameWidth, int frameHeight, int outX, int outY);

// The largest whole factor at which a frame fits an area (at least 1).
int largestScale(int areaWidth, int areaHeight, int frameWidth, int frameHeight);

// The driver's arrow with its hot spot at (x, y): where the screen mask bit is
// 0 the pixel goes to colour 0, then where the cursor mask bit is 1 its colour
// number is inverted, as the driver does on a 16-colour screen.
void overlayCursor(Frame& frame, int x, int y);

// How a 4-byte pixel holds its colour: as the word 0xAARRGGBB, or as the
// bytes red, green, blue, alpha in memory (a canvas's pixels).
enum class PixelOrder { Argb, RgbaBytes };
// The frame's 16 colours as opaque pixels in that order.
void frameColours(const Frame& frame, PixelOrder order, uint32_t (&colours)[16]);

// Colour numbers to 0xAARRGGBB through the frame's palette.
void frameToArgb(const Frame& frame, std::vector<uint32_t>& argb);

// What decides the picture in a graphics mode: the four planes of the page
// shown (from the start address, 80 bytes a line) and the colours shown.
// Cheaper to take and compare than a frame; hosts look at it to tell whether
// the picture changed, since the program often writes a byte and puts it back.
void takeShownBytes(const Vga& vga, int heightPx, std::vector<uint8_t>& bytes);
// The 640-wide frame those bytes show.
Frame frameFromShownBytes(const std::vector<uint8_t>& bytes, int heightPx);
// A host's looks at the screen: at most one every kFrameMicros, and the
// shown bytes taken again only when the VGA was written since they were last
// taken (the program's loop writes its clock digits at every pass, so a
// write alone does not mean the picture changed; the bytes tell).
class ScreenLooks {
public:
    // Whether a look is due at `now`, or `force`d; it then counts as made.
    bool due(int64_t now, bool force = false);
    // Microseconds from `now` until the next look is due; 0 when it is.
    int64_t untilDue(int64_t now) const;
    // The next look is due at once.
    void dueNow() { lastLook_ = kLongAgo; }
    // Whether the VGA was written since the bytes were last taken.
    bool written(const Vga& vga) const { return vga.generation() != taken_; }
    // Takes the shown bytes of `heightPx` lines into `bytes`.
    void take(const Vga& vga, int heightPx, std::vector<uint8_t>& bytes);
    // The next look takes the bytes whatever the VGA says (a new mode).
    void forget() { taken_ = ~uint64_t(0); }

    // A host about to rest `micros` (as Pacing gives it) at `now`: whether
    // it looks at the screen first, and how long it may then rest. No rest
    // begins while the screen holds a change not yet shown: a look due now
    // comes first; one not yet due (a look came less than a frame ago) cuts
    // the rest short at its time when the VGA was written since, or the
    // host's picture is `stale` (a new layout).
    struct BeforeRest {
        bool lookFirst = false;
        int64_t micros = 0;
    };
    BeforeRest beforeRest(int64_t now, const Vga& vga, int64_t micros, bool stale) const;

private:
    static constexpr int64_t kLongAgo = -1000000;
    int64_t lastLook_ = kLongAgo;
    uint64_t taken_ = ~uint64_t(0);
};

// Brings lines [top, bottom) of `frame` and its colours up to those bytes, for
// a host that keeps its frame and decodes only what changed.
void updateFrameFromShownBytes(const std::vector<uint8_t>& bytes, int heightPx, int top, int bottom,
                               Frame& frame);

// The frame as a screenshot: pixel = colour number, 16 palette entries.
IndexedImage frameToIndexedImage(const Frame& frame);

// A rectangle of frame or window pixels.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where two sets of shown bytes (from takeShownBytes, same height) differ, as
// bands of frame pixels: each run of changed lines becomes one rectangle as
// wide as its changes. Different sizes or colours change the whole frame.
std::vector<PixelRect> changedRects(const std::vector<uint8_t>& before,
                                    const std::vector<uint8_t>& after, int heightPx);

// The lines [top, bottom) from the first to the last that differ between two
// sets of shown bytes; top == bottom when none does. Different sizes or
// colours change every line.
struct LineSpan {
    int top = 0, bottom = 0;
    friend bool operator==(const LineSpan&, const LineSpan&) = default;
};
LineSpan changedLines(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                      int heightPx);

// Writes `rect` of the frame, each pixel as a scale x scale block of its
// colour from `colours` (4-byte pixels), into a buffer that starts at the
// rectangle's top-left corner. `pitchBytes` is the buffer's line length.
void scaleRectInto(const Frame& frame, const PixelRect& rect, const uint32_t (&colours)[16],
                   int scale, uint8_t* buffer, int pitchBytes);

// The driver's arrow as a colour picture for the desktop's own pointer, at a
// whole scale: 0xAARRGGBB, transparent where the arrow leaves the picture as
// it is, `black` for its outline and `white` for its body (colours 0 and 15,
// where the driver's masks put them on a 16-colour screen).
std::vector<uint32_t> arrowCursorImage(int scale, uint32_t black, uint32_t white);

}  // namespace tamo
