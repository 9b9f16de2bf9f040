// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/clocks/Timedated.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tamo {

namespace {

constexpr const char* kService = "org.freedesktop.timedate1";
constexpr const char* kObject = "/org/freedesktop/timedate1";
constexpr const char* kInterface = "org.freedesktop.timedate1";

// "120 s", "1.5 s".
std::string secondsText(int64_t micros) {
    // The tenths are cut, not rounded: 1990000 gives "1.9 s" and 50000 gives "0 s".
    std::string text = std::to_string(micros / 1000000);
    if (const int64_t tenths = micros % 1000000 / 100000; tenths != 0)
        text += "." + std::to_string(tenths);
    return text + " s";
}

// Prefers the text the bus sent; without one, falls back on the errno text, negated because sd-bus
// returns errors as negative errno values.
std::string errorText(int negativeErrno, const sd_bus_error& error) {
    if (error.message && *error.message) return error.message;
    return std::strerror(-negativeErrno);
}

}  // namespace

// Owns the connection. Closing flushes what is still queued first, and a null `bus` is accepted,
// so a Bus whose opening failed can be destroyed like any other.
struct Timedated::Bus {
    sd_bus* bus = nullptr;
    ~Bus() { sd_bus_flush_close_unref(bus); }
};

Timedated::Timedated(std::unique_ptr<Bus> bus, int64_t answerWithinMicros)
    : bus_(std::move(bus)), answerWithinMicros_(static_cast<uint64_t>(answerWithinMicros)) {}
// Defined here because unique_ptr needs the complete Bus to delete it, and the header only
// declares it.
Timedated::~Timedated() = default;

std::unique_ptr<Timedated> Timedated::connect(std::string& why,
                                              const std::optional<std::string>& address,
                                              int64_t answerWithinMicros) {
    auto bus = std::make_unique<Bus>();
    int r = 0;
    if (address) {
        // Each step runs only if the one before succeeded, so `r` keeps the first failure. The bus
        // client flag must be set before the start: it makes sd-bus introduce itself to the bus
        // daemon, without which no calls are routed.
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
    // An int, not a bool: sd-bus stores a D-Bus boolean as an int.
    int ntp = 0;
    r = sd_bus_get_property_trivial(bus->bus, kService, kObject, kInterface, "NTP", &error, 'b',
                                    &ntp);
    if (r < 0) {
        // The text is built before the error is freed, since errorText() reads the message inside
        // it.
        why = "timedated does not answer on the system bus (" + errorText(r, error) + ")";
        sd_bus_error_free(&error);
        return nullptr;
    }
    // The constructor is private, which make_unique cannot reach.
    return std::unique_ptr<Timedated>(new Timedated(std::move(bus), answerWithinMicros));
}

// A failed read also gives false, so false does not prove that synchronization is off.
bool Timedated::automaticSync() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int ntp = 0;
    const int r = sd_bus_get_property_trivial(bus_->bus, kService, kObject, kInterface, "NTP",
                                              &error, 'b', &ntp);
    sd_bus_error_free(&error);
    return r >= 0 && ntp != 0;
}

// Sends the call asynchronously and then drives the bus itself until the callback has filled
// `reply`. Refused means the change was not accepted; Unknown means the call may have gone out and
// its outcome cannot be told.
SetTimeAnswer Timedated::setTime(int64_t utcMicros) {
    sd_bus_message* call = nullptr;
    int r =
        sd_bus_message_new_method_call(bus_->bus, &call, kService, kObject, kInterface, "SetTime");
    // Absolute time, and polkit may ask the user for the right.
    if (r >= 0) r = sd_bus_message_append(call, "xbb", utcMicros, 0, 1);
    if (r >= 0) r = sd_bus_message_set_allow_interactive_authorization(call, 1);
    // Lives on this stack frame while the callback holds a pointer to it, so the slot must be
    // released before the function returns.
    struct Reply {
        bool in = false;
        std::string errorName, errorMessage;
    } reply;
    sd_bus_slot* slot = nullptr;
    if (r >= 0)
        r = sd_bus_call_async(
            bus_->bus, &slot, call,
            [](sd_bus_message* m, void* data, sd_bus_error*) {
                auto* got = static_cast<Reply*>(data);
                got->in = true;
                // The error belongs to the message, which may be gone after the callback; its
                // strings are copied.
                if (const sd_bus_error* e = sd_bus_message_get_error(m)) {
                    got->errorName = e->name ? e->name : "";
                    got->errorMessage = e->message ? e->message : "";
                }
                return 0;
            },
            &reply, answerWithinMicros_);
    // A queued call is kept alive by the bus's own reference. This also releases a call that
    // failed halfway, and null is accepted.
    sd_bus_message_unref(call);
    // Nothing went out.
    if (r < 0)
        return {SetTimeAnswer::Kind::Refused,
                std::string("cannot ask timedated: ") + std::strerror(-r)};
    // The wait for the answer, resumed after a signal (a window turns SIGTERM
    // into a quit event, read once the answer is in): an interrupted wait says
    // nothing of what timedated did. The bus ends the wait after
    // answerWithinMicros_ with a NoReply error of its own.
    while (!reply.in) {
        // The callback runs inside this call. A positive result means something was handled and
        // more may be ready, so waiting comes only after a 0.
        r = sd_bus_process(bus_->bus, nullptr);
        if (r < 0 || reply.in) break;
        if (r > 0) continue;
        r = sd_bus_wait(bus_->bus, UINT64_MAX);
        if (r < 0 && r != -EINTR) break;
    }
    sd_bus_slot_unref(slot);
    // Without a reply the loop ends only on a negative `r`, so strerror() gets a real error here.
    if (!reply.in)
        return {SetTimeAnswer::Kind::Unknown,
                std::string("the connection to timedated broke before it answered (") +
                    std::strerror(-r) + "); the change may still happen"};
    if (reply.errorName.empty()) return {};
    return timedatedAnswer(reply.errorName, reply.errorMessage, answerWithinMicros_);
}

// Sorts by error name, as messages are free text. Only the names that leave the outcome open give
// Unknown; a name not listed counts as a refusal.
SetTimeAnswer timedatedAnswer(const std::string& errorName, const std::string& errorMessage,
                              int64_t waitedMicros) {
    using Kind = SetTimeAnswer::Kind;
    if (errorName == "org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
        return {Kind::Refused,
                "automatic time synchronization is enabled (timedatectl set-ntp false turns it "
                "off)"};
    if (errorName == "org.freedesktop.DBus.Error.AccessDenied" ||
        errorName == "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired" ||
        errorName == "org.freedesktop.PolicyKit1.Error.NotAuthorized")
        return {Kind::Refused, "not authorized to set the system clock"};
    // No answer in time, or timedated gone before answering: the call was
    // delivered and may yet be carried out (after polkit's prompt, say).
    if (errorName == "org.freedesktop.DBus.Error.NoReply" ||
        errorName == "org.freedesktop.DBus.Error.Timeout")
        return {Kind::Unknown, "timedated did not answer within " + secondsText(waitedMicros) +
                                   "; the change may still happen"};
    // With an empty message the name stands in for it, and so appears twice.
    return {Kind::Refused,
            "timedated refused: " + (errorMessage.empty() ? errorName : errorMessage) + " (" +
                errorName + ")"};
}

}  // namespace tamo
