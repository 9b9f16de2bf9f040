// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/shared/clocks/ClockOptions.h"

#include <string>

namespace tamo {

namespace {

// Whether `text` has `pattern`'s shape: '9' stands for a digit, anything else
// for itself.
bool shaped(std::string_view text, std::string_view pattern) {
    // Equal lengths first: the loop below indexes `pattern` with a position that was bounded by
    // `text` alone.
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // The choice is made on the pattern's character: at a '9' the text fails unless it has a
        // digit, elsewhere unless it has that very character. So "1995-2-30" fails on its length,
        // and "1995/02/30" at the first dash.
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

// Checks nothing itself: the caller must have matched the shape, so that the characters read are
// there and are digits. For "1995-02-30", at 5 and count 2, v goes 0, 2 and the result is 2.
int digitsAt(std::string_view text, size_t at, size_t count) {
    int v = 0;
    for (size_t i = 0; i < count; ++i) v = v * 10 + (text[at + i] - '0');
    return v;
}

// What is wrong with a fixed start "YYYY-MM-DDTHH:MM:SS", or "" when nothing is.
std::string fixedStartProblem(std::string_view v, CivilTime& t) {
    // Indexed by month - 1, for the wording of the day message.
    constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
    const size_t cut = v.find('T');
    if (cut == std::string_view::npos) return "the start must be written YYYY-MM-DDTHH:MM:SS";
    const std::string_view date = v.substr(0, cut), time = v.substr(cut + 1);
    const size_t dash = date.find('-');
    const std::string_view year = date.substr(0, dash);
    // Tried before the shape, so that a year such as 19950 gets its own message instead of the
    // general one about the date.
    if (!year.empty() && year.find_first_not_of("0123456789") == std::string_view::npos &&
        year.size() != 4)
        return "the year must have four digits (0000 to 9999)";
    if (!shaped(date, "9999-99-99")) return "the date must be written YYYY-MM-DD";
    if (!shaped(time, "99:99:99")) return "the time must be written HH:MM:SS";
    // Filled in before the ranges are checked, so `t` may hold an impossible moment when a problem
    // is returned; parseClockOption then gives up the whole result.
    t = CivilTime{digitsAt(date, 0, 4),
                  digitsAt(date, 5, 2),
                  digitsAt(date, 8, 2),
                  digitsAt(time, 0, 2),
                  digitsAt(time, 3, 2),
                  digitsAt(time, 6, 2),
                  0};
    // Must come before the next lines: both the table index and daysInMonth rely on a month from 1
    // to 12.
    if (t.month < 1 || t.month > 12) return "there is no month " + std::to_string(t.month);
    const int days = daysInMonth(t.year, t.month);
    const std::string month = kMonths[t.month - 1];
    // 1995-02-30 gives "there is no 30 February 1995 (February 1995 has 28 days)".
    if (t.day < 1 || t.day > days)
        return "there is no " + std::to_string(t.day) + " " + month + " " + std::to_string(t.year) +
               " (" + month + " " + std::to_string(t.year) + " has " + std::to_string(days) +
               " days)";
    // Upper bounds are enough here and below, since two digits cannot make a negative number.
    if (t.hour > 23) return "the hour must be 00 to 23";
    if (t.minute > 59) return "the minute must be 00 to 59";
    if (t.second > 59) return "the second must be 00 to 59";
    return {};
}

}  // namespace

// On success `problem` is left untouched. `stateFile` stays empty even for the virtual clock: it
// is not part of the option's text.
std::optional<ClockOptions> parseClockOption(std::string_view text, std::string* problem) {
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
    // Stands for a text of none of the three forms; once "fixed:" is seen, the more exact reason
    // replaces it.
    std::string why = "not virtual, system or fixed:YYYY-MM-DDTHH:MM:SS";
    if (text.starts_with(kFixed)) {
        why = fixedStartProblem(text.substr(kFixed.size()), o.fixedStart);
        if (why.empty()) {
            o.kind = ClockOptions::Kind::Fixed;
            return o;
        }
    }
    if (problem) *problem = why;
    return std::nullopt;
}

}  // namespace tamo
