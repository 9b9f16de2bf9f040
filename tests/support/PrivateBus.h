// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A private D-Bus daemon standing in for the system bus, with python3-dbusmock's
// timedated on it: the system clock's path through timedated is tested there,
// and nothing ever reaches the machine's own bus or clock. The test points the
// program at it through DBUS_SYSTEM_BUS_ADDRESS.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/FileWait.h"
#include "support/Process.h"

namespace tamo::testing {

// One call the mock saw: SetTime's microseconds, relative and interactive flags.
struct SetTimeCall {
    int64_t usecUtc = 0;
    bool relative = false;
    bool interactive = false;
};

class PrivateBus {
public:
    // Starts the daemon in `folder`; available() is false when dbus-daemon or
    // python3-dbusmock is missing (the tests then skip).
    explicit PrivateBus(const std::filesystem::path& folder) : folder_(folder) {
        if (!std::filesystem::exists("/usr/bin/dbus-daemon") ||
            !std::filesystem::exists("/usr/lib/python3/dist-packages/dbusmock"))
            return;
        const std::filesystem::path config = folder / "bus.conf";
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path="
            << (folder / "bus").string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
               "<allow receive_sender=\"*\"/></policy></busconfig>\n";
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
        daemon_ = spawn({"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork",
                         "--print-address=" + std::to_string(pipeFds[1])},
                        {});
        ::close(pipeFds[1]);
        // The daemon prints its address once it listens.
        std::string line;
        char c = 0;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(pipeFds[0]);
        if (line.empty()) throw std::runtime_error("dbus-daemon did not start");
        address_ = line;
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address_.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0)
            throw std::runtime_error("cannot connect to the private bus");
    }
    ~PrivateBus() {
        stopTimedated();
        sd_bus_flush_close_unref(bus_);
        stop(daemon_);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool available() const { return daemon_ > 0; }
    const std::string& address() const { return address_; }

    // Starts the mock timedated with its NTP property as given, and waits
    // until it owns its name on the bus.
    void startTimedated(bool ntp) {
        const std::string parameters = std::string("{\"NTP\": ") + (ntp ? "true" : "false") + "}";
        mock_ = spawn(
            {"/usr/bin/python3", "-m", "dbusmock", "--template", "timedated", "-p", parameters},
            {{"DBUS_SYSTEM_BUS_ADDRESS", address_}});
        // The mock exiting ends the wait too.
        if (!waitForName(true, [this] { return alive(mock_); }))
            throw std::runtime_error("the mock timedated did not start");
    }
    // Stops the mock, and waits until the bus has seen it go: the name is
    // free again for the next one.
    void stopTimedated() {
        if (mock_ <= 0) return;
        stop(mock_);
        mock_ = -1;
        waitForName(false, [] { return true; });
    }

    // Makes the mock's SetTime refuse with the D-Bus error `name`.
    void refuseSetTime(const std::string& name, const std::string& message) {
        addSetTime("raise dbus.exceptions.DBusException('" + message + "', name='" + name + "')");
    }

    // Makes the mock's SetTime, once called, create `folder`/asked, wait until
    // `folder`/release exists, then create `folder`/done and answer: a call
    // the test holds as long as it likes.
    void holdSetTime(const std::filesystem::path& folder) {
        const std::string at = folder.string() + "/";
        const std::string code = "import os, time\nopen('" + at + "asked', 'w').close()\n" +
                                 "while not os.path.exists('" + at + "release'):\n" +
                                 "    time.sleep(0.02)\nopen('" + at + "done', 'w').close()\n";
        addSetTime(code);
    }
    // Waits until the held SetTime has made `mark` (asked, done) in its folder.
    static void waitForMark(const std::filesystem::path& mark) { waitForFile(mark); }

    // Every SetTime the mock has seen, in order.
    std::vector<SetTimeCall> setTimeCalls() {
        std::vector<SetTimeCall> calls;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int r = sd_bus_call_method(bus_, kName, kObject, "org.freedesktop.DBus.Mock",
                                   "GetMethodCalls", &error, &reply, "s", "SetTime");
        sd_bus_error_free(&error);
        if (r < 0) throw std::runtime_error("cannot ask the mock for its calls");
        r = sd_bus_message_enter_container(reply, 'a', "(tav)");
        while (r >= 0 && sd_bus_message_enter_container(reply, 'r', "tav") > 0) {
            uint64_t stamp = 0;
            SetTimeCall call;
            int relative = 0, interactive = 0;
            sd_bus_message_read(reply, "t", &stamp);
            sd_bus_message_enter_container(reply, 'a', "v");
            sd_bus_message_read(reply, "v", "x", &call.usecUtc);
            sd_bus_message_read(reply, "v", "b", &relative);
            sd_bus_message_read(reply, "v", "b", &interactive);
            sd_bus_message_exit_container(reply);
            sd_bus_message_exit_container(reply);
            call.relative = relative != 0;
            call.interactive = interactive != 0;
            calls.push_back(call);
        }
        sd_bus_message_unref(reply);
        return calls;
    }

private:
    static constexpr const char* kName = "org.freedesktop.timedate1";
    static constexpr const char* kObject = "/org/freedesktop/timedate1";

    // SetTime runs the Python `code`.
    void addSetTime(const std::string& code) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r =
            sd_bus_call_method(bus_, kName, kObject, "org.freedesktop.DBus.Mock", "AddMethod",
                               &error, nullptr, "sssss", kName, "SetTime", "xbb", "", code.c_str());
        sd_bus_error_free(&error);
        if (r < 0) throw std::runtime_error("cannot change the mock's SetTime");
    }

    // Waits until the name has an owner or has none, as `owned` says, or
    // until `keepWaiting` says to stop; each wait ends on a message from the
    // bus, the name changing hands among them.
    template <class KeepWaiting>
    bool waitForName(bool owned, KeepWaiting keepWaiting) {
        // Subscribed only so that the bus wakes the wait when a name changes hands.
        sd_bus_slot* slot = nullptr;
        sd_bus_match_signal(
            bus_, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameOwnerChanged", [](sd_bus_message*, void*, sd_bus_error*) { return 0; }, nullptr);
        bool done = hasOwner() == owned;
        while (!done && keepWaiting()) {
            if (sd_bus_process(bus_, nullptr) == 0) sd_bus_wait(bus_, 1000000);
            done = hasOwner() == owned;
        }
        sd_bus_slot_unref(slot);
        return done;
    }

    bool hasOwner() {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int has = 0;
        if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                               kName) >= 0)
            sd_bus_message_read(reply, "b", &has);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return has != 0;
    }

    // Starts `argv` with `env` added, through the tests' one process starter,
    // its output to /dev/null: the daemon's and the mock's chatter stays out of
    // the test's output.
    static pid_t spawn(const std::vector<std::string>& argv,
                       std::map<std::string, std::optional<std::string>> env) {
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (devNull < 0) throw std::runtime_error("cannot open /dev/null");
        RunOptions options;
        options.env = std::move(env);
        const pid_t pid = startProcess(argv, options, devNull, devNull);
        ::close(devNull);
        if (pid < 0) throw std::runtime_error(argv[0] + ": cannot start");
        return pid;
    }
    static bool alive(pid_t pid) {
        int status = 0;
        return pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0;
    }
    static void stop(pid_t pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    std::filesystem::path folder_;
    pid_t daemon_ = -1;
    pid_t mock_ = -1;
    std::string address_;
    sd_bus* bus_ = nullptr;
};

}  // namespace tamo::testing
