// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/Devices.h"

#include <algorithm>

#include "platform/Pc.h"
#include "toolkit/DosFiles.h"

namespace tamo {

namespace {

// Gives a program its PC services: file lookup through DOS, the mouse driver, display adapter
// detection, text written straight into video memory, tick waits and a keyboard hook. The calls
// share one state record. MouseReset must find a driver before the other mouse calls do anything,
// and VideoAdapterType keeps its first non-zero answer. The keyboard hook and the DOS search
// record both leave pointers to this object outside it, so the destructor withdraws them.
constexpr uint8_t kMonochromeCrtcLow = 0xB4;  // 3B4h at 0040:0063
constexpr uint8_t kDisplayCombinationAnswer = 0x1A;
// Bounds the retrace test, so a status bit that never changes cannot hold it up forever.
constexpr int kRetraceSamples = 32768;
constexpr int kColumns = Vga::kBytesPerLine;

struct DisplayCombination {
    uint8_t al = 0;  // 1Ah when the service answered; left at 0 by a BIOS without it
    uint8_t activeCode = 0;
    bool answered() const { return al == kDisplayCombinationAnswer; }
};

}  // namespace

Devices::Devices(Pc& pc, DosFiles& files) : pc_(pc), files_(files) {}

// The installed hook captures this object, so it has to leave the interrupt table before the
// members go.
Devices::~Devices() {
    KeyHookRemove();
    // The DOS keeps only an address; it must not outlive the record it names.
    if (searchRecordInUse_) pc_.dos().setDiskTransferArea(nullptr);
}

// --- File existence ---------------------------------------------------------

int16_t Devices::FileExists(const std::string& name) {
    DosFiles::CallFrame frame(files_, true);
    // The search writes its result to this address, so it is set before findFirst. The flag goes
    // up at once, even if the name then fails to convert, because DOS already holds the pointer.
    pc_.dos().setDiskTransferArea(state_.searchRecord.data());  // 1Ah
    searchRecordInUse_ = true;
    if (!files_.ConvertName(name)) return 0;
    DosResult result;
    bool criticalExit = false;
    const std::string_view dosName = files_.nameBuffer();
    // The answer is -1 for a match and 0 for everything else, including a name that cannot be
    // converted.
    if (files_.WrappedCall([&] { return pc_.dos().findFirst(dosName, dosattr::kAnyFile); }, result,
                           criticalExit)) {
        return -1;
    }
    // A missing file is a normal answer, so it records no error. Other failures are recorded
    // unless the call ended in a critical exit.
    if (!criticalExit && result.value != doserr::kFileNotFound) {
        files_.SetFileErrorCode(DosFiles::StatusForDosError(static_cast<uint16_t>(result.value)));
    }
    return 0;
}

// --- Mouse --------------------------------------------------------------------

void Devices::MouseReset(int16_t& answer) {
    // With no driver behind the vector ax stays 0, so answer and mousePresent both become 0 and
    // the other mouse calls do nothing.
    uint16_t ax = 0;
    if (pc_.interrupts().segmentWord(intvec::kMouse) != 0) {  // 0000:00CE
        uint16_t buttons = 0;
        ax = pc_.mouse().reset(buttons);  // function 0
    }
    answer = static_cast<int16_t>(ax);
    state_.mousePresent = static_cast<uint8_t>(ax & 0xFF);
}

void Devices::MouseShow() {
    if (state_.mousePresent != 0) pc_.mouse().show();  // function 1
}

void Devices::MouseHide() {
    if (state_.mousePresent != 0) pc_.mouse().hide();  // function 2
}

void Devices::MouseGetState(int16_t& x, int16_t& y, int16_t& buttons) {
    // Zeroes are stored so that the caller's variables hold defined values without a driver.
    if (state_.mousePresent == 0) {
        x = 0;
        y = 0;
        buttons = 0;
        return;
    }
    uint16_t cx = 0, dx = 0, bx = 0;
    pc_.mouse().getState(cx, dx, bx);  // function 3
    x = static_cast<int16_t>(cx);
    y = static_cast<int16_t>(dx);
    // Keeps the three button bits: 1 left, 2 right, 4 middle.
    buttons = static_cast<int16_t>(bx & 7);
}

void Devices::MouseSetRatio(int16_t ratio) {
    if (state_.mousePresent == 0) return;
    // The 16 bits are passed on as unsigned, so -1 reaches the driver as 65535. Both axes get the
    // same ratio.
    const auto mickeys = static_cast<uint16_t>(ratio);
    pc_.mouse().setRatio(mickeys, mickeys);  // function 0Fh, CX = DX
}

// --- Display adapter ----------------------------------------------------------

int16_t DetectAdapterFlags(const AdapterProbe& probe) {
    int flags = 0;  // the flags found, added up

    // A Hercules-type card toggles bit 7 of 3BAh with its vertical retrace.
    const uint8_t first = probe.readMonochromeStatus() & 0x80;
    // Stops at the first change. The flag is added to whatever the later tests find, so it does
    // not end the detection.
    for (int i = 0; i < kRetraceSamples; ++i) {
        if ((probe.readMonochromeStatus() & 0x80) != first) {
            flags += adapterflag::kHercules;
            break;
        }
    }

    const auto askDisplayCombination = [&probe] {
        Registers regs;
        regs.ax = 0x1A00;
        probe.displayCombination(regs);
        return DisplayCombination{regs.al(), static_cast<uint8_t>(regs.bx & 0xFF)};
    };
    const auto monochromeCrtc = [&probe] { return probe.crtControllerLow() == kMonochromeCrtcLow; };

    const DisplayCombination combination = askDisplayCombination();
    // Codes 7 and 8 are a VGA with a monochrome and a colour display. Either one settles the
    // answer, but a controller at 3B4h is reported as kMonoPort instead.
    if (combination.answered() && combination.activeCode == 7) {
        flags += monochromeCrtc() ? adapterflag::kMonoPort : adapterflag::kVgaMono;
        return static_cast<int16_t>(flags);
    }
    if (combination.answered() && combination.activeCode == 8) {
        flags += monochromeCrtc() ? adapterflag::kMonoPort : adapterflag::kVgaColour;
        return static_cast<int16_t>(flags);
    }

    Registers regs;
    // Function 12h with BL = 10h asks for EGA information. An EGA BIOS replaces BL with its memory
    // size, 0 to 3, so an unchanged 10h means no answer.
    regs.ax = 0x1200;
    regs.bx = 0x0010;
    probe.egaConfiguration(regs);
    if ((regs.bx & 0xFF) != 0x10) {  // an EGA BIOS answered
        const uint8_t switches = static_cast<uint8_t>(regs.cx & 0xFF);
        const bool colourMode = (regs.bx >> 8) == 0;
        // Only bits 1 and 2 count: CL = 09h gives 0 and returns here, CL = 07h gives 6 and goes
        // on. A monochrome mode with both bits set falls through to the controller test below.
        if ((switches & 0x06) != 0x06) {
            flags += colourMode ? adapterflag::kEgaColour : adapterflag::kEgaMono;
            return static_cast<int16_t>(flags);
        }
        if (colourMode) {
            flags += adapterflag::kEgaEnhanced;
            return static_cast<int16_t>(flags);
        }
    }

    // A monochrome controller adds nothing here, so the result is then the Hercules flag alone or
    // 0.
    if (!monochromeCrtc()) {
        // The second ask only takes AL = 0 for no answer; any other AL is read as a code.
        const DisplayCombination again = askDisplayCombination();
        if (again.al == 0) {
            flags += adapterflag::kCga;
        } else if (again.activeCode == 0x0B) {
            flags += adapterflag::kMcgaMono;
        } else {
            flags += adapterflag::kOtherAnalog;
        }
    }
    return static_cast<int16_t>(flags);
}

// A result of 0 is not remembered as an answer, so the next call probes again, with up to 32768
// status reads.
int16_t Devices::VideoAdapterType() {
    if (state_.adapterFlags != 0) return state_.adapterFlags;
    Bios& bios = pc_.bios();
    Vga& vga = pc_.vga();
    const AdapterProbe probe{
        [&vga] { return vga.readMonochromeStatus(); },
        [&bios](Registers& regs) { bios.displayCombination(regs); },
        [&bios](Registers& regs) { bios.egaConfiguration(regs); },
        [&bios] { return static_cast<uint8_t>(bios.crtControllerPort() & 0xFF); },
    };
    state_.adapterFlags = DetectAdapterFlags(probe);  // 0 stays undetected
    return state_.adapterFlags;
}

// --- Text at text positions -------------------------------------------------

void Devices::PrintAt(int16_t row, int16_t column, const std::string& text, int16_t colour) {
    Vga& vga = pc_.vga();
    // Positions off the text grid draw nothing.
    if (row < 1 || column < 1 || column > kColumns) return;

    const uint16_t height = pc_.bios().characterHeight();  // 0040:0085
    // The low byte of colour is the foreground and the high byte the background: 0x0107 draws 7 on
    // 1.
    const auto foreground = static_cast<uint8_t>(colour & 0xFF);
    const auto background = static_cast<uint8_t>((colour >> 8) & 0xFF);
    const FarPointer font = pc_.interrupts().get(intvec::kGraphicsFont).address;
    pc_.host().textDrawn(text, (column - 1) * 8, (row - 1) * height);

    // Display offsets are 16-bit and wrap, as the segment A000h does.
    uint16_t address = static_cast<uint16_t>((row - 1) * kColumns * height + (column - 1));
    size_t next = 0;
    // The first run ends at the right edge: from column kColumns - 2 it holds at most 3
    // characters. The rest continues on the next text row.
    size_t run = std::min<size_t>(text.size(), static_cast<size_t>(kColumns - column + 1));
    while (next < text.size()) {
        for (size_t i = 0; i < run; ++i, ++next) {
            const auto code = static_cast<uint8_t>(text[next]);
            const std::span<const uint8_t> glyph = pc_.bios().memoryAt(
                FarPointer{font.segment, static_cast<uint16_t>(font.offset + code * height)},
                height);
            // In write mode 2 the low four bits of each byte written are a colour for all pixels
            // the bit mask selects; the map mask opens all four planes.
            vga.writeGraphics(GcIndex::Mode, 2);
            vga.writeSequencer(SeqIndex::MapMask, 0x0F);
            uint16_t line = address;
            for (uint16_t scan = 0; scan < height; ++scan) {
                // First pass: the full mask paints all eight pixels in the background colour.
                vga.writeGraphics(GcIndex::BitMask, 0xFF);
                vga.readByte(line);  // loads the latches
                vga.writeByte(line, background);
                // Second pass: only the glyph's set bits take the foreground. A row missing from
                // the glyph gets mask 0 and stays background.
                vga.writeGraphics(GcIndex::BitMask, scan < glyph.size() ? glyph[scan] : 0);
                // The masked-out pixels are written back from the latches, so these must be
                // reloaded with the new background; otherwise the old picture would return there.
                vga.readByte(line);
                vga.writeByte(line, foreground);
                line = static_cast<uint16_t>(line + kColumns);
            }
            address = static_cast<uint16_t>(address + 1);
        }
        // Column 1 of the next text row.
        address = static_cast<uint16_t>(address + kColumns * (height - 1));
        // Later rows start at column 1 and may fill the whole width. At the end of the text run
        // becomes 0 and the loop stops.
        run = std::min<size_t>(text.size() - next, kColumns);
    }

    // Puts the graphics controller back to plain write mode 0 with a full mask, so later drawing
    // does not inherit mode 2 or the last glyph row. Empty text gets here too.
    vga.writeGraphics(GcIndex::BitMask, 0xFF);
    vga.writeGraphics(GcIndex::Mode, 0);
    vga.writeGraphics(GcIndex::DataRotate, 0);
    vga.writeGraphics(GcIndex::ColourDontCare, 0x0F);
    vga.writeGraphics(GcIndex::EnableSetReset, 0);
}

// --- Timer ------------------------------------------------------------------

void Devices::WaitTicks(int16_t ticks) {
    // The first pass only waits out the tick in progress, so the wait is between ticks - 1 and
    // ticks long. Zero or a negative count returns at once.
    for (int16_t i = 0; i < ticks; ++i) {
        const uint8_t start = pc_.clockService().ticksLow();  // 0040:006C
        // Testing for a change rather than a larger value also works when the byte goes from 255
        // to 0.
        while (pc_.clockService().ticksLow() == start) {
        }
    }
}

int16_t Devices::FirstCharCode(const std::string& text) {
    if (text.empty()) return -1;
    // The cast keeps codes at 0 to 255, so a character such as E9h gives 233 and cannot be
    // mistaken for the -1 of an empty text.
    return static_cast<uint8_t>(text[0]);
}

// --- Keyboard hook ------------------------------------------------------------

void Devices::KeyHookInstall() {
    // A saved segment other than 0 means the hook is already in; saving again would lose the
    // original vector.
    if (state_.savedKeyboardVector.segment != 0) return;
    InterruptTable& table = pc_.interrupts();
    // Never chain the hook to itself, even when the vector it replaced was empty.
    if (table.segmentWord(intvec::kKeyboardHardware) == kHookSegment) return;
    const InterruptVector& current = table.get(intvec::kKeyboardHardware);  // 35h
    // Address and handler are both saved before set replaces them: KeyboardHook calls the handler,
    // and KeyHookRemove restores the two together.
    state_.savedKeyboardVector = current.address;
    savedKeyboardHandler_ = current.handler;
    table.set(intvec::kKeyboardHardware,  // 25h
              InterruptVector{kHookAddress, [this](Registers& regs) { KeyboardHook(regs); }});
}

// Runs on each keyboard interrupt and notes the latest scan code before passing it on. Bit 7 marks
// a release: the A key sends 1Eh when pressed and 9Eh when let go. Releasing one key clears
// keyDown even if another is still held.
void Devices::KeyboardHook(Registers& regs) {
    state_.keyDown = 0;
    if ((pc_.keyboard().port60() & 0x80) == 0) state_.keyDown = 0xFF;  // a make code
    if (savedKeyboardHandler_) savedKeyboardHandler_(regs);
}

void Devices::KeyHookRemove() {
    InterruptTable& table = pc_.interrupts();
    // If another handler has taken the vector since, it is left in place, as restoring the old one
    // would cut that handler off.
    if (table.segmentWord(intvec::kKeyboardHardware) != kHookSegment) return;  // 0000:0026
    table.set(intvec::kKeyboardHardware,
              InterruptVector{state_.savedKeyboardVector, std::move(savedKeyboardHandler_)});
    // A moved-from handler has no guaranteed content, so it is emptied explicitly.
    savedKeyboardHandler_ = nullptr;
    // Segment 0 is what KeyHookInstall tests, so the hook can be installed again.
    state_.savedKeyboardVector.segment = 0;
    state_.keyDown = 0;
}

int16_t Devices::KeyIsDown() const {
    // The signed cast turns FFh into -1, so the answer is -1 for down and 0 for up.
    return static_cast<int8_t>(state_.keyDown);
}

}  // namespace tamo
