// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdio>

#include "host/native/TextEcho.h"

namespace tamo {
namespace {

// What an echo sends to a real stream (the captured text bypasses the stream).
std::string throughStream(bool ansi, void (*write)(TextEcho&)) {
    char* buffer = nullptr;
    size_t size = 0;
    // The stream allocates the buffer itself; the pointer and size are dependable only after a
    // flush or close, and the caller must free the memory.
    std::FILE* stream = open_memstream(&buffer, &size);
    {
        // The inner block ends the echo's life while its stream is still open.
        TextEcho echo(stream, ansi);
        write(echo);
        echo.finish();
    }
    std::fclose(stream);
    // Copied by length after the close and before the free, so the result owns its bytes.
    std::string out(buffer, size);
    std::free(buffer);
    return out;
}

TEST(TextEcho, PlainOutputHasNoEscapeCodes) {
    std::string out = throughStream(false, [](TextEcho& e) {
        e.text("06-05-1995", 0, 7);
        e.text(std::string(59, ' '), 15, 0);
        e.text("10:15:00", 15, 0);
    });
    EXPECT_EQ(out, "06-05-1995" + std::string(59, ' ') + "10:15:00\n");
}

TEST(TextEcho, FinishEndsOnlyAnOpenLine) {
    EXPECT_EQ(throughStream(false, [](TextEcho& e) { e.text("x", 7, 0); }), "x\n");
    EXPECT_EQ(throughStream(false,
                            [](TextEcho& e) {
                                e.text("x", 7, 0);
                                e.lineBreak();
                            }),
              "x\n");
    EXPECT_EQ(throughStream(false, [](TextEcho&) {}), "");
    EXPECT_EQ(throughStream(false,
                            [](TextEcho& e) {
                                e.lineBreak();
                                e.lineBreak();
                                // Empty text opens no line, so finish adds no third newline.
                                e.text("", 7, 0);
                            }),
              "\n\n");
}

TEST(TextEcho, AnsiColoursFollowThePcPaletteAndResetAtLineEnds) {
    std::string out = throughStream(true, [](TextEcho& e) {
        e.text("plain", 7, 0);
        // Each change starts with a reset, so no attribute carries over from the previous colours.
        e.text("date", 0, 7);   // black on light grey
        e.text("time", 15, 0);  // white on black
        e.text("more", 15, 0);  // same colours: no new code
        e.lineBreak();
        // PC and ANSI numbering swap the red and blue bits: PC 4 becomes ANSI 1 (31), and PC 1
        // becomes ANSI 4 (44).
        e.text("red", 4, 1);  // PC red on PC blue
        // Light grey on black is expressed as the bare reset, so finish needs only the newline
        // here.
        e.text("back", 7, 0);
    });
    EXPECT_EQ(out,
              "plain"
              "\x1b[0;30;47mdate"
              "\x1b[0;97;40mtime"
              "more"
              "\x1b[0m\n"
              "\x1b[0;31;44mred"
              "\x1b[0mback\n");
}

TEST(TextEcho, BrightBackgroundsUseTheBrightRange) {
    // Background 14 is 8 + 6; swapping the red and blue bits turns 6 into 3, giving 100 + 3 = 103.
    std::string out = throughStream(true, [](TextEcho& e) { e.text("x", 1, 14); });
    EXPECT_EQ(out, "\x1b[0;34;103mx\x1b[0m\n");
}

TEST(TextEcho, CapturesWithoutAStream) {
    // With a null stream the text is still collected, including the newline finish adds.
    TextEcho echo(nullptr, false);
    echo.text("tamo.gsl absent", 7, 0);
    echo.lineBreak();
    echo.text("06-05-1995", 0, 7);
    echo.finish();
    EXPECT_EQ(echo.captured(), "tamo.gsl absent\n06-05-1995\n");
}

}  // namespace
}  // namespace tamo
