// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up, screen composition, and the program's way from one step to the next.
#include "common/Printable.h"
#include "editor/RunTamo.h"
#include "editor/Tamo.h"
#include "platform/Pc.h"

namespace tamo {

namespace {

// VideoAdapterType answers that name a VGA-class display (or an MCGA display
// code) alone; a sum such as 16 + 1 is refused.
bool compatibleDisplay(int16_t flags) {
    return flags == adapterflag::kMonoPort || flags == adapterflag::kVgaColour ||
           flags == adapterflag::kMcgaMono || flags == adapterflag::kOtherAnalog;
}

}  // namespace

void RunTamo(Pc& pc) {
    Tamo tamo(pc);
    tamo.Run();
}

// The lambda keeps `this`, which holds because Tamo can't be copied. Members are built in their
// order of declaration, and libraryName_ and imageBuffer_ come after map_, so Map's constructor
// must not call the lambda: the picture path uses both.
Tamo::Tamo(Pc& pc)
    : pc_(pc),
      files_(pc),
      devices_(pc, files_),
      libfile_(files_),
      subfont_(pc),
      showicon_(pc),
      map_(pc.screen(), subfont_,
           [this](const std::string& name, int16_t x, int16_t y) { ShowPicture(name, x, y); }) {}

void Tamo::Run() {
    // A failure exit of StartUp has already gone through ExitToTextMode and gives Ended, so the
    // loop below runs no step and the exit isn't done twice.
    Step step = StartUp();
    while (step != Step::Ended) step = RunStep(step);
}

Step Tamo::RunStep(Step step) {
    switch (step) {
        case Step::Start:
            return Start();
        case Step::Reset:
            return Reset();
        case Step::Redraw:
            return Redraw();
        case Step::Poll:
            return Poll();
        case Step::Help:
            return ShowHelp();
        case Step::Exit:
            ExitToTextMode();
            return Step::Ended;
        case Step::Ended:
            break;
    }
    return Step::Ended;
}

Step Tamo::StartUp() {
    displayParams_.fill(0);
    displayParams_[displayword::kDisplayClass] = displayclass::k640x480;
    int16_t answer = 0;
    devices_.MouseReset(answer);
    displayParams_[displayword::kCellHeight] = kProgramCellHeight;
    // Must be set before the library check and MissingLibraryExit, which both use the name.
    libraryName_ = std::string(layout::kLibraryName);

    if (!compatibleDisplay(devices_.VideoAdapterType())) {
        IncompatibleDisplayExit();
        return Step::Ended;
    }
    // The answer -1 means the file is there; any other value takes the failure exit, still ahead
    // of the switch to graphics.
    if (devices_.FileExists(libraryName_) != -1) {
        MissingLibraryExit();
        return Step::Ended;
    }

    pc_.screen().setMode(ScreenMode::Graphics640x480);
    devices_.MouseReset(answer);
    state_.dayX.assign(29, 0);
    state_.dayY.assign(29, 0);
    map_.CreateCityLists();
    map_.LoadCityTable();
    DrawPanelFrame();
    // This hide is on top of the balanced pair inside ShowPicture, and its counterpart is the lone
    // MouseShow that ends ComposeMainScreen. It covers PlaceCityMarkers, whose drawing leaves the
    // mouse alone.
    devices_.MouseHide();
    ShowPicture(layout::picture::kMap);
    // Needs the table filled by LoadCityTable, and the map already drawn: pictures replace what
    // lies under them, so a later map would cover the markers.
    PlaceCityMarkers();
    ComposeMainScreen();
    return Step::Start;
}

void Tamo::IncompatibleDisplayExit() {
    Screen& screen = pc_.screen();
    screen.setMode(ScreenMode::Text);
    screen.clearText();
    screen.locate(layout::textscreen::kMessageRow, 1);
    screen.print("Moniteur incompatible", true);
    // ExitToTextMode clears the text screen, so without this wait the message would vanish at
    // once.
    pc_.keyboardService().waitKey();
    ExitToTextMode();
}

void Tamo::MissingLibraryExit() {
    Screen& screen = pc_.screen();
    screen.clearText();
    screen.print(libraryName_ + " absent", true);
    if (const std::vector<std::string>& folders = pc_.config().libraryFolders; !folders.empty()) {
        std::string where;
        // Joins with a comma only from the second folder on: /a and /b give "/a, /b".
        for (const std::string& folder : folders) where += (where.empty() ? "" : ", ") + folder;
        pc_.remark(libraryName_ + " absent; looked in " + where);
    }
    pc_.keyboardService().waitKey();
    ExitToTextMode();
}

void Tamo::ShowPicture(const std::string& name, int16_t x, int16_t y) {
    devices_.MouseHide();
    DrawLibraryPicture(name, x, y);
    devices_.MouseShow();
}

void Tamo::ShowPicture(const layout::Picture& picture) {
    ShowPicture(std::string(picture.entry), picture.x, picture.y);
}

void Tamo::DrawLibraryPicture(const std::string& name, int16_t x, int16_t y) {
    // The buffer is shared by all library pictures. Clearing it first keeps a failed load from
    // drawing the previous picture again at the new place.
    imageBuffer_.clear();
    std::string entry = name;
    int16_t status = 0;
    // The status is not examined: a failed load leaves a buffer that draws nothing.
    libfile_.LoadLibraryPicture(libraryName_, entry, imageBuffer_, status);
    // Reports the name as the caller gave it; the loader worked on the copy in `entry`.
    NoteLoadStatus(libraryName_, name, status);
    pc_.screen().putPicture(x, y, imageBuffer_, PictureAction::Replace);
}

void Tamo::ShowEmblem() {
    using layout::picture::kEmblemCorner;
    DrawLibraryPicture(std::string(kEmblemCorner.entry), kEmblemCorner.x, kEmblemCorner.y);
}

void Tamo::ShowIconFile(const std::string& name, int16_t x, int16_t y) {
    int16_t result = 0;
    // As with library pictures, the outcome is not examined.
    showicon_.ShowIcon(name, x, y, result);
}

namespace {

// What a library status means, in the words of a user who sees pictures missing.
struct StatusMeaning {
    int16_t status;
    const char* meaning;
};
constexpr StatusMeaning kStatusMeanings[] = {
    {libstatus::kNotFound, "no such entry in the library"},
    {libstatus::kEntryTooLarge, "the entry is larger than 65,535 bytes"},
    {filestatus::kFileNotFound, "file not found"},
    {filestatus::kPathNotFound, "folder not found"},
    {filestatus::kAccessDenied, "access denied"},
    {filestatus::kShortRead, "the file ends before the data its directory promises"},
    {filestatus::kEmptyBuffer, "an empty read"},
    {filestatus::kDriveNotReady, "drive not ready"},
};

// The first match in the table wins; a status outside it gets the general wording, and the caller
// prints the number beside it.
std::string statusMeaning(int16_t status) {
    for (const StatusMeaning& m : kStatusMeanings)
        if (m.status == status) return m.meaning;
    return "a DOS file error";
}

}  // namespace

void Tamo::NoteLoadStatus(const std::string& library, const std::string& entry, int16_t status) {
    // Only the first failure of a run is told. If ten entries fail, the user gets one remark,
    // naming the first of them.
    if (status == 0 || loadFailureNoted_) return;
    loadFailureNoted_ = true;
    // The general meaning stands unless the open was refused for the kind of thing it found: a
    // kind of "a folder" turns "access denied" into "it is a folder, not a regular file".
    std::string meaning = statusMeaning(status);
    // The open refused it for what it is: say what, not only "access denied".
    if (const std::string& kind = pc_.dos().lastOpenRefusedKind();
        status == filestatus::kAccessDenied && !kind.empty())
        meaning = "it is " + kind + ", not a regular file";
    pc_.remark("picture library " + escapedText(pc_.dos().hostNameOf(library)) + ": cannot load " +
               entry + ", status " + std::to_string(status) + " (" + meaning +
               "); the screen will lack the pictures that fail");
}

int16_t Tamo::SentenceEndClass(const std::string& text) {
    // Only the last character counts: "Haifa." gives 2, "Haifa" gives 1, and "Haifa. " gives 0
    // like an empty text, because the trailing space hides the full stop.
    if (text.empty()) return 0;
    const char last = text.back();
    if (last == '.' || last == '!' || last == '?') return 2;
    if (last == ' ') return 0;
    return 1;
}

void Tamo::DrawPanelFrame() {
    using namespace layout::panel;
    devices_.MouseHide();
    // The fill runs past the last row (479); the screen clips it.
    pc_.screen().fillBox(kFill.x1, kFill.y1, kFill.x2, kFill.y2, kColour);
    pc_.screen().box(kFrame.x1, kFrame.y1, kFrame.x2, kFrame.y2, kFrameColour);
    devices_.MouseShow();
}

void Tamo::ComposeMainScreen() {
    // Drawn in table order, so where two pictures overlap the later entry stays on top.
    for (const layout::Picture& picture : layout::kMainScreen) ShowPicture(picture);
    devices_.MouseShow();
}

void Tamo::PlaceCityMarkers() {
    const CityTable& cities = map_.cities();
    const std::string marker(layout::picture::kCityMarker.entry);
    // Cities are numbered from 1, so the coordinate arrays need count + 1 entries. A count of 0
    // draws nothing.
    for (int16_t i = 1; i <= cities.count; ++i) {
        DrawLibraryPicture(marker, cities.cityX[i], cities.cityY[i]);
    }
}

}  // namespace tamo
