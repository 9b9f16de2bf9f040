// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The host's clock plus an offset kept across runs: the virtual clock over its
// state file, the web page's clock over the browser's storage. One clock; the
// store is what differs.
//
// Several instances may share one store. Each reads the offset once, as it
// starts, and writes only when it changes its clock: its change is the time it
// was set to less the time it read then (a delta), added to the offset the
// store holds at that moment, in one step no other instance's write comes
// between. So a change is undone only by a later change, never by an instance
// that changed nothing; each instance's own clock reads what it was set to.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/shared/clocks/HostClock.h"

namespace tamo {

class Host;

// What a store holds: nothing, a text, or something no text is read from (a
// state file that is no regular file).
struct KeptText {
    enum class Kind { Nothing, Text, NoText } kind = Kind::Nothing;
    std::string text;  // Text: what is kept; NoText: what is there instead, in words
};

class OffsetStore {
public:
    virtual ~OffsetStore() = default;
    virtual KeptText load() = 0;
    // Replaces what is kept by `next` of what is kept at this moment, in one
    // step: no other instance's update comes between the two. Nothing when
    // kept; else why not, in words.
    virtual std::optional<std::string> update(
        const std::function<std::string(const KeptText&)>& next) = 0;
    // The warning line (or nothing) for a clock that starts without an offset
    // after finding `found`; `damage` says what is wrong with a text, empty
    // when it is not one the clock wrote.
    virtual std::string startsWithout(const KeptText& found, const std::string& damage) const = 0;
    // The warning line for a change `failure` kept from being kept.
    virtual std::string notKept(const std::string& failure) const = 0;
};

// Reads the store as the clock starts; what cannot be read (a text the clock
// did not write, an offset that puts the clock outside the years DOS keeps)
// is said in `warnings` and the clock starts at the host's time.
std::unique_ptr<HostClock> makeOffsetClock(Host& host, std::unique_ptr<OffsetStore> store,
                                           std::string& warnings);

}  // namespace tamo
