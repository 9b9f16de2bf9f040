// SPDX-License-Identifier: GPL-2.0-or-later
// DOS system services: interrupt vectors (25h/35h) and the date and time (2Ah-2Dh).
#include "platform/Pc.h"
#include "platform/dos/Dos.h"

namespace tamo {

// Keeps interrupt vectors paired with their handlers, and turns the clock's civil time into DOS
// date and time fields and back. Both vector methods fill knownHandlers_, keyed by interrupt
// number and address, so an address that was read or replaced can get its handler back when it is
// set again. The date and time setters check ranges first, then change their half of the current
// time and hand the whole to the clock, whose refusal also returns false.
void Dos::setInterruptVector(uint8_t number, FarPointer address) {
    InterruptTable& table = pc_.interrupts();
    const InterruptVector& current = table.get(number);
    // Setting the address already in place stops here, so its handler stays attached.
    if (current.address == address) return;
    // Remember what is leaving, so that a saved vector put back brings its handler back.
    if (current.handler) knownHandlers_[{number, current.address}] = current.handler;
    InterruptVector next{address, {}};
    // An address not remembered under this same interrupt number gets an empty handler.
    auto known = knownHandlers_.find({number, address});
    if (known != knownHandlers_.end()) next.handler = known->second;
    table.set(number, std::move(next));
}

FarPointer Dos::interruptVector(uint8_t number) const {
    const InterruptVector& current = pc_.interrupts().get(number);
    // A vector read through 35h may be put back later through 25h.
    if (current.handler) knownHandlers_[{number, current.address}] = current.handler;
    return current.address;
}

DosDate Dos::getDate() {
    pc_.readPoint(ReadPoint::Clock);
    const CivilTime t = pc_.clock().now();
    DosDate d;
    d.year = static_cast<uint16_t>(t.year);
    d.month = static_cast<uint8_t>(t.month);
    d.day = static_cast<uint8_t>(t.day);
    d.weekday = static_cast<uint8_t>(weekdayOf(t.year, t.month, t.day));
    return d;
}

bool Dos::acceptsDate(int32_t year, int month, int day) {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12) return false;
    // The limit follows the leap year: 29 February fits 2000 but not 2001.
    return day >= 1 && day <= daysInMonth(year, month);
}

bool Dos::setDate(uint16_t year, uint8_t month, uint8_t day) {
    if (!acceptsDate(year, month, day)) return false;
    // Starting from the current time keeps the time of day unchanged.
    CivilTime t = pc_.clock().now();
    t.year = year;
    t.month = month;
    t.day = day;
    return pc_.clock().set(t);
}

DosTime Dos::getTime() {
    pc_.readPoint(ReadPoint::Clock);
    const CivilTime t = pc_.clock().now();
    DosTime out;
    out.hour = static_cast<uint8_t>(t.hour);
    out.minute = static_cast<uint8_t>(t.minute);
    out.second = static_cast<uint8_t>(t.second);
    // The division drops the remainder: 987654 microseconds give 98.
    out.hundredths = static_cast<uint8_t>(t.micros / 10000);
    return out;
}

bool Dos::acceptsTime(int hour, int minute, int second, int hundredths) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
           hundredths >= 0 && hundredths <= 99;
}

bool Dos::setTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
    if (!acceptsTime(hour, minute, second, hundredths)) return false;
    CivilTime t = pc_.clock().now();
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.micros = hundredths * 10000;
    return pc_.clock().set(t);
}

}  // namespace tamo
