// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Text-mode output echoed to a stream as it is printed: a move to a later row
// becomes line breaks; colours are ANSI only when the stream is a terminal.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/Host.h"

namespace tamo {

class TextEcho {
public:
    // `out` null: keep everything in `captured()`. With `ansiColours`, colours
    // other than light grey on black are sent as SGR codes and reset at each
    // line end.
    TextEcho(std::FILE* out, bool ansiColours);
    void text(std::string_view text, int foreground, int background);
    void lineBreak();
    void finish();  // ends a started line
    void flush();   // sends what is written so far (before waiting for input)
    const std::string& captured() const { return captured_; }

private:
    void emit(std::string_view bytes);
    std::FILE* out_;
    bool ansi_;
    bool lineOpen_ = false;
    bool coloured_ = false;  // an SGR other than the default is in force
    int fg_ = 7, bg_ = 0;    // the colours last set on the terminal
    std::string captured_;
};

// A host whose text mode is a stream: stdout, in colours when that is a
// terminal, or memory.
class EchoingHost : public Host {
public:
    void textOutput(std::string_view text, int foreground, int background) override {
        echo_.text(text, foreground, background);
    }
    void textLineBreak() override { echo_.lineBreak(); }
    void finish(Pc&) override { echo_.finish(); }

protected:
    // `capture`: the text is kept in memory instead of going to stdout.
    explicit EchoingHost(bool capture);
    TextEcho& echo() { return echo_; }
    const TextEcho& echo() const { return echo_; }

private:
    TextEcho echo_;
};

}  // namespace tamo
