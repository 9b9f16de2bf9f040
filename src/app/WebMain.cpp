// SPDX-License-Identifier: GPL-2.0-or-later
// The page's entry: builds the PC on the web host from the page's parameters,
// runs the program, and turns its end into a status (0 normal, 1 fatal error,
// 2 bad parameters) with the message the command line would print.
#include <emscripten.h>

#include <exception>
#include <optional>
#include <sstream>
#include <string>

#include "app/ExitStatus.h"
#include "editor/RunTamo.h"
#include "host/shared/PosixDrive.h"
#include "host/web/PageClock.h"
#include "host/web/WebHost.h"
#include "platform/Pc.h"
#include "platform/runtime/FatalError.h"

namespace {

using tamo::exitstatus::kFatal;
using tamo::exitstatus::kNormal;
using tamo::exitstatus::kUsage;

// clang-format off
EM_JS(void, page_message, (const char* text), { Module.page.message(UTF8ToString(text)); });
EM_JS(void, page_host, (tamo::WebHost* host), { Module.page.host = host; });
EM_JS(void, page_clock_accepted, (), { Module.page.clockAccepted(); });
// clang-format on

void say(const std::string& lines) {
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) page_message(("tamo: " + line).c_str());
}

int run(tamo::WebHost& host, const char* clockText, const char* adapterText, int withMouse) {
    const std::optional<tamo::PageClockOptions> clockOptions = tamo::parsePageClock(clockText);
    if (!clockOptions) {
        say(std::string("clock=") + clockText +
            ": expected fixed:YYYY-MM-DDTHH:MM:SS or stopped:YYYY-MM-DDTHH:MM:SS");
        return kUsage;
    }
    page_clock_accepted();
    const std::optional<tamo::AdapterProfile> adapter =
        tamo::parseAdapterProfile(*adapterText ? adapterText : "vga");
    if (!adapter) {
        say(std::string("adapter=") + adapterText +
            ": expected vga, ega, mcga, vga+hercules or none");
        return kUsage;
    }
    tamo::PcConfig config;
    config.adapter = *adapter;
    config.mouse = withMouse != 0;
    // What the native program says on stderr (a library it cannot read) shows in the panel.
    config.onRemark = [](const std::string& text) { say(text); };

    tamo::WebHost::Storage store;
    std::string warnings;
    std::unique_ptr<tamo::HostClock> clock =
        tamo::makePageClock(*clockOptions, host, store, warnings);
    tamo::HostClock& pageClock = *clock;
    say(warnings);
    // The page writes tamo.gsl into the folder the program starts in.
    tamo::Pc pc(host, std::move(clock), std::make_unique<tamo::PosixDrive>("."), config);
    int status = kNormal;
    try {
        tamo::RunTamo(pc);
    } catch (const tamo::FatalError& e) {
        host.finish(pc);
        say(e.detail().empty() ? std::string(e.what())
                               : std::string(e.what()) + " (" + e.detail() + ")");
        status = kFatal;
    } catch (const std::exception& e) {
        host.finish(pc);
        say(e.what());
        status = kFatal;
    }
    if (status == kNormal) host.finish(pc);
    // A clock change the page could not keep is said, never lost in silence.
    say(pageClock.takeWarnings());
    return status;
}

}  // namespace

extern "C" {

// Runs the program once, from start-up to its end; the page calls it again to
// start again. `clock` is the page's clock parameter, `adapter` an adapter
// name (empty: VGA), `withMouse` 0 for a PC without a mouse driver.
EMSCRIPTEN_KEEPALIVE int tamo_run(const char* clock, const char* adapter, int withMouse) {
    tamo::WebHost host;
    page_host(&host);
    const int status = run(host, clock, adapter, withMouse);
    page_host(nullptr);
    return status;
}

// The page asks the running program to leave, as closing its window does.
EMSCRIPTEN_KEEPALIVE void tamo_close(tamo::WebHost* host) {
    if (host) host->requestClose();
}
}
