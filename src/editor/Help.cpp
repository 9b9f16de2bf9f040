// SPDX-License-Identifier: GPL-2.0-or-later
// The help page and the way out to text mode.
#include "editor/Tamo.h"
#include "platform/Pc.h"

namespace tamo {

// Code page 437: 0x11 left triangle, 0xD9 corner, 0xC4 bar, 0x10 right
// triangle, 0x18 and 0x19 up and down arrows.
const std::array<std::string_view, 23> kHelpLines{
    " TAMO (english version)",
    "",
    " To start the program type at the DOS prompt:  TAMO then",
    " press \x11\xD9",
    " This program allows you to modify the Date and the time",
    " of your machine as well to learn geography of ISRAEL.",
    " This can be usefull if you use Fax-modem or if you send",
    " messages via Compuserve or an other network.Also if you",
    " travel whith your computer in a place where the time is",
    " different . This way your messages or your fax  will be",
    " labeled with the right time and date.",
    "",
    " You can install this  program in your  AUTOEXEC.BAT  in",
    " order to  adjust the time   and the date  each time you",
    " start your computer . For that purpose  use  any editor",
    " and insert the following line:",
    "          [drive:\\][directory\\] TAMO.EXE",
    " ",
    " If you do'nt have a mouse you can use the folowing keys",
    " \x11\xC4 and \xC4\x10 to change month.   PgDn and PgUp change hour ",
    "  \x18 and \x19  to change year       +  and  -   change min. ",
    "  * go back to original date",
    " TAMO for Linux: a free port, pictures of its own",
};

Step Tamo::ShowHelp() {
    using namespace layout::help;
    devices_.MouseHide();
    pc_.screen().fillBox(kBox.x1, kBox.y1, kBox.x2, kBox.y2, kBoxColour);
    pc_.screen().box(kOutline.x1, kOutline.y1, kOutline.x2, kOutline.y2, kOutlineColour);
    ShowPicture(layout::picture::kEmblem);
    for (size_t k = 0; k < kHelpLines.size(); ++k) {
        devices_.PrintAt(static_cast<int16_t>(kFirstRow + k), kColumn, std::string(kHelpLines[k]),
                         kTextColour);
    }
    // A closed window gives no key; the next pass of the loop then leaves.
    pc_.keyboardService().waitKey();
    DrawPanelFrame();
    devices_.MouseShow();
    ComposeMainScreen();
    return Step::Start;
}

void Tamo::ExitToTextMode() {
    // No file stays open between operations: the library routines close
    // what they open, so there is nothing left to close here.
    devices_.MouseHide();
    devices_.KeyHookRemove();
    Screen& screen = pc_.screen();
    screen.setMode(ScreenMode::Text);
    screen.setTextColours(7, 0);
    screen.clearText();
    using namespace layout::textscreen;
    screen.locate(kExitRow, kDateColumn);
    screen.setTextColours(0, 7);
    screen.print(pc_.clockService().readDate(), true);
    screen.setTextColours(7, 0);
    screen.setTextColours(15);
    screen.locate(kExitRow, kTimeColumn);
    screen.print(pc_.clockService().readTime(), true);
}

}  // namespace tamo
