// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every SUBFONT member and every direct text routine by its name, with the
// names of the arguments that follow (text, x, y, dx, dy): for tools and tests
// that run a routine they know only by name.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hardware/FarPointer.h"

namespace tamo {

class Subfont;
class FastText;

// What the routines run on, and the tables handed to those that take one by
// address: an 8x16 table (segment and offset) and a 16x24 one (its segment).
struct TextRoutines {
    Subfont& subfont;
    FastText& fast;
    FarPointer table8x16;
    uint16_t table16x24Segment = 0;
};

// One call: x and y are in/out, `further` holds the arguments after dy.
struct TextCall {
    std::string text;
    int16_t x = 0, y = 0, dx = 0, dy = 0;
    std::vector<int16_t> further;
};

struct TextRoutine {
    std::string_view name;
    std::span<const std::string_view> further;      // argument names after dy, in order
    bool direct;                                    // writes display memory itself, unclipped
    void (*run)(TextRoutines& on, TextCall& call);  // `call.further` must hold them all
};

// The 63 SUBFONT members in the order of their styles, then the 13 direct routines.
std::span<const TextRoutine> textRoutines();
const TextRoutine* findTextRoutine(std::string_view name);

}  // namespace tamo
