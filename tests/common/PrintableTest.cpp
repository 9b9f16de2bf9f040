// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "common/Printable.h"

namespace tamo {
namespace {

// A backslash passes unchanged, which is why a second pass finds nothing to escape. The second
// case needs its explicit length of 6, since the NUL would otherwise end the string early.
TEST(Printable, ShowsPrintableAsciiAndEveryOtherByteAsHex) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain name.png", "plain name.png"},
        {std::string("ok \\\0\xFF", 6), "ok \\\\x00\\xFF"},
        {"a\x1b[31mb", "a\\x1B[31mb"},
        {"caf\xc3\xa9\x7f\n", "caf\\xC3\\xA9\\x7F\\x0A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapedText(c.text), c.shown);
        EXPECT_EQ(escapedText(escapedText(c.text)), c.shown) << "escaping twice changes nothing";
    }
    EXPECT_EQ(escapedPath("/tmp/\x01x"), "/tmp/\\x01x");
}

TEST(Printable, AnExcerptKeepsTheFirstBytesAndMarksTheCut) {
    EXPECT_EQ(escapedExcerpt(std::string(40, 'a')), std::string(40, 'a'));
    EXPECT_EQ(escapedExcerpt(std::string(41, 'a')), std::string(40, 'a') + "...");
    // The limit counts bytes of the input, not characters shown: two bytes give eight characters,
    // and the third byte only the dots.
    EXPECT_EQ(escapedExcerpt("\x1b\x1b\x1b", 2), "\\x1B\\x1B...");
    EXPECT_EQ(quotedExcerpt("jump\x01"), "'jump\\x01'");
}

}  // namespace
}  // namespace tamo
