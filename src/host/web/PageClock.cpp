#include "host/web/PageClock.h"

#include <utility>

#include "host/clocks/StateFile.h"
#include "platform/Host.h"

namespace tamo {

namespace {

// The browser's clock plus the offset kept in the page's storage.
class StoredClock : public HostClock {
public:
    StoredClock(Host& host, ClockStore& store, int64_t offset)
        : host_(host), store_(store), offset_(offset) {}
    int64_t nowMicros() override { return host_.localWallMicros() + offset_; }
    bool setMicros(int64_t micros) override {
        offset_ = micros - host_.localWallMicros();
        // The clock keeps the new time for this visit even when storing fails;
        // that is said once, however often the time is set.
        if (!store_.save(clockOffsetText(offset_)) && !saveFailed_) {
            warnings_ +=
                "this browser does not keep the clock: the date set here lasts until "
                "the page is closed\n";
            saveFailed_ = true;
        }
        return true;
    }
    std::string takeWarnings() override { return std::exchange(warnings_, {}); }

private:
    Host& host_;
    ClockStore& store_;
    int64_t offset_;
    std::string warnings_;
    bool saveFailed_ = false;
};

// Stands still at a given moment, or at the moment last set.
class StoppedClock : public HostClock {
public:
    explicit StoppedClock(const CivilTime& at) : at_(microsFromCivil(at)) {}
    int64_t nowMicros() override { return at_; }
    bool setMicros(int64_t micros) override {
        at_ = micros;
        return true;
    }

private:
    int64_t at_;
};

}  // namespace

std::optional<PageClockOptions> parsePageClock(std::string_view text) {
    PageClockOptions options;
    if (text.empty() || text == "virtual") return options;
    constexpr std::string_view kStopped = "stopped:";
    const bool stopped = text.substr(0, kStopped.size()) == kStopped;
    // The moment is written as the command line's fixed clock writes it.
    const std::string asFixed =
        stopped ? "fixed:" + std::string(text.substr(kStopped.size())) : std::string(text);
    const std::optional<ClockOptions> parsed = parseClockOption(asFixed);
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
            return std::make_unique<StoppedClock>(options.start);
        case PageClockOptions::Kind::Stored:
            break;
    }
    int64_t offset = 0;
    if (const std::optional<std::string> text = store.load()) {
        if (const std::optional<int64_t> stored = parseClockOffsetText(*text)) {
            offset = *stored;
        } else {
            warnings +=
                "the clock kept by this browser could not be read; it starts at the "
                "computer's time\n";
        }
    }
    return std::make_unique<StoredClock>(host, store, offset);
}

}  // namespace tamo
