#pragma once
// systemd's timedated, asked over the system bus to set the system clock for a
// process that may not set it itself (polkit decides, and may ask the user).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tamo {

class Timedated {
public:
    // A connection to timedated on the system bus (DBUS_SYSTEM_BUS_ADDRESS
    // names another bus), or to the bus at `address`. nullptr when no bus or
    // no timedated answers; `why` then says what failed.
    static std::unique_ptr<Timedated> connect(std::string& why,
                                              const std::optional<std::string>& address = {});
    ~Timedated();
    Timedated(const Timedated&) = delete;
    Timedated& operator=(const Timedated&) = delete;

    // Whether automatic time synchronization is on (timedated then refuses SetTime).
    bool automaticSync();
    // Sets the clock to `utcMicros` (microseconds since the epoch, UTC). Nothing
    // when done; else the refusal in plain words.
    std::optional<std::string> setTime(int64_t utcMicros);

private:
    struct Bus;
    explicit Timedated(std::unique_ptr<Bus> bus);
    std::unique_ptr<Bus> bus_;
};

// The plain words for a D-Bus error timedated (or polkit, or the bus) answered.
std::string timedatedRefusal(const std::string& errorName, const std::string& errorMessage);

}  // namespace tamo
