#pragma once
// The PC's clock, as DOS reads and sets it, over one of three back ends:
// - virtual: the host's clock plus an offset kept in a state file (default);
// - fixed:   starts at a given moment and runs on with the run's time, never stored;
// - system:  the real system clock (setting it needs CAP_SYS_TIME).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tamo {

class Host;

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

class ClockBackend {
public:
    virtual ~ClockBackend() = default;
    // Local civil time now, as microseconds since 1970-01-01 00:00 local.
    virtual int64_t nowMicros() = 0;
    // Makes `nowMicros()` read `micros` from this moment on. False when refused
    // (the system clock without the right to set it).
    virtual bool setMicros(int64_t micros) = 0;
    // What went wrong since the last call and did not stop the clock (a state
    // file that could not be written); empty when all is well.
    virtual std::string takeWarnings() { return {}; }
};

struct ClockOptions {
    enum class Kind { Virtual, Fixed, System } kind = Kind::Virtual;
    CivilTime fixedStart;             // Kind::Fixed
    std::filesystem::path stateFile;  // Kind::Virtual: where the offset lives
};
// "virtual", "system" or "fixed:YYYY-MM-DDTHH:MM:SS"; nullopt when it does not
// parse, with what is wrong in `problem` when one is given ("there is no
// 30 February 1995", "the hour must be 00 to 23").
std::optional<ClockOptions> parseClockOption(std::string_view text, std::string* problem = nullptr);

// Where the virtual clock keeps its offset by default: $XDG_STATE_HOME/tamo/clock,
// else ~/.local/state/tamo/clock.
std::filesystem::path defaultClockStateFile();

// Whether this process may set the system clock, from the texts of
// /proc/self/status and /proc/self/uid_map: CAP_SYS_TIME in the effective set,
// and the initial user namespace (inside another one the capability does not
// reach the real clock). nullopt when it may; else what is missing.
std::optional<std::string> clockSetRightProblem(std::string_view procStatus,
                                                std::string_view uidMap);

// Builds the back end. Warnings (an unreadable state file) go to `warnings`.
// The system back end checks at once whether the clock may be set and throws
// std::runtime_error with a clear message when it may not.
std::unique_ptr<ClockBackend> makeClockBackend(const ClockOptions& options, Host& host,
                                               std::string& warnings);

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
