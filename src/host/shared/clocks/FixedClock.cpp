// SPDX-License-Identifier: GPL-2.0-or-later
// The clocks that keep nothing: the fixed clock starts at a given moment and
// runs on with the run's time; the stopped clock stands still.
#include "host/shared/clocks/FixedClock.h"
#include "platform/Host.h"

namespace tamo {

namespace {

class FixedClock : public HostClock {
public:
    FixedClock(Host& host, const CivilTime& start)
        : host_(host), base_(microsFromCivil(start)), since_(host.monotonicMicros()) {}
    int64_t nowMicros() override { return base_ + (host_.monotonicMicros() - since_); }
    bool setMicros(int64_t micros) override {
        base_ = micros;
        since_ = host_.monotonicMicros();
        return true;
    }

private:
    Host& host_;
    int64_t base_;
    int64_t since_;
};

// Stands still at a given moment, or at the moment last set: screenshots and
// tests that must not see the time move.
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

std::unique_ptr<HostClock> makeFixedClock(Host& host, const CivilTime& start) {
    return std::make_unique<FixedClock>(host, start);
}

std::unique_ptr<HostClock> makeStoppedClock(const CivilTime& at) {
    return std::make_unique<StoppedClock>(at);
}

}  // namespace tamo
