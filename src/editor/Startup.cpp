// Start-up, screen composition, and the program's way from one step to the next.
#include "editor/Program.h"
#include "editor/Tamo.h"
#include "platform/Pc.h"

namespace tamo {

namespace {

// VideoAdapterType answers that name a VGA-class display (or an MCGA display
// code); a sum such as 16 + 1 is refused.
bool compatibleDisplay(int16_t flags) {
    return flags == 16 || flags == 32 || flags == 64 || flags == 128;
}

struct Placement {
    const char* name;
    int16_t x, y;
};

// Rows 3 to 9 of the screen composition, in drawing order.
constexpr std::array<Placement, 7> kMainScreen{{
    {"isrnom.gmp", 475, 4},
    {"isrnote.gmp", 14, 345},
    {"isrhebr.gmp", 418, 280},
    {"isrengl.gmp", 418, 320},
    {"copyrght.gmp", 1, 1},
    {"calenduk.gmp", 40, 145},
    {"montre.gmp", 140, 47},
}};

}  // namespace

void RunTamo(Pc& pc) {
    Tamo tamo(pc);
    tamo.Run();
}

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
    displayParams_[31] = 8;  // the 640x480 16-colour display class
    int16_t answer = 0;
    devices_.MouseReset(answer);
    displayParams_[71] = 16;  // character cell height
    libraryName_ = "tamo.gsl";

    if (!compatibleDisplay(devices_.VideoAdapterType())) {
        IncompatibleDisplayExit();
        return Step::Ended;
    }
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
    devices_.MouseHide();
    ShowPicture("israel1.gmp", 471, 0);
    PlaceCityMarkers();
    ComposeMainScreen();
    return Step::Start;
}

void Tamo::IncompatibleDisplayExit() {
    Screen& screen = pc_.screen();
    screen.setMode(ScreenMode::Text);
    screen.clearText();
    screen.locate(10, 1);
    screen.print("Moniteur incompatible", true);
    pc_.keys().waitKey();
    ExitToTextMode();
}

void Tamo::MissingLibraryExit() {
    Screen& screen = pc_.screen();
    screen.clearText();
    screen.print(libraryName_ + " absent", true);
    pc_.keys().waitKey();
    ExitToTextMode();
}

void Tamo::ShowPicture(const std::string& name, int16_t x, int16_t y) {
    devices_.MouseHide();
    DrawLibraryPicture(name, x, y);
    devices_.MouseShow();
}

void Tamo::DrawLibraryPicture(const std::string& name, int16_t x, int16_t y) {
    imageBuffer_.clear();
    std::string entry = name;
    int16_t status = 0;
    // The status is not examined: a failed load leaves a buffer that draws nothing.
    libfile_.LoadLibraryPicture(libraryName_, entry, imageBuffer_, status);
    pc_.screen().putPicture(x, y, imageBuffer_, PictureAction::Replace);
}

void Tamo::ShowEmblem() {
    DrawLibraryPicture("ag.gmp", 6, 441);
}

void Tamo::ShowIconFile(const std::string& name, int16_t x, int16_t y) {
    int16_t result = 0;
    // As with library pictures, the outcome is not examined.
    showicon_.ShowIcon(name, x, y, result);
}

int16_t Tamo::SentenceEndClass(const std::string& text) {
    if (text.empty()) return 0;
    const char last = text.back();
    if (last == '.' || last == '!' || last == '?') return 2;
    if (last == ' ') return 0;
    return 1;
}

void Tamo::DrawPanelFrame() {
    devices_.MouseHide();
    // The fill runs past the last row (479); the screen clips it.
    pc_.screen().fillBox(0, 0, 470, 486, 8);
    pc_.screen().box(1, 1, 471, 478, 15);
    devices_.MouseShow();
}

void Tamo::ComposeMainScreen() {
    for (const Placement& p : kMainScreen) ShowPicture(p.name, p.x, p.y);
    devices_.MouseShow();
}

void Tamo::PlaceCityMarkers() {
    const CityTable& cities = map_.cities();
    for (int16_t i = 1; i <= cities.count; ++i) {
        DrawLibraryPicture("ville.gmp", cities.cityX[i], cities.cityY[i]);
    }
}

}  // namespace tamo
