// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The page's clock. A browser cannot set the computer's clock, so by default
// the PC's clock is the browser's plus an offset the page keeps in its
// storage: a date set in the page is still there when the page opens again.
// For demonstrations and tests it can instead start at a given moment and run
// on with the page's time (nothing kept), or stand still at that moment.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/shared/clocks/HostClock.h"

namespace tamo {

class Host;

struct PageClockOptions {
    enum class Kind { Stored, Fixed, Stopped } kind = Kind::Stored;
    CivilTime start;  // Fixed and Stopped
};

// The page's `clock` parameter: empty or "virtual", "fixed:YYYY-MM-DDTHH:MM:SS"
// or "stopped:YYYY-MM-DDTHH:MM:SS"; nullopt for anything else.
std::optional<PageClockOptions> parsePageClock(std::string_view text);

// Where the stored clock keeps its offset (the page's localStorage).
class ClockStore {
public:
    virtual ~ClockStore() = default;
    virtual std::optional<std::string> load() = 0;
    virtual bool save(const std::string& text) = 0;
};

// The stored clock is the native virtual clock (host/clocks/OffsetClock.h)
// over this store, the offset in the state file's form.

// Builds the clock. A stored text that cannot be read is said in `warnings`
// and the clock starts at the browser's time.
std::unique_ptr<HostClock> makePageClock(const PageClockOptions& options, Host& host,
                                         ClockStore& store, std::string& warnings);

}  // namespace tamo
