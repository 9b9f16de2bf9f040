/*
 * Turns the text of a clock option into a ClockOptions, or nothing when the text is not wholly
 * valid. The two plain words are matched first; a fixed start then passes a check of its shape, a
 * read of its digits and a calendar check, in that order.
 */
#include "host/clocks/ClockOptions.h"

namespace tamo {

namespace {

// The month is tested before daysInMonth() is asked, so that call sees only 1 to 12. A 29 February
// passes in leap years only, and second 60 is refused.
bool validCivil(const CivilTime& t) {
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month) &&
           t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
           t.second <= 59;
}

// Only ever clears `ok`, so one flag can gather the failures of several fields.
int parseDigits(std::string_view text, size_t at, size_t count, bool& ok) {
    int v = 0;
    for (size_t i = 0; i < count; ++i) {
        if (at + i >= text.size() || text[at + i] < '0' || text[at + i] > '9') {
            ok = false;
            return 0;
        }
        v = v * 10 + (text[at + i] - '0');
    }
    return v;
}

}  // namespace

std::optional<ClockOptions> parseClockOption(std::string_view text) {
    ClockOptions o;
    if (text == "virtual") {
        o.kind = ClockOptions::Kind::Virtual;
        return o;
    }
    if (text == "system") {
        o.kind = ClockOptions::Kind::System;
        return o;
    }
    constexpr std::string_view kFixed = "fixed:";
    if (text.substr(0, kFixed.size()) != kFixed) return std::nullopt;
    const std::string_view v = text.substr(kFixed.size());
    // YYYY-MM-DDTHH:MM:SS
    if (v.size() != 19 || v[4] != '-' || v[7] != '-' || v[10] != 'T' || v[13] != ':' ||
        v[16] != ':')
        return std::nullopt;
    bool ok = true;
    o.kind = ClockOptions::Kind::Fixed;
    o.fixedStart.year = parseDigits(v, 0, 4, ok);
    o.fixedStart.month = parseDigits(v, 5, 2, ok);
    o.fixedStart.day = parseDigits(v, 8, 2, ok);
    o.fixedStart.hour = parseDigits(v, 11, 2, ok);
    o.fixedStart.minute = parseDigits(v, 14, 2, ok);
    o.fixedStart.second = parseDigits(v, 17, 2, ok);
    o.fixedStart.micros = 0;
    // "2023-02-30T10:00:00" has good digits and still fails here.
    if (!ok || !validCivil(o.fixedStart)) return std::nullopt;
    return o;
}

}  // namespace tamo
