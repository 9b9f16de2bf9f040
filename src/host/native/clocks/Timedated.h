// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// systemd's timedated, asked over the system bus to set the system clock for a
// process that may not set it itself (polkit decides, and may ask the user).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tamo {

// What became of a SetTime: done, refused (the clock is as it was), or not
// known (no answer came in time: the change may still happen). `words` says
// why when it is not done.
struct SetTimeAnswer {
    enum class Kind { Done, Refused, Unknown } kind = Kind::Done;
    std::string words;
    // The signal that ended the wait (Unknown), taken out of waiting: the
    // program ends with it once it has put things back and said so. 0 when none.
    int signal = 0;
};

// Long enough for a user to answer polkit's password prompt.
inline constexpr int64_t kTimedatedAnswerWithinMicros = 120LL * 1000000LL;

class Timedated {
public:
    // A connection to timedated on the system bus (DBUS_SYSTEM_BUS_ADDRESS
    // names another bus), or to the bus at `address`, waiting at most
    // `answerWithinMicros` for an answer to a set. nullptr when no bus or no
    // timedated answers; `why` then says what failed.
    static std::unique_ptr<Timedated> connect(
        std::string& why, const std::optional<std::string>& address = {},
        int64_t answerWithinMicros = kTimedatedAnswerWithinMicros);
    ~Timedated();
    Timedated(const Timedated&) = delete;
    Timedated& operator=(const Timedated&) = delete;

    // Whether automatic time synchronization is on (timedated then refuses SetTime).
    bool automaticSync();
    // Sets the clock to `utcMicros` (microseconds since the epoch, UTC). A
    // signal that would end the program ends the wait for the answer instead
    // (the answer is then not known and names it); another signal's handler
    // does not end it.
    SetTimeAnswer setTime(int64_t utcMicros);

private:
    struct Bus;
    Timedated(std::unique_ptr<Bus> bus, int64_t answerWithinMicros);
    std::unique_ptr<Bus> bus_;
    uint64_t answerWithinMicros_;
};

// What a D-Bus error timedated (or polkit, or the bus) answered means, in plain
// words, after waiting `waitedMicros` at most.
SetTimeAnswer timedatedAnswer(const std::string& errorName, const std::string& errorMessage,
                              int64_t waitedMicros);

}  // namespace tamo
