// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The PC's clock, as DOS reads and sets it, and the civil-date arithmetic it
// and the program share.
#include <cstdint>
#include <memory>
#include <string>

namespace tamo {

// A civil date and time; microseconds below the second.
struct CivilTime {
    int32_t year = 1980;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int micros = 0;
    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// Proleptic Gregorian helpers, exact for every year.
int64_t daysFromCivil(int32_t year, int month, int day);  // days since 1970-01-01
CivilTime civilFromMicros(int64_t microsSinceEpoch);      // UTC-free local civil time
int64_t microsFromCivil(const CivilTime& t);
int daysInMonth(int32_t year, int month);
int weekdayOf(int32_t year, int month, int day);  // 0 = Sunday

// Where the PC's clock takes its time and hands a new one. The emulated PC only
// asks; the host side (host/clocks) provides it: the virtual, fixed and system
// clocks.
class ClockBackend {
public:
    virtual ~ClockBackend() = default;
    // Local civil time now, as microseconds since 1970-01-01 00:00 local.
    virtual int64_t nowMicros() = 0;
    // Makes `nowMicros()` read `micros` from this moment on. False when the
    // clock refuses; the clock then reads as before and refusal() says why.
    virtual bool setMicros(int64_t micros) = 0;
    // Why the last refused set was refused, in words; empty when no reason is known.
    virtual std::string refusal() const { return {}; }
    // Whether the last set that answered false may have happened all the same
    // (the clock did not answer in time): not known rather than refused.
    virtual bool outcomeUnknown() const { return false; }
};

class Clock {
public:
    explicit Clock(std::unique_ptr<ClockBackend> backend) : backend_(std::move(backend)) {}
    CivilTime now() { return civilFromMicros(backend_->nowMicros()); }
    bool set(const CivilTime& t) { return backend_->setMicros(microsFromCivil(t)); }
    ClockBackend& backend() { return *backend_; }

private:
    std::unique_ptr<ClockBackend> backend_;
};

}  // namespace tamo
