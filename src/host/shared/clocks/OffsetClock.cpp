// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/shared/clocks/OffsetClock.h"

#include <cstdlib>
#include <utility>

#include "host/shared/clocks/StateFile.h"
#include "platform/Host.h"
#include "platform/dos/Dos.h"

namespace tamo {

namespace {

// A kept offset must leave the clock where DOS can set it again.
bool withinDosYears(int64_t clockMicros) {
    return clockMicros >= microsFromCivil(CivilTime{Dos::kFirstYear, 1, 1}) &&
           clockMicros < microsFromCivil(CivilTime{Dos::kLastYear + 1, 1, 1});
}

// The offset `kept` holds with the host's clock at `wallMicros`; nullopt when
// it holds none this clock can take, with why in `damage` when the text is
// one the clock writes.
std::optional<int64_t> keptOffset(const KeptText& kept, int64_t wallMicros, std::string& damage) {
    if (kept.kind != KeptText::Kind::Text) return std::nullopt;
    const std::optional<int64_t> offset = parseClockOffsetText(kept.text);
    if (!offset) return std::nullopt;
    if (*offset != 0 && !withinDosYears(wallMicros + *offset)) {
        damage = "its offset puts the clock in the year " +
                 std::to_string(civilFromMicros(wallMicros + *offset).year) + ", outside " +
                 std::to_string(Dos::kFirstYear) + " to " + std::to_string(Dos::kLastYear);
        return std::nullopt;
    }
    return offset;
}

void addLine(std::string& warnings, const std::string& line) {
    if (!line.empty()) warnings += line + "\n";
}

class OffsetClock : public HostClock {
public:
    OffsetClock(Host& host, std::unique_ptr<OffsetStore> store, std::string& warnings)
        : host_(host), store_(std::move(store)) {
        const KeptText kept = store_->load();
        std::string damage;
        if (const std::optional<int64_t> offset = keptOffset(kept, host_.localWallMicros(), damage))
            offset_ = *offset;
        else
            addLine(warnings, store_->startsWithout(kept, damage));
    }
    int64_t nowMicros() override { return host_.localWallMicros() + offset_; }
    bool setMicros(int64_t micros) override {
        const int64_t change = micros - nowMicros();
        if (std::llabs(change) < kSameTimeMicros) return true;
        offset_ += change;
        const int64_t own = offset_;
        const std::optional<std::string> failure = store_->update([&](const KeptText& kept) {
            const int64_t wall = host_.localWallMicros();
            std::string damage;
            const int64_t next = keptOffset(kept, wall, damage).value_or(0) + change;
            // Another instance's change and this one together may leave the
            // years DOS keeps: this clock's own offset is kept then.
            return clockOffsetText(withinDosYears(wall + next) ? next : own);
        });
        // The clock keeps the new time for this run; only keeping it failed,
        // and that is said once, however often the time is set.
        if (failure && !notKeptSaid_) {
            addLine(warnings_, store_->notKept(*failure));
            notKeptSaid_ = true;
        }
        return true;
    }
    std::string takeWarnings() override { return std::exchange(warnings_, {}); }

private:
    Host& host_;
    std::unique_ptr<OffsetStore> store_;
    int64_t offset_ = 0;
    std::string warnings_;
    bool notKeptSaid_ = false;
};

}  // namespace

std::unique_ptr<HostClock> makeOffsetClock(Host& host, std::unique_ptr<OffsetStore> store,
                                           std::string& warnings) {
    return std::make_unique<OffsetClock>(host, std::move(store), warnings);
}

}  // namespace tamo
