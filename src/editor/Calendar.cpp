// SPDX-License-Identifier: GPL-2.0-or-later
// The calendar page: title, month name, year and the grid of day numbers.
#include <utility>

#include "editor/Tamo.h"
#include "platform/Pc.h"
#include "platform/hardware/Clock.h"
#include "toolkit/Dates.h"

namespace tamo {

const std::array<std::string_view, 12> kMonthNames{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kDayNames{{
    {"MON", "Monday"},
    {"TUE", "Tuesday"},
    {"WED", "Wednesday"},
    {"THU", "Thursday"},
    {"FRI", "Friday"},
    {"SAT", "Saturday"},
    {"SUN", "Sunday"},
}};

std::string fullDayName(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    for (const auto& [shortName, full] : kDayNames) {
        if (name == shortName) return std::string(full);
    }
    return name;
}

// Grid rows after the first: how far each new row lies below the one before
// (a seventh row never receives a day).
int rowStep(int row) {
    const auto& rows = layout::calendar::kRowsY;
    if (row < 2 || row > static_cast<int>(rows.size())) return 0;
    return rows[static_cast<size_t>(row - 1)] - rows[static_cast<size_t>(row - 2)];
}

int32_t floorMod7(int32_t n) {
    return ((n % 7) + 7) % 7;
}

}  // namespace

int32_t Tamo::CalendarDayNumber(int32_t month, int32_t year) {
    // Gregorian days, offset so that from 1 March 1900 to 28 February 2100 this
    // is the page's old 365.25-day count exactly.
    constexpr int32_t kOffset = 25631;
    if (month == 13) {
        month = 1;
        year += 1;
    }
    return static_cast<int32_t>(daysFromCivil(year, month, 1) - 1 + kOffset);
}

void Tamo::DrawCalendar(int16_t month, int16_t day, int16_t year, const std::string& newDate,
                        int16_t& dayCount, std::vector<int16_t>& dayX, std::vector<int16_t>& dayY) {
    using namespace layout::calendar;
    Screen& screen = pc_.screen();
    screen.setMode(ScreenMode::Graphics640x480);
    const int16_t m = month, d = day, y = year;
    devices_.MouseHide();

    const int16_t n = DayOfWeek(newDate);
    const std::string name = fullDayName(DayName(n));

    {
        // The load status is not examined: a failed load draws nothing.
        using layout::picture::kCalendarPage;
        imageBuffer_.clear();
        std::string library(layout::kLibraryName);
        std::string entry(kCalendarPage.entry);
        int16_t status = 0;
        libfile_.LoadLibraryPicture(library, entry, imageBuffer_, status);
        NoteLoadStatus(library, std::string(kCalendarPage.entry), status);
        screen.putPicture(kCalendarPage.x, kCalendarPage.y, imageBuffer_, PictureAction::Replace);
    }

    const std::string monthName(kMonthNames[static_cast<size_t>(m - 1) % 12]);
    const std::string title =
        name + " " + std::to_string(d) + " " + monthName + " " + std::to_string(y);
    screen.fillBox(kTitleBox.x1, kTitleBox.y1, kTitleBox.x2, kTitleBox.y2, kTitleBoxColour);
    {
        // Centred on the span from 0, a character every text step.
        int16_t tx = static_cast<int16_t>(
            (kTitleCentreSpan - kTextStep * static_cast<int>(title.size())) / 2);
        int16_t ty = kTitleY;
        subfont_.DrawFontText(title, tx, ty, kTextStep, 0, kTitleColour);
    }

    const int32_t n0 = CalendarDayNumber(m, y);
    {
        int16_t x = kMonthNameAt.x, yy = kMonthNameAt.y;
        subfont_.DrawFontText(monthName, x, yy, kTextStep, 0, kLabelColour);
    }
    {
        std::string yearText = std::to_string(y);
        if (y >= 0) yearText.insert(0, 1, ' ');
        int16_t x = kYearAt.x, yy = kYearAt.y;
        subfont_.DrawFontText(yearText, x, yy, kTextStep, 0, kLabelColour);
    }

    int32_t column = floorMod7(n0);
    int16_t x = static_cast<int16_t>(kGridX + kColumnStep * column);
    int row = 1;
    int16_t yrow = kRowsY[0];
    const int32_t n1 = CalendarDayNumber(m + 1, y);
    dayCount = static_cast<int16_t>(n1 - n0);
    dayX.assign(static_cast<size_t>(dayCount) + 1, 0);
    dayY.assign(static_cast<size_t>(dayCount) + 1, 0);
    for (int16_t i = 1; i <= dayCount; ++i) {
        // Drawn twice, the second time one pixel right and up; the current day
        // in one colour both times.
        const int16_t c1 = i == d ? kCurrentDayColour : kDayColour;
        const int16_t c2 = i == d ? kCurrentDayColour : kDayShadeColour;
        std::string t = std::to_string(i);
        if (i < 10) t.insert(0, 1, ' ');
        dayX[i] = x;
        dayY[i] = yrow;
        int16_t sx = x, sy = yrow;
        subfont_.DrawFontText(t, sx, sy, kTextStep, 0, c1);
        sx = static_cast<int16_t>(x + 1);
        sy = static_cast<int16_t>(yrow - 1);
        subfont_.DrawFontText(t, sx, sy, kTextStep, 0, c2);
        x = static_cast<int16_t>(x + kColumnStep);
        ++column;
        if (column % 7 == 0) {
            ++row;
            yrow = static_cast<int16_t>(yrow + rowStep(row));
            x = kGridX;
        }
    }
    devices_.MouseShow();
}

namespace {

// The colours of the raised drawing: white light, dark grey face, black shadow.
constexpr int kLight = 15, kFace = 8, kShadow = 0;

}  // namespace

void Tamo::DrawPageEdge(int16_t x, int16_t y) {
    Screen& screen = pc_.screen();
    // Worked out at full width: the screen clips what lies off it.
    const int px = x, py = y;
    screen.line(px + 40, py + 10, px + 40, py + 45, kLight);
    screen.line(px + 41, py + 10, px + 41, py + 45, kLight);
    screen.line(px + 6, py + 45, px + 40, py + 45, kLight);
    screen.line(px + 6, py + 44, px + 41, py + 44, kLight);
}

void Tamo::DrawRaisedBox(int16_t x, int16_t y) {
    Screen& screen = pc_.screen();
    const int px = x, py = y;
    screen.fillBox(px + 3, py + 6, px + 40, py + 47, kFace);
    screen.line(px + 2, py + 6, px + 42, py + 6, kLight);
    screen.line(px + 2, py + 5, px + 42, py + 5, kLight);
    screen.line(px + 3, py + 6, px + 3, py + 47, kLight);
    screen.line(px + 2, py + 6, px + 2, py + 48, kLight);
    screen.line(px + 42, py + 5, px + 42, py + 48, kShadow);
    screen.line(px + 43, py + 6, px + 43, py + 48, kShadow);
    screen.line(px + 3, py + 47, px + 42, py + 47, kShadow);
    screen.line(px + 2, py + 48, px + 43, py + 48, kShadow);
}

}  // namespace tamo
