// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Keyboard and clock services: key poll and wait, Caps Lock, the date and time
// in the program's text forms, the operating-system date and the BIOS ticks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamo {

class Pc;
struct CivilTime;

class KeyboardService {
public:
    explicit KeyboardService(Pc& pc) : pc_(pc) {}
    // "" when no key waits; one character; or "\0" + scan code for keys without one.
    std::string pollKey();
    // One character. A two-character key gives "\0" and keeps its scan code,
    // which the next wait returns at once (the poll does not see it). Returns ""
    // when the host has been closed and no key can come.
    std::string waitKey();
    void capsLockOn();  // bit 6 of 0040:0017
    // Whether a wait would return without waiting: a scan code is kept from the
    // last two-character key.
    bool scanCodeKept() const { return keptScanCode_.has_value(); }

private:
    Pc& pc_;
    std::optional<uint8_t> keptScanCode_;
};

class ClockService {
public:
    explicit ClockService(Pc& pc) : pc_(pc) {}
    std::string readDate();  // MM-DD-YYYY
    std::string readTime();  // HH:MM:SS, rounded to the nearest second
    // The date and time the two reads give at `t`, as seconds since 1970 (the
    // time rounded as readTime rounds it): it turns at each half second, and
    // at midnight, where the last half second of the day reads 23:59:59.
    static int64_t readingAt(const CivilTime& t);
    // Microseconds from `t` until readingAt next turns.
    static int64_t microsToNextReading(const CivilTime& t);
    // MM-DD-YYYY or MM/DD/YYYY, fields of one or two digits ("/" or "-" between),
    // a one- or two-digit year meaning 1900 + it. Refused or unparsable: fatal.
    void setDate(std::string_view text);
    // Whether setDate(text) would be taken: a date in one of those forms that
    // DOS keeps.
    static bool acceptsDate(std::string_view text);
    // HH:MM:SS; hundredths become 0. Refused or unparsable: fatal.
    void setTime(std::string_view text);
    // Low byte of the BIOS tick counter.
    uint8_t ticksLow();

private:
    Pc& pc_;
};

}  // namespace tamo
