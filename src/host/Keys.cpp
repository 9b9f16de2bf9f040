/*
 * Turns characters and key names into the codes a PC keyboard gives, by linear search of two
 * constant tables. A one-character name is looked up in the layout table through usScanCodeFor, a
 * longer one in the named-key table, and both paths end in a KeyStroke or in nullopt. Nothing is
 * kept between calls.
 */
#include "host/Keys.h"

#include "common/Ascii.h"

namespace tamo {

namespace {

// The US layout: each printable character with the make code of its key
// (shifted characters share the code of their key).
struct CharKey {
    char c;
    uint8_t scan;
};
// A character stands here once, so the order of the rows does not affect a lookup. Both cases of a
// letter have a row: 'a' and 'A' both give 0x1E.
constexpr CharKey kUsLayout[] = {
    {' ', 0x39}, {'1', 0x02},  {'!', 0x02}, {'2', 0x03}, {'@', 0x03}, {'3', 0x04},  {'#', 0x04},
    {'4', 0x05}, {'$', 0x05},  {'5', 0x06}, {'%', 0x06}, {'6', 0x07}, {'^', 0x07},  {'7', 0x08},
    {'&', 0x08}, {'8', 0x09},  {'*', 0x09}, {'9', 0x0A}, {'(', 0x0A}, {'0', 0x0B},  {')', 0x0B},
    {'-', 0x0C}, {'_', 0x0C},  {'=', 0x0D}, {'+', 0x0D}, {'q', 0x10}, {'w', 0x11},  {'e', 0x12},
    {'r', 0x13}, {'t', 0x14},  {'y', 0x15}, {'u', 0x16}, {'i', 0x17}, {'o', 0x18},  {'p', 0x19},
    {'[', 0x1A}, {'{', 0x1A},  {']', 0x1B}, {'}', 0x1B}, {'a', 0x1E}, {'s', 0x1F},  {'d', 0x20},
    {'f', 0x21}, {'g', 0x22},  {'h', 0x23}, {'j', 0x24}, {'k', 0x25}, {'l', 0x26},  {';', 0x27},
    {':', 0x27}, {'\'', 0x28}, {'"', 0x28}, {'`', 0x29}, {'~', 0x29}, {'\\', 0x2B}, {'|', 0x2B},
    {'z', 0x2C}, {'x', 0x2D},  {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30}, {'n', 0x31},  {'m', 0x32},
    {',', 0x33}, {'<', 0x33},  {'.', 0x34}, {'>', 0x34}, {'/', 0x35}, {'?', 0x35},  {'A', 0x1E},
    {'B', 0x30}, {'C', 0x2E},  {'D', 0x20}, {'E', 0x12}, {'F', 0x21}, {'G', 0x22},  {'H', 0x23},
    {'I', 0x17}, {'J', 0x24},  {'K', 0x25}, {'L', 0x26}, {'M', 0x32}, {'N', 0x31},  {'O', 0x18},
    {'P', 0x19}, {'Q', 0x10},  {'R', 0x13}, {'S', 0x1F}, {'T', 0x14}, {'U', 0x16},  {'V', 0x2F},
    {'W', 0x11}, {'X', 0x2D},  {'Y', 0x15}, {'Z', 0x2C},
};

// An alias is a second row with an equal stroke, as Esc and Escape are.
struct NamedKey {
    std::string_view name;
    KeyStroke stroke;
};
// Keys with a character give it; the others give 0 and their scan code
// (F11 and F12 are buffered as 85h/86h, the codes of the enhanced keyboard).
constexpr NamedKey kNamedKeys[] = {
    {"Enter", {{13, scan::kEnter}, scan::kEnter}},
    {"Esc", {{27, scan::kEsc}, scan::kEsc}},
    {"Space", {{' ', scan::kSpace}, scan::kSpace}},
    {"Tab", {{9, scan::kTab}, scan::kTab}},
    {"Backspace", {{8, scan::kBackspace}, scan::kBackspace}},
    {"F1", {{0, scan::kF1}, scan::kF1}},
    {"F2", {{0, 60}, 60}},
    {"F3", {{0, 61}, 61}},
    {"F4", {{0, 62}, 62}},
    {"F5", {{0, 63}, 63}},
    {"F6", {{0, 64}, 64}},
    {"F7", {{0, 65}, 65}},
    {"F8", {{0, 66}, 66}},
    {"F9", {{0, 67}, 67}},
    {"F10", {{0, scan::kF10}, scan::kF10}},
    {"F11", {{0, scan::kF11}, scan::kF11Make}},
    {"F12", {{0, scan::kF12}, scan::kF12Make}},
    {"Up", {{0, scan::kUp}, scan::kUp}},
    {"Down", {{0, scan::kDown}, scan::kDown}},
    {"Left", {{0, scan::kLeft}, scan::kLeft}},
    {"Right", {{0, scan::kRight}, scan::kRight}},
    {"PgUp", {{0, scan::kPageUp}, scan::kPageUp}},
    {"PgDn", {{0, scan::kPageDown}, scan::kPageDown}},
    {"Home", {{0, scan::kHome}, scan::kHome}},
    {"End", {{0, scan::kEnd}, scan::kEnd}},
    {"Ins", {{0, scan::kInsert}, scan::kInsert}},
    {"Del", {{0, scan::kDelete}, scan::kDelete}},
    {"Escape", {{27, scan::kEsc}, scan::kEsc}},
    {"Return", {{13, scan::kEnter}, scan::kEnter}},
};

}  // namespace

// Control characters and bytes outside ASCII have no row and give nullopt, which usMakeCode turns
// into 0.
std::optional<uint8_t> usScanCodeFor(char c) {
    for (const CharKey& k : kUsLayout) {
        if (k.c == c) return k.scan;
    }
    return std::nullopt;
}

std::optional<KeyStroke> keyForName(std::string_view name) {
    // Letter case counts here, unlike in longer names: "a" gives character 97 and "A" gives 65,
    // both with scan code 0x1E. No named key is one character long, so a miss can end the search
    // at once.
    if (name.size() == 1) {
        auto scanCode = usScanCodeFor(name[0]);
        if (!scanCode) return std::nullopt;
        return KeyStroke{{static_cast<uint8_t>(name[0]), *scanCode}, *scanCode};
    }
    for (const NamedKey& k : kNamedKeys) {
        if (equalIgnoringCase(k.name, name)) return k.stroke;
    }
    return std::nullopt;
}

char applyCapsLock(char c, bool shift, bool capsLock) {
    if (!isAsciiLetter(c)) return c;
    // Exactly one of Shift and Caps Lock gives upper case; both or neither give lower case. The
    // case c arrives in does not matter: 'A' with both off becomes 'a'.
    return shift != capsLock ? upperAscii(c) : lowerAscii(c);
}

}  // namespace tamo
