// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/PageClock.h"

#include "host/shared/clocks/ClockOptions.h"
#include "host/shared/clocks/FixedClock.h"
#include "host/shared/clocks/OffsetClock.h"

namespace tamo {

namespace {

// The page's storage as the offset clock's store. The page's one thread reads
// and writes it in one step.
class PageStore : public OffsetStore {
public:
    // Holds only a reference: the ClockStore must outlive the clock built over this object.
    explicit PageStore(ClockStore& store) : store_(store) {}
    KeptText load() override {
        const std::optional<std::string> text = store_.load();
        if (!text) return {};
        return {KeptText::Kind::Text, *text};
    }
    // Reads the kept text afresh, lets `next` make the new one from it and saves that. nullopt
    // means it was kept; a string is the reason it was not.
    std::optional<std::string> update(
        const std::function<std::string(const KeptText&)>& next) override {
        if (store_.save(next(load()))) return std::nullopt;
        return "refused";
    }
    std::string startsWithout(const KeptText& found, const std::string& damage) const override {
        // Nothing kept, as on a first visit, is no damage, so there is nothing to warn of.
        if (found.kind == KeptText::Kind::Nothing) return {};
        return "the clock kept by this browser could not be read" +
               (damage.empty() ? std::string() : " (" + damage + ")") +
               "; it starts at the computer's time";
    }
    // The reason goes unused: the message is the same for each refusal.
    std::string notKept(const std::string&) const override {
        return "this browser does not keep the clock: the date set here lasts until the page is "
               "closed";
    }

private:
    ClockStore& store_;
};

}  // namespace

std::optional<PageClockOptions> parsePageClock(std::string_view text) {
    PageClockOptions options;
    // The default kind is Stored, which has no use for `start`.
    if (text.empty() || text == "virtual") return options;
    constexpr std::string_view kStopped = "stopped:";
    const bool stopped = text.substr(0, kStopped.size()) == kStopped;
    // The moment is written as the command line's fixed clock writes it.
    const std::string asFixed =
        stopped ? "fixed:" + std::string(text.substr(kStopped.size())) : std::string(text);
    // One parser serves both forms: "stopped:1990-01-02T03:04:05" is read as
    // "fixed:1990-01-02T03:04:05", and `stopped` remembers which was asked for.
    const std::optional<ClockOptions> parsed = parseClockOption(asFixed);
    // A successful parse is not enough: a clock option of another kind is refused too, as the page
    // offers only its own three.
    if (!parsed || parsed->kind != ClockOptions::Kind::Fixed) return std::nullopt;
    options.kind = stopped ? PageClockOptions::Kind::Stopped : PageClockOptions::Kind::Fixed;
    options.start = parsed->fixedStart;
    return options;
}

std::unique_ptr<HostClock> makePageClock(const PageClockOptions& options, Host& host,
                                         ClockStore& store, std::string& warnings) {
    switch (options.kind) {
        case PageClockOptions::Kind::Fixed:
            // The command line's fixed clock, which runs on with the run's time.
            return makeFixedClock(host, options.start);
        case PageClockOptions::Kind::Stopped:
            // The stopped clock is given no host, as it needs no running time.
            return makeStoppedClock(options.start);
        case PageClockOptions::Kind::Stored:
            break;
    }
    // Only the stored clock uses `store`, and `warnings` is handed on along this path alone.
    return makeOffsetClock(host, std::make_unique<PageStore>(store), warnings);
}

}  // namespace tamo
