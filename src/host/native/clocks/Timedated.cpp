// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/native/clocks/Timedated.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/SignalsHeld.h"

namespace tamo {

namespace {

constexpr const char* kService = "org.freedesktop.timedate1";
constexpr const char* kObject = "/org/freedesktop/timedate1";
constexpr const char* kInterface = "org.freedesktop.timedate1";

// "120 s", "1.5 s".
std::string secondsText(int64_t micros) {
    std::string text = std::to_string(micros / 1000000);
    if (const int64_t tenths = micros % 1000000 / 100000; tenths != 0)
        text += "." + std::to_string(tenths);
    return text + " s";
}

std::string errorText(int negativeErrno, const sd_bus_error& error) {
    if (error.message && *error.message) return error.message;
    return std::strerror(-negativeErrno);
}

// Waits until the bus has something to do, its own deadline passes or
// `signals` (a signalfd, or -1) has a signal to read; a handled signal's
// interruption is no failure. A negative errno when the wait fails.
int waitForBus(sd_bus* bus, int signals) {
    const int fd = sd_bus_get_fd(bus);
    const int events = sd_bus_get_events(bus);
    if (fd < 0) return fd;
    if (events < 0) return events;
    uint64_t until = UINT64_MAX;
    int timeout = -1;
    if (sd_bus_get_timeout(bus, &until) >= 0 && until != UINT64_MAX) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t nowMicros = static_cast<uint64_t>(now.tv_sec) * 1000000u +
                                   static_cast<uint64_t>(now.tv_nsec) / 1000u;
        const uint64_t left = until > nowMicros ? until - nowMicros : 0;
        // Rounded up: woken before the deadline, the bus would find nothing to do.
        timeout = static_cast<int>(std::min<uint64_t>((left + 999) / 1000, 60000));
    }
    pollfd p[2] = {{fd, static_cast<short>(events), 0}, {signals, POLLIN, 0}};
    if (::poll(p, signals >= 0 ? 2 : 1, timeout) < 0 && errno != EINTR) return -errno;
    return 0;
}

}  // namespace

struct Timedated::Bus {
    sd_bus* bus = nullptr;
    ~Bus() { sd_bus_flush_close_unref(bus); }
};

Timedated::Timedated(std::unique_ptr<Bus> bus, int64_t answerWithinMicros)
    : bus_(std::move(bus)), answerWithinMicros_(static_cast<uint64_t>(answerWithinMicros)) {}
Timedated::~Timedated() = default;

std::unique_ptr<Timedated> Timedated::connect(std::string& why,
                                              const std::optional<std::string>& address,
                                              int64_t answerWithinMicros) {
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
    return std::unique_ptr<Timedated>(new Timedated(std::move(bus), answerWithinMicros));
}

bool Timedated::automaticSync() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int ntp = 0;
    const int r = sd_bus_get_property_trivial(bus_->bus, kService, kObject, kInterface, "NTP",
                                              &error, 'b', &ntp);
    sd_bus_error_free(&error);
    return r >= 0 && ntp != 0;
}

SetTimeAnswer Timedated::setTime(int64_t utcMicros) {
    // The signals that end the program are held from before the call goes
    // out until its answer is in, in every host (a window's handlers too):
    // one that comes ends the wait, and the program says it does not know
    // what timedated did before it ends as the signal asks.
    SignalsHeld held;
    sd_bus_message* call = nullptr;
    int r =
        sd_bus_message_new_method_call(bus_->bus, &call, kService, kObject, kInterface, "SetTime");
    // Absolute time, and polkit may ask the user for the right.
    if (r >= 0) r = sd_bus_message_append(call, "xbb", utcMicros, 0, 1);
    if (r >= 0) r = sd_bus_message_set_allow_interactive_authorization(call, 1);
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
                if (const sd_bus_error* e = sd_bus_message_get_error(m)) {
                    got->errorName = e->name ? e->name : "";
                    got->errorMessage = e->message ? e->message : "";
                }
                return 0;
            },
            &reply, answerWithinMicros_);
    sd_bus_message_unref(call);
    // Nothing went out.
    if (r < 0)
        return {SetTimeAnswer::Kind::Refused,
                std::string("cannot ask timedated: ") + std::strerror(-r)};
    // The wait for the answer, which an ending signal ends; another signal's
    // handler only interrupts it, and it goes on. The bus ends it after
    // answerWithinMicros_ with a NoReply error of its own.
    const sigset_t ending = held.ending();
    const int signals = ::signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
    int signal = 0;
    while (!reply.in) {
        r = sd_bus_process(bus_->bus, nullptr);
        if (r < 0 || reply.in) break;
        if (r > 0) continue;
        if ((signal = held.take()) != 0) break;
        r = waitForBus(bus_->bus, signals);
        if (r < 0) break;
    }
    if (signals >= 0) ::close(signals);
    sd_bus_slot_unref(slot);
    if (signal != 0 && !reply.in) {
        SetTimeAnswer answer{
            SetTimeAnswer::Kind::Unknown,
            signalName(signal) + " came before timedated answered; the change may still happen"};
        answer.signal = signal;
        return answer;
    }
    if (!reply.in)
        return {SetTimeAnswer::Kind::Unknown,
                std::string("the connection to timedated broke before it answered (") +
                    std::strerror(-r) + "); the change may still happen"};
    if (reply.errorName.empty()) return {};
    return timedatedAnswer(reply.errorName, reply.errorMessage, answerWithinMicros_);
}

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
    return {Kind::Refused,
            "timedated refused: " + (errorMessage.empty() ? errorName : errorMessage) + " (" +
                errorName + ")"};
}

}  // namespace tamo
