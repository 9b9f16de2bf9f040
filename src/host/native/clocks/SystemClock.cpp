// SPDX-License-Identifier: GPL-2.0-or-later
// The real system clock, read as local time and set either directly (with
// CAP_SYS_TIME) or through timedated. A set that did not happen is never
// reported as done: the clock then refuses and says why.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "common/Environment.h"
#include "host/native/clocks/ClockBackends.h"
#include "host/shared/HostTime.h"

namespace tamo {

namespace {

// Reads the real clock as local wall time and sets it by one of two routes, fixed at construction
// by whether a timedated connection is held. The free functions below choose the route: they parse
// the process's capabilities and user namespace from /proc, and connect to timedated only when a
// direct set is ruled out. A set converts local time to UTC first, as both routes take UTC. Its
// result stays in three fields that the accessors report until the next set.
class SystemClock : public HostClock {
public:
    // Without `timedated`, the clock is set directly.
    explicit SystemClock(std::unique_ptr<Timedated> timedated) : timedated_(std::move(timedated)) {}

    int64_t nowMicros() override { return hostLocalWallMicros(); }

    bool setMicros(int64_t micros) override {
        // Cleared before any return, so an earlier refusal or signal is not reported for a set
        // that succeeds.
        refusal_.clear();
        unknown_ = false;
        signal_ = 0;
        // The clock already reads that time (the program writes back the date
        // it has just read): nothing to set, nothing to ask of anyone.
        if (std::llabs(micros - nowMicros()) < kSameTimeMicros) return true;
        const std::optional<int64_t> utc = utcMicrosFromLocal(micros);
        if (!utc) {
            refusal_ = "the time has no place in this system's time zone";
            return false;
        }
        // Unknown returns false just as Refused does, though the change may still happen;
        // outcomeUnknown() tells the two apart, and endingSignal() names the signal that cut the
        // wait short.
        if (timedated_) {
            const SetTimeAnswer answer = timedated_->setTime(*utc);
            refusal_ = answer.words;
            unknown_ = answer.kind == SetTimeAnswer::Kind::Unknown;
            signal_ = answer.signal;
            return answer.kind == SetTimeAnswer::Kind::Done;
        }
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(*utc / 1000000);
        ts.tv_nsec = static_cast<long>(*utc % 1000000) * 1000;
        // Division rounds toward zero, so a time before 1970 leaves negative nanoseconds, which
        // clock_settime rejects. For -1500000 µs, -1 s and -500000000 ns become -2 s and 500000000
        // ns.
        if (ts.tv_nsec < 0) {
            ts.tv_nsec += 1000000000L;
            ts.tv_sec -= 1;
        }
        if (::clock_settime(CLOCK_REALTIME, &ts) != 0) {
            refusal_ = std::string("the system refuses the time: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    std::string refusal() const override { return refusal_; }
    bool outcomeUnknown() const override { return unknown_; }
    int endingSignal() const override { return signal_; }

private:
    std::unique_ptr<Timedated> timedated_;
    std::string refusal_;
    bool unknown_ = false;
    int signal_ = 0;
};

// A file that cannot be opened gives an empty text, which clockSetRightProblem takes as a missing
// right.
std::string readText(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string executablePath() {
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("tamo") : path.string();
}

// How long a set waits for timedated: TAMO_TIMEDATED_WAIT_MS shortens it for
// the tests of an answer that never comes.
int64_t timedatedWait() {
    // Unset, non-numeric, zero, negative or above 120000 ms, the value is ignored and the full
    // wait applies; "500" gives 500000 µs.
    const std::optional<std::string> text = environmentValue("TAMO_TIMEDATED_WAIT_MS");
    int64_t millis = 0;
    if (!text ||
        std::from_chars(text->data(), text->data() + text->size(), millis).ec != std::errc() ||
        millis <= 0 || millis > kTimedatedAnswerWithinMicros / 1000)
        return kTimedatedAnswerWithinMicros;
    return millis * 1000;
}

}  // namespace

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
        // Sixteen hex digits fill the 64-bit mask, so no shift drops a bit that was read.
        // "0000000002000000" has just bit 25 set and passes; no digits at all counts as no
        // capability.
        for (; at < procStatus.size() && digits < 16; ++at, ++digits) {
            const char c = procStatus[at];
            int v = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (v < 0) break;
            mask = (mask << 4) | static_cast<uint64_t>(v);
        }
        hasCap = digits > 0 && ((mask >> kCapSysTime) & 1) != 0;
    }
    if (!hasCap) return std::string("this process does not hold CAP_SYS_TIME");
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
        // Each line overwrites the verdict, so it is only good together with the count of one
        // below. "0 100000 65536", a typical container mapping, fails on both the outside id and
        // the length.
        identity = (fields >> inside >> outside >> length) && !(fields >> extra) && inside == 0 &&
                   outside == 0 && length == 4294967295ULL;
    }
    if (count != 1 || !identity)
        return std::string(
            "this process runs in a user namespace, where CAP_SYS_TIME does not reach the real "
            "clock");
    return std::nullopt;
}

// The connection must not be null: a null one would make the clock set the time directly.
std::unique_ptr<HostClock> makeTimedatedClock(std::unique_ptr<Timedated> timedated) {
    return std::make_unique<SystemClock>(std::move(timedated));
}

std::unique_ptr<HostClock> makeSystemClock(std::string& warnings) {
    const auto problem =
        clockSetRightProblem(readText("/proc/self/status"), readText("/proc/self/uid_map"));
    // Null selects the direct route, and the bus is never contacted.
    if (!problem) return std::make_unique<SystemClock>(nullptr);
    std::string why;
    auto timedated = Timedated::connect(why, std::nullopt, timedatedWait());
    if (!timedated) {
        throw ClockUnavailable(
            "--clock system cannot set the system clock: " + *problem + ", and " + why +
            ".\nTo allow it, run tamo as root, or give it the right once with 'sudo setcap "
            "cap_sys_time+ep " +
            executablePath() +
            "', or run it where systemd-timedated answers on the system bus; or use --clock "
            "virtual, the program's own clock");
    }
    // Only a warning: the clock is still returned, and each set gets timedated's own answer.
    if (timedated->automaticSync())
        warnings +=
            "automatic time synchronization is enabled, so timedated will refuse to set the "
            "clock (timedatectl set-ntp false turns it off)\n";
    return makeTimedatedClock(std::move(timedated));
}

}  // namespace tamo
