// SPDX-License-Identifier: GPL-2.0-or-later
#include "Pages.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "Workbench.h"

namespace tamo::specimen {

namespace {

// Colours of the pages: black paper, a grey name over each sample, the call's
// numbers under it in dark grey.
constexpr int kPaper = 0;
constexpr int16_t kTitleColour = 15, kNameColour = 7, kCallColour = 8, kRuleColour = 8;
// A box starts with two label lines, at 0 and 9 pixels from its top, and the sample's pixels begin
// at kLabelHeight. kTop leaves room for the page title and the rule at y 27.
constexpr int kMargin = 12, kTop = 34, kGapX = 20, kGapY = 14, kLabelHeight = 20;

// Edges are inclusive, hence the + 1: left 320 and right 327 are 8 pixels wide. The default right
// and bottom of -1 make an empty box of size 0.
struct Bounds {
    int left = 0, top = 0, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// What a sample paints, found by drawing it at the middle of a blank screen.
Bounds measure(Workbench& bench, const TextRoutine& routine, const Sample& sample, int atX,
               int atY) {
    // The scan below takes every pixel that is not paper as the sample's, so whatever was drawn
    // before must go first.
    bench.clear(kPaper);
    TextCall call{
        sample.text,   static_cast<int16_t>(atX), static_cast<int16_t>(atY), sample.dx, sample.dy,
        sample.further};
    bench.run(routine, call);
    Screen& screen = bench.pc().screen();
    // Starts inside out, so the first painted pixel sets all four edges, and right stays -1 when
    // there is none.
    Bounds b{640, 480, -1, -1};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // A pixel painted in the paper's own colour looks blank here and does not widen the
            // box.
            if (screen.pointColour(x, y) == kPaper) continue;
            b.left = std::min(b.left, x);
            b.top = std::min(b.top, y);
            b.right = std::max(b.right, x);
            b.bottom = std::max(b.bottom, y);
        }
    // The inside-out box must not get out: its width would be -1 - 640 + 1 = -640, and the layout
    // would move backwards.
    if (b.right < 0)
        throw std::logic_error("sample of " + std::string(routine.name) + " paints nothing");
    return b;
}

// "dx 34, dy 0; 14, 12, sx 4, sy 3": the steps, then the further arguments.
std::string callText(const TextRoutine& routine, const Sample& s) {
    std::string text = "dx " + std::to_string(s.dx) + ", dy " + std::to_string(s.dy) + ";";
    // The routine's argument names are read by the same index, so it needs at least as many names
    // as the sample has arguments. Only sx and sy are printed by name; the others are bare
    // numbers.
    for (size_t i = 0; i < s.further.size(); ++i) {
        const std::string_view name = routine.further[i];
        text += i == 0 ? " " : ", ";
        if (name == "sx" || name == "sy") text += std::string(name) + " ";
        text += std::to_string(s.further[i]);
    }
    return text;
}

// Steps 8 pixels to the right for each character, the figure boxWidth counts with. The looked-up
// routine is used without a test: FastText8 is also one of the samples, so writeSpecimenPages has
// already found it before it draws a label.
void label(Workbench& bench, const std::string& text, int x, int y, int16_t colour) {
    TextCall call{text, static_cast<int16_t>(x), static_cast<int16_t>(y), 8, 0, {colour}};
    bench.run(*findTextRoutine("FastText8"), call);
}

// Borrows its sample and routine, which must outlive it. measure fills drawn first; x and y stay 0
// until the layout sets them.
struct Placed {
    const Sample* sample;
    const TextRoutine* routine;
    Bounds drawn;      // where the sample paints when drawn at (kProbeX, kProbeY)
    int x = 0, y = 0;  // the top-left corner of its box on the page
};

// Measuring and drawing must share this point: drawn.left - kProbeX is how far a sample's first
// painted column lies from its start, and the page drawing takes that shift out again.
constexpr int kProbeX = 320, kProbeY = 240;

// The widest of the name, the call's numbers and the painted sample, so labels cannot run into the
// next box. For FastText8 the name takes 9 * 8 = 72 pixels and "dx 8, dy 0; 15" takes 14 * 8 =
// 112.
int boxWidth(const Placed& p) {
    const int labelWidth = 8 * static_cast<int>(std::max(p.routine->name.size(),
                                                         callText(*p.routine, *p.sample).size()));
    return std::max(labelWidth, p.drawn.width());
}
int boxHeight(const Placed& p) {
    return kLabelHeight + p.drawn.height();
}

}  // namespace

// The order here is the order on the pages. The list is built once and lives until the program
// ends, so pointers to its samples stay good. Each routine name must be one findTextRoutine knows,
// or writeSpecimenPages throws.
const std::vector<Sample>& samples() {
    // Yellow, light red, light green, light cyan and white, in that order of use.
    static const std::vector<Sample> kSamples = {
        {"DrawFontText", "Shalom, TAMO 1995", 8, 0, {15}},
        {"DrawFont14Text", "Shalom, TAMO 1995", 8, 0, {15}},
        {"DrawFont16Text", "Shalom, TAMO 1995", 9, 0, {15}},
        {"DrawFont8Tall2", "Shalom 1995", 8, 0, {14}},
        {"DrawFont14Tall2", "Shalom 1995", 8, 0, {14}},
        {"DrawFont16Tall2", "Shalom 1995", 9, 0, {14}},
        {"DrawFont8Tall2Italic", "Shalom 1995", 8, 0, {11}},
        {"DrawFont14Tall2Italic", "Shalom 1995", 8, 0, {11}},
        {"DrawFont16Tall2Italic", "Shalom 1995", 9, 0, {11}},
        {"DrawFont8Tall2Bold", "Shalom 1995", 8, 0, {15}},
        {"DrawFont14Tall2Duo", "Shalom 1995", 8, 0, {14, 12}},
        {"DrawFont16Tall2Slope", "Shalom", 10, 0, {14, 12}},
        {"DrawFont16Tall2Framed", "Shalom", 14, 0, {15, 9}},
        {"DrawFont8Tall3", "Tamo 95", 8, 0, {10}},
        {"DrawFont14Tall3", "Tamo 95", 8, 0, {10}},
        {"DrawFont16Tall3", "Tamo 95", 9, 0, {10}},
        {"DrawFont8Up", "TAMO 95", 0, 8, {11}},
        {"DrawFont14Up", "TAMO 95", 0, 8, {11}},
        {"DrawFont16Up", "TAMO 95", 0, 9, {11}},
        {"DrawFont8UpWide2", "TAMO", 0, 8, {14}},
        {"DrawFont14UpWide2", "TAMO", 0, 8, {14}},
        {"DrawFont16UpWide2", "TAMO", 0, 9, {14}},
        {"DrawFont14UpWide3", "TAMO", 0, 8, {10}},
        {"DrawFont16UpWide3", "TAMO", 0, 9, {10}},
        {"DrawFont8Wide", "Shalom 95", 16, 0, {15}},
        {"DrawFont14Wide", "Shalom 95", 16, 0, {15}},
        {"DrawFont16Wide", "Shalom 95", 16, 0, {15}},
        {"DrawFont8WideTall2", "Shalom", 16, 0, {14}},
        {"DrawFont14WideTall2", "Shalom", 16, 0, {14}},
        {"DrawFont16WideTall2", "Shalom", 16, 0, {14}},
        {"DrawFont14WideTall2Duo", "Shalom", 16, 0, {14, 12}},
        {"DrawFont16WideTall2Duo", "Shalom", 16, 0, {14, 12}},
        {"DrawFont14WideTall2Italic", "Shalom", 16, 0, {11}},
        {"DrawFont16WideTall2Italic", "Shalom", 16, 0, {11}},
        {"DrawFont8WideTall3", "Tamo", 16, 0, {10}},
        {"DrawFont14WideTall3", "Tamo", 16, 0, {10}},
        {"DrawFont16WideTall3", "Tamo", 16, 0, {10}},
        {"DrawFont8WideTall3Italic", "Tamo", 16, 0, {11}},
        {"DrawFont14WideTall3Italic", "Tamo", 16, 0, {11}},
        {"DrawFont16WideTall3Italic", "Tamo", 16, 0, {11}},
        {"DrawFont14WideTall3Slope", "Tamo", 17, 0, {14}},
        {"DrawFont16WideTall3Slope", "Tamo", 17, 0, {14}},
        {"DrawFont16WideTall3Trio", "Tamo", 16, 0, {14, 12, 9}},
        {"DrawFont8WideTall3Bold", "Tamo", 17, 0, {15, 12}},
        {"DrawFont8WideKey", "TAMO", 21, 0, {0}},
        {"DrawFont14WideKey", "TAMO", 21, 0, {15, 1, 9}},
        {"DrawFont16WideKey", "TAMO", 21, 0, {0}},
        {"DrawFont8Dots", "Tamo", 24, 0, {14, 12, 4}},
        {"DrawFont14Dots", "Tamo", 24, 0, {14, 12, 4}},
        {"DrawFont16Dots", "Tamo", 24, 0, {14, 12, 4}},
        {"DrawFont14Blocks", "Tamo", 24, 0, {10, 2}},
        {"DrawFont16Blocks", "Tamo", 24, 0, {10, 2}},
        {"DrawFont14KeyBlocks", "OK", 30, 0, {1}},
        {"DrawFont16KeyBlocks", "OK", 30, 0, {1}},
        {"DrawFont8KeyBlocksTall", "OK", 30, 0, {1}},
        {"DrawFont14KeyBlocksTall", "OK", 30, 0, {1}},
        {"DrawFont16KeyBlocksTall", "OK", 30, 0, {1}},
        {"DrawFont14Bubbles", "Hi", 48, 0, {11, 1}},
        {"DrawFont16Bubbles", "Hi", 48, 0, {11, 1}},
        {"DrawFont14Outline", "Tamo", 34, 0, {14, 12, 4, 3}},
        {"DrawFont16Outline", "Tamo", 34, 0, {14, 12, 4, 3}},
        {"DrawFont14Filled", "Tamo", 30, 0, {10, 3, 3}},
        {"DrawFont16Filled", "Tamo", 30, 0, {10, 3, 3}},
        {"FastText8", "Shalom, TAMO 1995", 8, 0, {15}},
        {"FastText8Tall2", "Shalom 1995", 8, 0, {14}},
        {"FastText8WideTall2", "Shalom", 16, 0, {10}},
        {"FastText14", "Shalom, TAMO 1995", 8, 0, {15}},
        {"FastText14Tall2", "Shalom 1995", 8, 0, {14}},
        {"FastText14Wide", "Shalom 95", 16, 0, {11}},
        {"FastText14WideLined2", "Shalom", 16, 0, {10}},
        {"FastText14WideLined3", "Shalom", 16, 0, {10}},
        {"FastText16", "Shalom, TAMO 1995", 8, 0, {15}},
        {"FastText16Tall2", "Shalom 1995", 8, 0, {14}},
        {"FastText16Wide", "Shalom 95", 16, 0, {11}},
        {"FastText16WideLined2", "Shalom", 16, 0, {10}},
        {"FastText24", "TAMO 1995", 16, 0, {14}},
    };
    return kSamples;
}

// Works in three passes over one workbench: measure every sample, give each box a place on a page,
// then draw and save page by page. Returns the number of pages written.
int writeSpecimenPages(const std::filesystem::path& dir) {
    Workbench bench;
    std::vector<Placed> placed;
    for (const Sample& s : samples()) {
        const TextRoutine* routine = findTextRoutine(s.routine);
        if (!routine) throw std::logic_error("no routine " + std::string(s.routine));
        placed.push_back({&s, routine, measure(bench, *routine, s, kProbeX, kProbeY)});
    }
    // Left to right in rows, a new page when the next row would not fit.
    std::vector<std::vector<Placed*>> pages(1);
    int x = kMargin, y = kTop, rowHeight = 0;
    // The pages keep pointers into placed, so it must be complete before this loop and must not
    // grow after it.
    for (Placed& p : placed) {
        // The right limit is 628: a box 112 wide still fits at x 500 (612) but starts a new row at
        // x 520 (632).
        if (x + boxWidth(p) > 640 - kMargin) {
            x = kMargin;
            y += rowHeight + kGapY;
            rowHeight = 0;
        }
        // Tested for each box, not only at the start of a row: with the limit at 468 and y at 380,
        // a box 60 high stays, while one 100 high opens a new page even when its neighbours on the
        // row have fitted.
        if (y + boxHeight(p) > 480 - kMargin) {
            pages.emplace_back();
            x = kMargin;
            y = kTop;
            rowHeight = 0;
        }
        p.x = x;
        p.y = y;
        pages.back().push_back(&p);
        x += boxWidth(p) + kGapX;
        // The tallest box so far decides how far down the next row starts.
        rowHeight = std::max(rowHeight, boxHeight(p));
    }

    // Said as every other file error of the tools is: the path, then why.
    std::error_code ec;
    // Made only after measuring and layout, so a bad sample throws before anything is put on disk.
    // A folder that already exists is no error.
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::runtime_error(dir.string() + ": " + ec.message());
    const int count = static_cast<int>(pages.size());
    for (int n = 0; n < count; ++n) {
        // Wipes the last measured sample before the first page, and the previous page before each
        // later one.
        bench.clear(kPaper);
        TextCall title{
            "TAMO text routines, page " + std::to_string(n + 1) + " of " + std::to_string(count),
            kMargin,
            8,
            8,
            0,
            {kTitleColour}};
        bench.run(*findTextRoutine("FastText16"), title);
        // The text has 36 characters of 8 pixels, so it starts at 340 and ends at the right
        // margin.
        label(bench, "name, then dx, dy; further arguments", 640 - kMargin - 8 * 36, 14,
              kCallColour);
        bench.pc().screen().line(kMargin, 27, 639 - kMargin, 27, kRuleColour);
        for (const Placed* p : pages[static_cast<size_t>(n)]) {
            label(bench, std::string(p->routine->name), p->x, p->y, kNameColour);
            label(bench, callText(*p->routine, *p->sample), p->x, p->y + 9, kCallColour);
            // Drawn where its painted pixels start under the label.
            TextCall call{p->sample->text,
                          static_cast<int16_t>(p->x + kProbeX - p->drawn.left),
                          static_cast<int16_t>(p->y + kLabelHeight + kProbeY - p->drawn.top),
                          p->sample->dx,
                          p->sample->dy,
                          p->sample->further};
            // The start was shifted so the paint lands on the box's corner: with drawn.left 318
            // and p->x 12 the call starts at 12 + 320 - 318 = 14, and its leftmost pixel falls on
            // 12.
            bench.run(*p->routine, call);
        }
        char name[32];
        // Numbered from 1 with at least two digits, page-01.png first, to match the number in the
        // title.
        std::snprintf(name, sizeof name, "page-%02d.png", n + 1);
        bench.writeScreenshot(dir / name);
    }
    return count;
}

}  // namespace tamo::specimen
