/*
 * Waits for one key press on a terminal and turns its bytes into a PC key stroke. The reader puts
 * the terminal in raw mode for the length of the call, gathers one byte or one escape sequence,
 * and hands it to the decoder, which touches no terminal. Input that decodes to no key is dropped
 * and the wait goes on; an interrupt, end of input or a read error ends it with an empty result.
 */
#include "host/Terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <string>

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

// Puts the terminal's settings back however the read ends.
class RawMode {
public:
    explicit RawMode(int fd) : fd_(fd) {
        // When the settings can't be read, as when fd is not a terminal, active_ stays false:
        // reading goes on unchanged and the destructor restores nothing.
        if (tcgetattr(fd_, &saved_) != 0) return;
        termios raw = saved_;
        // Without ISIG, Ctrl+C raises no signal but arrives as byte 3, and without ICANON Ctrl+D
        // arrives as byte 4; decodeTerminalKey must therefore report both as interrupts.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
        raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    ~RawMode() {
        if (active_) tcsetattr(fd_, TCSANOW, &saved_);
    }
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

private:
    int fd_;
    termios saved_{};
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
        // Only an exact match counts, so an unlisted sequence leaves the stroke empty.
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
        char first = 0;
        ssize_t n = read(fd, &first, 1);
        if (n <= 0) return std::nullopt;
        std::string bytes(1, first);
        if (first == 27) {
            // The rest of an escape sequence follows at once; a lone Esc does not.
            pollfd p{fd, POLLIN, 0};
            // Each further byte gets 30 ms to arrive, and 8 bytes is the limit.
            while (bytes.size() < 8 && poll(&p, 1, 30) > 0) {
                char c = 0;
                if (read(fd, &c, 1) != 1) break;
                bytes += c;
                // The size test keeps the O of "\x1bOP" from ending the sequence at two bytes; the
                // P, as third byte, ends it.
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
