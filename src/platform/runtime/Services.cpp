// SPDX-License-Identifier: GPL-2.0-or-later
// Keyboard and clock services in the program's text forms.
#include "platform/runtime/Services.h"

#include <cstdio>

#include "platform/Pc.h"
#include "platform/runtime/FatalError.h"

namespace tamo {

namespace {

std::string twoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v % 100);
    return buf;
}

// Reads fields of 1 to `maxDigits` digits separated by any of `separators`.
bool parseFields(std::string_view text, std::string_view separators, int count,
                 const int* maxDigits, int* out, int* digitsOut) {
    size_t at = 0;
    for (int f = 0; f < count; ++f) {
        if (f > 0) {
            if (at >= text.size() || separators.find(text[at]) == std::string_view::npos)
                return false;
            ++at;
        }
        int v = 0, digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            v = v * 10 + (text[at] - '0');
            ++at;
            if (++digits > maxDigits[f]) return false;
        }
        if (digits == 0) return false;
        out[f] = v;
        if (digitsOut) digitsOut[f] = digits;
    }
    return at == text.size();
}

struct DateFields {
    int year, month, day;
};

// MM-DD-YYYY or MM/DD/YYYY, fields of one or two digits; a year of one or two
// digits is in the 1900s.
std::optional<DateFields> parseDate(std::string_view text) {
    static const int kMax[3] = {2, 2, 4};
    int f[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
    if (!parseFields(text, "-/", 3, kMax, f, digits) || digits[2] == 3) return std::nullopt;
    return DateFields{digits[2] <= 2 ? 1900 + f[2] : f[2], f[0], f[1]};
}

// What the clock said to a set that did not go through: refused (": not
// authorized to set the system clock"), or not known to have happened.
FatalError setFailed(Pc& pc, const std::string& what) {
    const ClockBackend& clock = pc.clock().backend();
    const std::string why = clock.refusal().empty() ? std::string() : ": " + clock.refusal();
    if (clock.outcomeUnknown())
        return FatalError("not known whether the clock was set to " + what + why);
    return FatalError("the clock refuses " + what + why);
}

}  // namespace

std::string KeyboardService::pollKey() {
    pc_.readPoint(ReadPoint::KeyPoll);
    const std::optional<KeyPair> key = pc_.keyboard().take();
    if (!key) return "";
    if (key->character != 0) return std::string(1, static_cast<char>(key->character));
    return std::string{'\0', static_cast<char>(key->scanCode)};
}

std::string KeyboardService::waitKey() {
    if (keptScanCode_) {
        // The second half of a two-character key comes at once.
        const char code = static_cast<char>(*keptScanCode_);
        keptScanCode_.reset();
        return std::string(1, code);
    }
    Keyboard& kb = pc_.keyboard();
    while (!kb.peek()) {
        if (pc_.closeRequested()) return "";
        pc_.readPoint(ReadPoint::KeyWait);
        // No mouse is read here: a click made meanwhile is not kept for later.
        pc_.mouse().forgetUnseenPresses();
    }
    const KeyPair key = *kb.take();
    if (key.character != 0) return std::string(1, static_cast<char>(key.character));
    keptScanCode_ = key.scanCode;
    return std::string(1, '\0');
}

void KeyboardService::capsLockOn() {
    Bios& bios = pc_.bios();
    bios.setKeyboardFlags(static_cast<uint8_t>(bios.keyboardFlags() | 0x40));
}

std::string ClockService::readDate() {
    const DosDate d = pc_.dos().getDate();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.month, d.day, d.year);
    return buf;
}

std::string ClockService::readTime() {
    const DosTime t = pc_.dos().getTime();
    int h = t.hour, m = t.minute, s = t.second;
    // Half a second or more counts as the next second, carrying upwards; in the
    // last half second of the day the time stays 23:59:59 rather than read 24:00:00.
    if (t.hundredths >= 50 && !(h == 23 && m == 59 && s == 59)) {
        if (++s == 60) {
            s = 0;
            if (++m == 60) {
                m = 0;
                ++h;
            }
        }
    }
    return twoDigits(h) + ":" + twoDigits(m) + ":" + twoDigits(s);
}

namespace {
bool lastSecondOfTheDay(const CivilTime& t) {
    return t.hour == 23 && t.minute == 59 && t.second == 59;
}
}  // namespace

int64_t ClockService::readingAt(const CivilTime& t) {
    CivilTime whole = t;
    whole.micros = 0;
    const int64_t seconds = microsFromCivil(whole) / 1000000;
    return t.micros >= 500000 && !lastSecondOfTheDay(t) ? seconds + 1 : seconds;
}

int64_t ClockService::microsToNextReading(const CivilTime& t) {
    if (lastSecondOfTheDay(t)) return 1000000 - t.micros;
    if (t.micros < 500000) return 500000 - t.micros;
    // From 23:59:58.5 the reading stays 23:59:59 until midnight.
    const bool lastButOne = t.hour == 23 && t.minute == 59 && t.second == 58;
    return (lastButOne ? 2000000 : 1500000) - t.micros;
}

bool ClockService::acceptsDate(std::string_view text) {
    const std::optional<DateFields> d = parseDate(text);
    return d && Dos::acceptsDate(d->year, d->month, d->day);
}

void ClockService::setDate(std::string_view text) {
    const std::optional<DateFields> d = parseDate(text);
    if (!d) throw FatalError("date does not parse: " + std::string(text));
    const std::string what = "the date " + std::string(text);
    if (!Dos::acceptsDate(d->year, d->month, d->day)) throw FatalError("the clock refuses " + what);
    if (!pc_.dos().setDate(static_cast<uint16_t>(d->year), static_cast<uint8_t>(d->month),
                           static_cast<uint8_t>(d->day)))
        throw setFailed(pc_, what);
}

void ClockService::setTime(std::string_view text) {
    static const int kMax[3] = {2, 2, 2};
    int f[3] = {0, 0, 0};
    if (!parseFields(text, ":", 3, kMax, f, nullptr))
        throw FatalError("time does not parse: " + std::string(text));
    const std::string what = "the time " + std::string(text);
    if (!Dos::acceptsTime(f[0], f[1], f[2], 0)) throw FatalError("the clock refuses " + what);
    if (!pc_.dos().setTime(static_cast<uint8_t>(f[0]), static_cast<uint8_t>(f[1]),
                           static_cast<uint8_t>(f[2]), 0))
        throw setFailed(pc_, what);
}

uint8_t ClockService::ticksLow() {
    return static_cast<uint8_t>(pc_.bios().timerTicks() & 0xFF);
}

}  // namespace tamo
