// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An in-process TAMO: a Pc on a test host with a fixed clock, the test library
// in its working folder, and helpers that feed keys and mouse states. A test that
// needs a host of its own (one that answers the help page's wait, say) names it.
#include <memory>
#include <string>

#include "editor/Tamo.h"
#include "host/native/clocks/ClockBackends.h"
#include "host/shared/PosixDrive.h"
#include "platform/Pc.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace tamo::testing {

template <class HostType>
class BasicProgramRig {
public:
    explicit BasicProgramRig(const std::string& clock = "fixed:1995-01-31T10:15:00",
                             AdapterProfile adapter = AdapterProfile::Vga, bool withLibrary = true,
                             bool withMouse = true) {
        if (withLibrary) writeTestLibrary(dir / layout::kLibraryName);
        std::string warnings;
        const auto options = parseClockOption(clock);
        PcConfig config;
        config.adapter = adapter;
        config.mouse = withMouse;
        pc = std::make_unique<Pc>(host, makeClockBackend(*options, host, warnings),
                                  std::make_unique<PosixDrive>(dir.path()), config);
        tamo = std::make_unique<Tamo>(*pc);
    }

    // Start-up and the loop's way to its first Poll.
    Step startToPoll() {
        Step step = tamo->StartUp();
        return settle(step);
    }
    // Runs the loop from `step` until it stands at Poll (or has ended).
    Step settle(Step step) {
        while (step != Step::Poll && step != Step::Ended) step = tamo->RunStep(step);
        return step;
    }

    void key(char c, uint8_t scan = 0) {
        pc->keyboard().biosBufferKey({static_cast<uint8_t>(c), scan});
    }
    void scanKey(uint8_t scan) { pc->keyboard().biosBufferKey({0, scan}); }
    void mouse(int x, int y, uint16_t buttons) {
        pc->mouse().hostMove(x, y);
        pc->mouse().hostButtons(buttons);
    }

    std::string date() { return pc->clockService().readDate(); }
    std::string time() { return pc->clockService().readTime(); }
    int colourAt(int x, int y) const { return pc->screen().pointColour(x, y); }
    EditorState& state() { return tamo->state(); }

    TempDir dir;
    HostType host;
    std::unique_ptr<Pc> pc;
    std::unique_ptr<Tamo> tamo;
};

using ProgramRig = BasicProgramRig<FakeHost>;

}  // namespace tamo::testing
