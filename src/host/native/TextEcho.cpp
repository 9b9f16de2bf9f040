// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/native/TextEcho.h"

#include <unistd.h>

namespace tamo {

namespace {

// PC colour numbers in ANSI order: the PC puts blue at 1 and red at 4.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Light grey on black is the terminal's own default; anything else is set.
bool isDefault(int foreground, int background) {
    return foreground == 7 && background == 0;
}

std::string sgr(int foreground, int background) {
    if (isDefault(foreground, background)) return "\x1b[0m";
    int fg = foreground & 15, bg = background & 15;
    std::string s = "\x1b[0;";
    s += std::to_string((fg >= 8 ? 90 : 30) + kAnsiOfPc[fg & 7]);
    s += ';';
    s += std::to_string((bg >= 8 ? 100 : 40) + kAnsiOfPc[bg & 7]);
    s += 'm';
    return s;
}

}  // namespace

TextEcho::TextEcho(std::FILE* out, bool ansiColours) : out_(out), ansi_(ansiColours) {}

void TextEcho::text(std::string_view text, int foreground, int background) {
    if (text.empty()) return;
    if (ansi_ && (foreground != fg_ || background != bg_)) {
        // Only what is shown changes the terminal; the default needs no code at a line start.
        if (coloured_ || !isDefault(foreground, background)) emit(sgr(foreground, background));
        coloured_ = !isDefault(foreground, background);
        fg_ = foreground;
        bg_ = background;
    }
    emit(text);
    lineOpen_ = true;
}

void TextEcho::lineBreak() {
    // Reset before the break so a background colour does not run to the line's end.
    if (ansi_ && coloured_) {
        emit("\x1b[0m");
        coloured_ = false;
        fg_ = 7;
        bg_ = 0;
    }
    emit("\n");
    lineOpen_ = false;
}

void TextEcho::finish() {
    if (lineOpen_) lineBreak();
    if (out_) std::fflush(out_);
}

void TextEcho::flush() {
    if (out_) std::fflush(out_);
}

EchoingHost::EchoingHost(bool capture)
    : echo_(capture ? nullptr : stdout, !capture && isatty(STDOUT_FILENO) == 1) {}

void TextEcho::emit(std::string_view bytes) {
    if (out_) {
        std::fwrite(bytes.data(), 1, bytes.size(), out_);
    } else {
        captured_.append(bytes);
    }
}

}  // namespace tamo
