#include "host/clocks/Timedated.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace tamo {

namespace {

constexpr const char* kService = "org.freedesktop.timedate1";
constexpr const char* kObject = "/org/freedesktop/timedate1";
constexpr const char* kInterface = "org.freedesktop.timedate1";
// Long enough for a user to answer polkit's password prompt.
constexpr uint64_t kInteractiveMicros = 120ULL * 1000000ULL;

std::string errorText(int negativeErrno, const sd_bus_error& error) {
    if (error.message && *error.message) return error.message;
    return std::strerror(-negativeErrno);
}

}  // namespace

struct Timedated::Bus {
    sd_bus* bus = nullptr;
    ~Bus() { sd_bus_flush_close_unref(bus); }
};

Timedated::Timedated(std::unique_ptr<Bus> bus) : bus_(std::move(bus)) {}
Timedated::~Timedated() = default;

std::unique_ptr<Timedated> Timedated::connect(std::string& why,
                                              const std::optional<std::string>& address) {
    auto bus = std::make_unique<Bus>();
    int r = 0;
    if (address) {
        r = sd_bus_new(&bus->bus);
        if (r >= 0) r = sd_bus_set_address(bus->bus, address->c_str());
        if (r >= 0) r = sd_bus_set_bus_client(bus->bus, 1);
        if (r >= 0) r = sd_bus_start(bus->bus);
    } else {
        r = sd_bus_open_system(&bus->bus);
    }
    if (r < 0) {
        why =
            std::string("no system bus answers to reach timedated on (") + std::strerror(-r) + ")";
        return nullptr;
    }
    // An answer to a property read shows timedated is there (the bus starts it
    // on demand where it is installed).
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int ntp = 0;
    r = sd_bus_get_property_trivial(bus->bus, kService, kObject, kInterface, "NTP", &error, 'b',
                                    &ntp);
    if (r < 0) {
        why = "timedated does not answer on the system bus (" + errorText(r, error) + ")";
        sd_bus_error_free(&error);
        return nullptr;
    }
    return std::unique_ptr<Timedated>(new Timedated(std::move(bus)));
}

bool Timedated::automaticSync() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int ntp = 0;
    const int r = sd_bus_get_property_trivial(bus_->bus, kService, kObject, kInterface, "NTP",
                                              &error, 'b', &ntp);
    sd_bus_error_free(&error);
    return r >= 0 && ntp != 0;
}

std::optional<std::string> Timedated::setTime(int64_t utcMicros) {
    sd_bus_message* call = nullptr;
    int r =
        sd_bus_message_new_method_call(bus_->bus, &call, kService, kObject, kInterface, "SetTime");
    // Absolute time, and polkit may ask the user for the right.
    if (r >= 0) r = sd_bus_message_append(call, "xbb", utcMicros, 0, 1);
    if (r >= 0) r = sd_bus_message_set_allow_interactive_authorization(call, 1);
    if (r < 0) {
        sd_bus_message_unref(call);
        return std::string("cannot ask timedated: ") + std::strerror(-r);
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call(bus_->bus, call, kInteractiveMicros, &error, &reply);
    sd_bus_message_unref(call);
    sd_bus_message_unref(reply);
    std::optional<std::string> refusal;
    if (r < 0) {
        refusal = error.name ? timedatedRefusal(error.name, error.message ? error.message : "")
                             : "timedated did not answer: " + errorText(r, error);
    }
    sd_bus_error_free(&error);
    return refusal;
}

std::string timedatedRefusal(const std::string& errorName, const std::string& errorMessage) {
    if (errorName == "org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
        return "automatic time synchronization is enabled (timedatectl set-ntp false turns it off)";
    if (errorName == "org.freedesktop.DBus.Error.AccessDenied" ||
        errorName == "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired" ||
        errorName == "org.freedesktop.PolicyKit1.Error.NotAuthorized")
        return "not authorized to set the system clock";
    if (errorName == "org.freedesktop.DBus.Error.NoReply" ||
        errorName == "org.freedesktop.DBus.Error.Timeout")
        return "timedated did not answer in time";
    return "timedated refused: " + (errorMessage.empty() ? errorName : errorMessage) + " (" +
           errorName + ")";
}

}  // namespace tamo
