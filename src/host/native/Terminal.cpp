// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/native/Terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <string>

#include "common/SignalsHeld.h"

namespace tamo {

namespace {

struct Sequence {
    std::string_view bytes;
    std::string_view key;
};
// xterm and the Linux console, with and without the application cursor mode.
constexpr Sequence kSequences[] = {
    {"\x1b[A", "Up"},    {"\x1b[B", "Down"},  {"\x1b[C", "Right"}, {"\x1b[D", "Left"},
    {"\x1bOA", "Up"},    {"\x1bOB", "Down"},  {"\x1bOC", "Right"}, {"\x1bOD", "Left"},
    {"\x1b[5~", "PgUp"}, {"\x1b[6~", "PgDn"}, {"\x1b[H", "Home"},  {"\x1b[F", "End"},
    {"\x1bOH", "Home"},  {"\x1bOF", "End"},   {"\x1b[1~", "Home"}, {"\x1b[4~", "End"},
    {"\x1b[2~", "Ins"},  {"\x1b[3~", "Del"},  {"\x1bOP", "F1"},    {"\x1bOQ", "F2"},
    {"\x1bOR", "F3"},    {"\x1bOS", "F4"},    {"\x1b[[A", "F1"},   {"\x1b[11~", "F1"},
};

// Puts the terminal's settings back however the read ends, a signal that ends
// the program included: those signals wait while the terminal is raw, wake the
// read, and take their course once the settings are back. One the program
// ignores stays ignored.
class RawMode {
public:
    explicit RawMode(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) return;
        held_.emplace();
        const sigset_t ending = held_->ending();
        signals_ = signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
        raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active_ = signals_ >= 0 && tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    ~RawMode() {
        if (active_) tcsetattr(fd_, TCSANOW, &saved_);
        if (signals_ >= 0) close(signals_);
        // A signal that came meanwhile takes its course here.
        held_.reset();
    }
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

    // Waits for a byte to read: false when a signal came first (or the wait failed).
    bool waitForInput() const {
        pollfd p[2] = {{fd_, POLLIN, 0}, {signals_, POLLIN, 0}};
        const nfds_t count = signals_ >= 0 ? 2 : 1;
        for (;;) {
            if (poll(p, count, -1) < 0) {
                if (errno == EINTR) continue;  // a signal the program handles, not an end
                return false;
            }
            if (count == 2 && p[1].revents != 0) return false;
            if (p[0].revents != 0) return true;
        }
    }

private:
    int fd_;
    termios saved_{};
    std::optional<SignalsHeld> held_;
    int signals_ = -1;
    bool active_ = false;
};

}  // namespace

TerminalKey decodeTerminalKey(std::string_view bytes) {
    TerminalKey result;
    if (bytes.empty()) return result;
    unsigned char first = static_cast<unsigned char>(bytes[0]);
    if (first == 3 || first == 4) {
        result.interrupt = true;
        return result;
    }
    if (first == 27) {
        if (bytes.size() == 1) {
            result.stroke = keyForName("Esc");
            return result;
        }
        for (const Sequence& s : kSequences) {
            if (s.bytes == bytes) result.stroke = keyForName(s.key);
        }
        return result;
    }
    if (first == '\r' || first == '\n') {
        result.stroke = keyForName("Enter");
    } else if (first == 127 || first == 8) {
        result.stroke = keyForName("Backspace");
    } else if (first == 9) {
        result.stroke = keyForName("Tab");
    } else if (bytes.size() == 1) {
        result.stroke = keyForName(bytes);
    }
    return result;
}

std::optional<KeyStroke> readTerminalKey(int fd) {
    RawMode raw(fd);
    for (;;) {
        if (!raw.waitForInput()) return std::nullopt;
        char first = 0;
        ssize_t n = read(fd, &first, 1);
        if (n <= 0) return std::nullopt;
        std::string bytes(1, first);
        if (first == 27) {
            // The rest of an escape sequence follows at once; a lone Esc does not.
            pollfd p{fd, POLLIN, 0};
            while (bytes.size() < 8 && poll(&p, 1, 30) > 0) {
                char c = 0;
                if (read(fd, &c, 1) != 1) break;
                bytes += c;
                if (bytes.size() > 2 && (std::isalpha(static_cast<unsigned char>(c)) || c == '~'))
                    break;
            }
        }
        TerminalKey key = decodeTerminalKey(bytes);
        if (key.interrupt) return std::nullopt;
        if (key.stroke) return key.stroke;
        // Anything else (a UTF-8 character, an unknown sequence) is not a PC key: read on.
    }
}

}  // namespace tamo
