// Starts at a given moment and runs on with the run's time; nothing is stored.
#include "host/clocks/HostClock.h"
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

}  // namespace

std::unique_ptr<HostClock> makeFixedClock(Host& host, const CivilTime& start) {
    return std::make_unique<FixedClock>(host, start);
}

}  // namespace tamo
