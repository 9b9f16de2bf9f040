// The PC's clock: civil-date arithmetic and the three back ends.
#include "platform/Clock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/Host.h"

namespace tamo {

namespace {

constexpr int64_t kMicrosPerDay = 86400LL * 1000000LL;
// An offset of more than 10000 years (25 Gregorian cycles) is no offset this
// program wrote; it also keeps the host's time plus the offset far from overflow.
constexpr int64_t kMaxOffsetMicros = 25LL * 146097LL * kMicrosPerDay;

// Rounds down where C++ division rounds towards zero: -7 / 2 gives -3 with a remainder, so the
// result becomes -4. Times before 1970 need this to fall in the right day.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// A bad month is caught before the day is looked at. The day's limit follows the year, so 29
// February passes for 2024 and fails for 2023. Microseconds are not checked.
bool validCivil(const CivilTime& t) {
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month) &&
           t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
           t.second <= 59;
}

// "offset-micros N\n" with N a decimal number within the largest offset; no
// more, no less.
constexpr size_t kLongestStateFile = 40;
std::optional<int64_t> parseStateFile(std::string_view text) {
    constexpr std::string_view kKey = "offset-micros ";
    if (text.size() > kLongestStateFile || !text.starts_with(kKey) || !text.ends_with('\n'))
        return std::nullopt;
    // Cannot wrap: the key ends in a space and the text in a line feed, so the text is at least
    // one character longer than the key.
    const std::string_view number = text.substr(kKey.size(), text.size() - kKey.size() - 1);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars stops at the first character that is not part of the number, so `end` must reach
    // the end of the text. An empty or overflowing number is reported through `ec`.
    if (ec != std::errc() || end != number.data() + number.size() || number.starts_with('+'))
        return std::nullopt;
    if (value > kMaxOffsetMicros || value < -kMaxOffsetMicros) return std::nullopt;
    return value;
}

// The host's clock plus an offset kept in a small text file across runs.
class VirtualClock : public ClockBackend {
public:
    // A missing or unreadable file leaves the offset at 0. These warnings go to the caller's
    // string, while those of later saves collect in `warnings_` until they are taken.
    VirtualClock(Host& host, std::filesystem::path file, std::string& warnings)
        : host_(host), file_(std::move(file)) {
        std::ifstream in(file_, std::ios::binary);
        if (!in) {
            warnings +=
                "no clock state in " + file_.string() + "; the clock starts at the host's time\n";
            return;
        }
        // The whole file must be what save() writes, line end included: a file
        // cut anywhere, even after a digit, is no offset this program wrote.
        char text[kLongestStateFile + 1];
        // Asks for one byte more than the longest valid file, so a longer one shows by its size
        // and is refused. A shorter file ends the read early, and gcount() tells how much arrived.
        in.read(text, sizeof text);
        const auto value = parseStateFile(std::string_view(text, static_cast<size_t>(in.gcount())));
        if (!value) {
            warnings += "unreadable clock state in " + file_.string() +
                        "; the clock starts at the host's time\n";
            return;
        }
        offset_ = *value;
    }
    int64_t nowMicros() override { return host_.localWallMicros() + offset_; }
    bool setMicros(int64_t micros) override {
        // Keeping the difference lets time go on between runs. If the host says 10:00 and the
        // clock is set to 12:00, the offset is two hours, and at 10:05 host time the clock reads
        // 12:05.
        offset_ = micros - host_.localWallMicros();
        save();
        // True even when the file could not be written: the time holds for this run, and save()
        // leaves a warning instead.
        return true;
    }

private:
    // Written to a temporary file and renamed over the old one, so a crash
    // leaves either the old offset or the new one, never half a file.
    void save() {
        std::error_code ec;
        if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
        std::filesystem::path temp = file_;
        // The process number keeps two running programs from writing the same temporary file. The
        // file stays in the target's own directory, as a rename cannot cross file systems.
        temp += ".tmp." + std::to_string(::getpid());
        // Flushed to the disk before the rename: otherwise a power cut could keep
        // the new name over a file whose bytes never arrived.
        const std::string text = "offset-micros " + std::to_string(offset_) + "\n";
        bool written = false;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // A short write counts as a failure, and fsync then is not tried.
            written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                      ::fsync(fd) == 0;
            // close() stands first so that the descriptor is released even when the write failed.
            written = ::close(fd) == 0 && written;
        }
        if (!written) ec = std::error_code(errno, std::generic_category());
        if (written) std::filesystem::rename(temp, file_, ec);
        if (!written || ec) {
            std::error_code ignored;
            // Clears away the temporary file. It may not exist, if opening it was what failed, so
            // an error here is ignored.
            std::filesystem::remove(temp, ignored);
            // The clock keeps the new time for this run; only keeping it failed.
            // Said once a run, however often the time is set.
            if (!saveFailed_) {
                warnings_ += "cannot keep the clock in " + file_.string() +
                             (ec ? ": " + ec.message() : std::string()) + "\n";
            }
            saveFailed_ = true;
        }
    }

public:
    // Empties the store as it hands the text over, so a warning is delivered once.
    std::string takeWarnings() override { return std::exchange(warnings_, {}); }

private:
    std::string warnings_;
    bool saveFailed_ = false;
    Host& host_;
    std::filesystem::path file_;
    int64_t offset_ = 0;
};

// Starts at a given moment and runs on with the run's time; nothing is stored.
class FixedClock : public ClockBackend {
public:
    FixedClock(Host& host, const CivilTime& start)
        : host_(host), base_(microsFromCivil(start)), since_(host.monotonicMicros()) {}
    // Uses the monotonic clock, so changes to the host's wall clock do not move this one. With a
    // base of 1000 taken at 500, a monotonic 800 gives 1300.
    int64_t nowMicros() override { return base_ + (host_.monotonicMicros() - since_); }
    bool setMicros(int64_t micros) override {
        base_ = micros;
        // Must be renewed together with `base_`; otherwise the time already run would be added to
        // the new setting.
        since_ = host_.monotonicMicros();
        return true;
    }

private:
    Host& host_;
    int64_t base_;
    int64_t since_;
};

// The real system clock, in local time.
class SystemClock : public ClockBackend {
public:
    // The result counts local civil time as if it had no zone: 03:00 local on 1970-01-01 is three
    // hours, whatever the offset from UTC. Seconds and microseconds come from one reading, so they
    // cannot disagree across a second's change.
    int64_t nowMicros() override {
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        std::tm tm{};
        const time_t secs = ts.tv_sec;
        localtime_r(&secs, &tm);
        CivilTime t;
        t.year = tm.tm_year + 1900;
        t.month = tm.tm_mon + 1;
        t.day = tm.tm_mday;
        t.hour = tm.tm_hour;
        t.minute = tm.tm_min;
        // A leap second can show as 60. It is held at 59, as microsFromCivil would carry 60 into
        // the next minute.
        t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
        t.micros = static_cast<int>(ts.tv_nsec / 1000);
        return microsFromCivil(t);
    }
    bool setMicros(int64_t micros) override {
        const CivilTime t = civilFromMicros(micros);
        std::tm tm{};
        tm.tm_year = t.year - 1900;
        tm.tm_mon = t.month - 1;
        tm.tm_mday = t.day;
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        tm.tm_sec = t.second;
        // Leaves it to mktime to work out whether summer time applies at that local time.
        tm.tm_isdst = -1;
        const time_t secs = ::mktime(&tm);
        // mktime returns -1 for a time it cannot represent; the system clock is then left alone.
        if (secs == static_cast<time_t>(-1)) return false;
        timespec ts{};
        ts.tv_sec = secs;
        ts.tv_nsec = static_cast<long>(t.micros) * 1000;
        // False when the system refuses the change, for instance for want of the right to make it.
        return ::clock_settime(CLOCK_REALTIME, &ts) == 0;
    }
};

// A file that cannot be opened gives an empty string, which clockSetRightProblem treats as a
// missing right.
std::string readText(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `ok` is only ever cleared here, so the caller can pass one flag through several calls and test
// it once at the end. Signs and spaces are refused.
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

// The year is taken to begin in March, which puts the leap day at its end, so the lengths of the
// earlier months never depend on it. January and February therefore count with the year before.
int64_t daysFromCivil(int32_t year, int month, int day) {
    // Days of 400-year eras from 1 March of year 0, shifted to 1970-01-01.
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = month > 2 ? month - 3 : month + 9;
    // (153 * mp + 2) / 5 is the number of days before month `mp`, counted from March as 0: 31 for
    // April, 61 for May.
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 becomes year 1969 with era 4, yoe 369 and doy 306, so doe is 135080. 4 * 146097 +
    // 135080 is 719468, and the result is 0.
    return era * 146097 + doe - 719468;
}

CivilTime civilFromMicros(int64_t micros) {
    // Rounding down keeps `inDay` from going negative: -1 gives day -1 and 86399999999
    // microseconds, the last microsecond of 1969-12-31.
    const int64_t days = floorDiv(micros, kMicrosPerDay);
    int64_t inDay = micros - days * kMicrosPerDay;
    const int64_t z = days + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // The corrections take out the leap days so that 365 divides evenly into years. On an era's
    // last day, 146096, they give 145999 / 365 = 399; without the last term it would be year 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula of daysFromCivil: day 306 gives 1532 / 153 = 10, which is January.
    const int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the March start: January and February belong to the next civil year.
    t.year = static_cast<int32_t>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(inDay / 3600000000LL);
    inDay %= 3600000000LL;
    t.minute = static_cast<int>(inDay / 60000000LL);
    inDay %= 60000000LL;
    t.second = static_cast<int>(inDay / 1000000);
    t.micros = static_cast<int>(inDay % 1000000);
    return t;
}

// Plain arithmetic without range checks: hour 24 comes out as 00:00 of the next day. The 60LL
// factors make the sum 64 bits wide.
int64_t microsFromCivil(const CivilTime& t) {
    return daysFromCivil(t.year, t.month, t.day) * kMicrosPerDay +
           ((t.hour * 60LL + t.minute) * 60LL + t.second) * 1000000LL + t.micros;
}

int daysInMonth(int32_t year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 0 for a month that does not exist, so no day can be valid in it.
    if (month < 1 || month > 12) return 0;
    if (month != 2) return kDays[month - 1];
    // 2000 is a leap year and 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
}

int weekdayOf(int32_t year, int month, int day) {
    // 1970-01-01 was a Thursday.
    const int64_t w = (daysFromCivil(year, month, day) + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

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
    // substr stops at the end of the text, so a shorter option simply compares unequal.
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
    // The digits may be well formed and the date still impossible: 2023-02-29 is refused here.
    if (!ok || !validCivil(o.fixedStart)) return std::nullopt;
    return o;
}

// A variable that is set but empty counts as unset. The last choice is relative to the directory
// the program runs in.
std::filesystem::path defaultClockStateFile() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return std::filesystem::path(state) / "tamo" / "clock";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "tamo" / "clock";
    return std::filesystem::path(".tamo-clock");
}

// Returns the message to show, or nullopt when both tests pass: the process has the capability,
// and it has it in the initial user namespace. The file texts are passed in, so nothing is read
// here.
std::optional<std::string> clockSetRightProblem(std::string_view procStatus,
                                                std::string_view uidMap) {
    constexpr int kCapSysTime = 25;
    bool hasCap = false;
    size_t at = procStatus.find("CapEff:");
    if (at != std::string_view::npos) {
        at += 7;
        while (at < procStatus.size() && (procStatus[at] == ' ' || procStatus[at] == '\t')) ++at;
        uint64_t mask = 0;
        int digits = 0;
        // 16 hex digits fill the 64-bit mask; the loop stops there or at the first other
        // character.
        for (; at < procStatus.size() && digits < 16; ++at, ++digits) {
            const char c = procStatus[at];
            int v = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (v < 0) break;
            mask = (mask << 4) | static_cast<uint64_t>(v);
        }
        // The mask 0000000002000000 has just bit 25 set and passes. A field without digits counts
        // as no right.
        hasCap = digits > 0 && ((mask >> kCapSysTime) & 1) != 0;
    }
    if (!hasCap)
        return std::string(
            "--clock system needs the right to set the system clock (CAP_SYS_TIME); use --clock "
            "virtual");
    // The initial user namespace maps every id onto itself: one line "0 0 4294967295".
    std::istringstream lines{std::string(uidMap)};
    std::string line;
    int count = 0;
    bool identity = false;
    while (std::getline(lines, line)) {
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        ++count;
        std::istringstream fields(line);
        unsigned long long inside = 1, outside = 1, length = 0;
        std::string extra;
        // Reading `extra` must fail, which shows that nothing follows the third number. "0 1000 1"
        // fails because id 0 inside maps to 1000 outside. Each line overwrites the result, so the
        // line count is tested as well.
        identity = (fields >> inside >> outside >> length) && !(fields >> extra) && inside == 0 &&
                   outside == 0 && length == 4294967295ULL;
    }
    if (count != 1 || !identity)
        return std::string(
            "--clock system needs the right to set the system clock, which a user namespace "
            "does not give (CAP_SYS_TIME there does not reach the real clock); use --clock "
            "virtual");
    return std::nullopt;
}

std::unique_ptr<ClockBackend> makeClockBackend(const ClockOptions& options, Host& host,
                                               std::string& warnings) {
    switch (options.kind) {
        case ClockOptions::Kind::Fixed:
            return std::make_unique<FixedClock>(host, options.fixedStart);
        case ClockOptions::Kind::System: {
            // Checked before the clock is made, so a missing right shows at once and not at the
            // first attempt to set the time.
            if (auto problem = clockSetRightProblem(readText("/proc/self/status"),
                                                    readText("/proc/self/uid_map")))
                throw std::runtime_error(*problem);
            return std::make_unique<SystemClock>();
        }
        case ClockOptions::Kind::Virtual:
        default: {
            const std::filesystem::path file =
                options.stateFile.empty() ? defaultClockStateFile() : options.stateFile;
            return std::make_unique<VirtualClock>(host, file, warnings);
        }
    }
}

}  // namespace tamo
