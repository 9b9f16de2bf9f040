// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The main module TAMO: its state (the display parameters, the library name,
// the picture buffer, the editor's state and the map) and its operations.
// The editor's plain transfers are a state machine: each operation returns the
// step where control goes next, so nothing nests however often the help page
// is opened.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/ScreenLayout.h"
#include "libfile/LayoutRecord.h"
#include "libfile/Library.h"
#include "map/Map.h"
#include "showicon/Showicon.h"
#include "subfont/Subfont.h"
#include "toolkit/Devices.h"
#include "toolkit/DosFiles.h"

namespace tamo {

class Pc;

// Why the last redraw was asked for; only Quit changes what a redraw does.
enum class EditMode : int16_t { DateEdited = 0, DateRead = 1, Quit = 3, TimeEdited = 4 };

struct EditorState {
    int16_t month = 1, day = 1, year = 1980;
    int16_t hour = 0, minute = 0;
    EditMode mode = EditMode::DateRead;
    std::string originalDate;  // MM-DD-YYYY, the clock's date at Start
    std::string clockDate;     // MM-DD-YYYY, the clock's date as last read
    std::string newDate;       // MM/DD/YYYY, rebuilt at every redraw
    std::string hourText, minuteText, secondText;
    int16_t dayCount = 0;
    std::vector<int16_t> dayX, dayY;  // entries 0 to dayCount; 0 unused
    std::string key;
    int16_t keyCode = 0;
    int16_t mouseX = 0, mouseY = 0, buttons = 0;
};

// Where control goes next.
enum class Step { Start, Reset, Redraw, Poll, Help, Exit, Ended };

// The help page's text, lines 1 to 23, in code page 437.
extern const std::array<std::string_view, 23> kHelpLines;
extern const std::array<std::string_view, 12> kMonthNames;

class Tamo {
public:
    explicit Tamo(Pc& pc);
    Tamo(const Tamo&) = delete;
    Tamo& operator=(const Tamo&) = delete;

    // Start-up to the program's end.
    void Run();
    // Checks the display and the library, sets the graphics mode, resets the
    // mouse, fills the city table and draws the fixed screen. Returns Start, or
    // Ended after one of the two failure exits.
    Step StartUp();
    // Runs one operation of the loop and says where control goes next.
    Step RunStep(Step step);

    // The loop's entry points.
    Step Start();
    Step Reset();
    Step Redraw();
    Step Poll();  // one pass
    Step ShowHelp();
    void ExitToTextMode();

    // Screen composition.
    void ShowPicture(const std::string& name, int16_t x, int16_t y);
    void ShowPicture(const layout::Picture& picture);  // at its place in the layout
    void DrawPanelFrame();
    void ComposeMainScreen();
    void PlaceCityMarkers();

    // The calendar page for the edited date; gives the month's day count and
    // the top-left corner of every day number.
    void DrawCalendar(int16_t month, int16_t day, int16_t year, const std::string& newDate,
                      int16_t& dayCount, std::vector<int16_t>& dayX, std::vector<int16_t>& dayY);
    // Day number of day 0 of month `month` of `year` (13 = January of year + 1);
    // modulo 7 it is the column of the month's first day, 0 = Monday.
    static int32_t CalendarDayNumber(int32_t month, int32_t year);

    // Prints the clock's hour, minute and second fields and takes the hour and
    // minute being edited from the clock, as every redraw does first.
    void PrintClockFields();

    // Operations that nothing in the program's flow uses.
    void DrawLibraryPicture(const std::string& name, int16_t x, int16_t y);  // mouse untouched
    void ShowEmblem();  // the emblem at its corner place
    void ShowIconFile(const std::string& name, int16_t x, int16_t y);  // through ShowIcon
    static int16_t SentenceEndClass(const std::string& text);
    // Frames that go with the calendar page, placed by (x, y).
    void DrawPageEdge(int16_t x, int16_t y);   // right and lower edge, colour 15
    void DrawRaisedBox(int16_t x, int16_t y);  // grey box, light top left, dark bottom right

    EditorState& state() { return state_; }
    const DisplayParams& displayParams() const { return displayParams_; }
    const std::string& libraryName() const { return libraryName_; }
    Map& map() { return map_; }
    Devices& devices() { return devices_; }
    Subfont& subfont() { return subfont_; }

private:
    Step MouseTests();
    Step KeyDispatch();
    Step MonthUp();
    Step MonthDown();
    Step YearChange(int delta);
    Step HourChange(int delta);
    Step MinuteChange(int delta);
    Step WriteTime();
    Step DayPick(int16_t day);
    // The clock's date (MM-DD-YYYY) becomes the date being edited.
    void TakeClockDate(const std::string& date);
    // Whether the date being edited is the clock's date as last read.
    bool DateUnedited() const;
    void IncompatibleDisplayExit();
    void MissingLibraryExit();
    // Tells the user, once a run, which library a picture could not be loaded
    // from and why; the program itself goes on without the picture.
    void NoteLoadStatus(const std::string& library, const std::string& entry, int16_t status);

    Pc& pc_;
    DosFiles files_;
    Devices devices_;
    Libfile libfile_;
    Subfont subfont_;
    Showicon showicon_;
    Map map_;
    DisplayParams displayParams_{};
    std::string libraryName_;
    ImageBuffer imageBuffer_;
    EditorState state_;
    bool loadFailureNoted_ = false;
};

}  // namespace tamo
