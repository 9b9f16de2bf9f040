#include "host/web/PageClock.h"

#include <charconv>
#include <utility>

#include "platform/Host.h"

namespace tamo {

namespace {

constexpr std::string_view kOffsetKey = "offset-micros ";
// Ten thousand years (25 Gregorian cycles): no offset this page wrote is larger.
constexpr int64_t kMaxOffsetMicros = 25LL * 146097LL * 86400LL * 1000000LL;

// The browser's clock plus the offset kept in the page's storage.
class StoredClock : public HostClock {
public:
    StoredClock(Host& host, ClockStore& store, int64_t offset)
        : host_(host), store_(store), offset_(offset) {}
    int64_t nowMicros() override { return host_.localWallMicros() + offset_; }
    bool setMicros(int64_t micros) override {
        offset_ = micros - host_.localWallMicros();
        // The clock keeps the new time for this visit even when storing fails.
        if (!store_.save(storedOffsetText(offset_)))
            warnings_ +=
                "this browser does not keep the clock: the date set here lasts until "
                "the page is closed\n";
        return true;
    }
    std::string takeWarnings() override { return std::exchange(warnings_, {}); }

private:
    Host& host_;
    ClockStore& store_;
    int64_t offset_;
    std::string warnings_;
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

std::string storedOffsetText(int64_t offsetMicros) {
    return std::string(kOffsetKey) + std::to_string(offsetMicros);
}

std::optional<int64_t> parseStoredOffset(std::string_view text) {
    if (text.substr(0, kOffsetKey.size()) != kOffsetKey) return std::nullopt;
    const std::string_view digits = text.substr(kOffsetKey.size());
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    if (value > kMaxOffsetMicros || value < -kMaxOffsetMicros) return std::nullopt;
    return value;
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
        if (const std::optional<int64_t> stored = parseStoredOffset(*text)) {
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
