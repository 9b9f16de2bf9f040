// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/Dates.h"

#include <optional>

#include "platform/dos/Dos.h"
#include "platform/hardware/Clock.h"

namespace tamo {

namespace {

constexpr std::string_view kDayNames = "SunMonTueWedThuFriSat";

// Reads the date's two-character fields from the front, skipping "-" and "/"
// before each one.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    bool charactersLeft() const { return position_ < text_.size(); }

    // The field's value in 8-bit arithmetic, as the digits give it; nothing when
    // the text ends inside the field.
    std::optional<uint8_t> next() {
        while (position_ < text_.size() && (text_[position_] == '-' || text_[position_] == '/')) {
            ++position_;
        }
        if (text_.size() - position_ < 2) return std::nullopt;
        const auto c1 = static_cast<uint8_t>(text_[position_]);
        const auto c2 = static_cast<uint8_t>(text_[position_ + 1]);
        position_ += 2;
        return static_cast<uint8_t>((c1 - 48) * 10 + (c2 - 48));
    }

private:
    std::string_view text_;
    size_t position_ = 0;
};

}  // namespace

int16_t DayOfWeek(std::string_view date) {
    if (date.size() < 6) return 0;
    FieldReader fields(date);
    const auto month = fields.next();
    const auto day = fields.next();
    const auto yearHigh = fields.next();
    if (!month || !day || !yearHigh) return 0;
    int year = 1900 + *yearHigh;  // a two-digit year
    if (fields.charactersLeft()) {
        const auto yearLow = fields.next();
        if (!yearLow) return 0;
        // A year written past the last one DOS keeps has no day, although the
        // century rule below would fold 2100 onto 2000.
        if (*yearHigh * 100 + *yearLow > Dos::kLastYear) return 0;
        year = (*yearHigh == 19 ? 1900 : 2000) + *yearLow;
    }
    if (!Dos::acceptsDate(year, *month, *day)) return 0;
    return static_cast<int16_t>(weekdayOf(year, *month, *day) + 1);
}

std::string DayName(int16_t dayNumber) {
    if (dayNumber < 1 || dayNumber > 7) return {};
    return std::string(kDayNames.substr(static_cast<size_t>(3 * (dayNumber - 1)), 3));
}

}  // namespace tamo
