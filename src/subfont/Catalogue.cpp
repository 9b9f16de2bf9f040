// SPDX-License-Identifier: GPL-2.0-or-later
// The name of each text routine beside the routine itself.
#include "subfont/Catalogue.h"

#include <array>
#include <utility>

#include "subfont/FastText.h"
#include "subfont/Subfont.h"

namespace tamo {

namespace {

// The names of the arguments after dy, by kind of member.
constexpr std::string_view kColourNames[] = {"colour"};
// The middle of each array's name is pasted from the arguments entry of a SUBFONT_MEMBER line, so
// the two must be spelled alike.
constexpr std::string_view kColours2Names[] = {"colour", "colour2"};
constexpr std::string_view kColours3Names[] = {"colour", "colour2", "colour3"};
constexpr std::string_view kOutlineNames[] = {"colour", "colour2", "sx", "sy"};
constexpr std::string_view kFilledNames[] = {"colour", "sx", "sy"};

template <typename... Further>
using SubfontMember = void (Subfont::*)(const std::string&, int16_t&, int16_t&, int16_t, int16_t,
                                        Further...);

// x and y bind by reference, so the advanced position ends up in the call itself. at() throws
// std::out_of_range when call.further is too short; surplus values are ignored.
template <typename... Further, size_t... I>
void callMember(Subfont& subfont, SubfontMember<Further...> member, TextCall& call,
                std::index_sequence<I...>) {
    (subfont.*member)(call.text, call.x, call.y, call.dx, call.dy, call.further.at(I)...);
}

template <auto member>
void runSubfont(TextRoutines& on, TextCall& call) {
    // The lambda exists to deduce Further from the member's type: a member taking colour, colour2,
    // sx and sy gives four types, hence indices 0 to 3 into call.further.
    [&]<typename... Further>(SubfontMember<Further...> m) {
        callMember(on.subfont, m, call, std::index_sequence_for<Further...>{});
    }(member);
}

template <auto member>
constexpr TextRoutine subfontRoutine(std::string_view name,
                                     std::span<const std::string_view> further) {
    return {name, further, false, &runSubfont<member>};
}

template <auto member>
void runOwn(TextRoutines& on, TextCall& call) {
    (on.fast.*member)(call.text, call.x, call.y, call.dx, call.dy, call.further.at(0));
}
// FAST_TEXT below pastes its source entry before Routine to choose among these builders, so each
// glyph source needs one named to match.
template <auto member>
constexpr TextRoutine Rows8Routine(std::string_view name) {
    return {name, kColourNames, true, &runOwn<member>};
}
template <auto member>
constexpr TextRoutine Rows14Routine(std::string_view name) {
    return Rows8Routine<member>(name);
}

// These routines take the table's segment and offset ahead of the text, so runOwn cannot call
// them.
template <auto member>
void runWithTable(TextRoutines& on, TextCall& call, FarPointer table) {
    (on.fast.*member)(table.segment, table.offset, call.text, call.x, call.y, call.dx, call.dy,
                      call.further.at(0));
}
template <auto member>
constexpr TextRoutine Caller16Routine(std::string_view name) {
    // With member a template argument, the lambda captures nothing and converts to the plain
    // function pointer in run; the table is read from on at each call.
    return {name, kColourNames, true,
            [](TextRoutines& on, TextCall& call) { runWithTable<member>(on, call, on.table8x16); }};
}
template <auto member>
constexpr TextRoutine Caller24Routine(std::string_view name) {
    return {name, kColourNames, true, [](TextRoutines& on, TextCall& call) {
                runWithTable<member>(on, call, {on.table16x24Segment, 0});
            }};
}

// Entry order follows the two included lists, and the array's static storage keeps returned spans
// and pointers valid.
constexpr TextRoutine kRoutines[] = {
#define SUBFONT_MEMBER(name, group, style, frame, arguments) \
    subfontRoutine<&Subfont::name>(#name, k##arguments##Names),
#include "subfont/Members.h"
#undef SUBFONT_MEMBER
#define FAST_TEXT(name, source, layout) source##Routine<&FastText::name>(#name),
#include "subfont/FastTexts.h"
#undef FAST_TEXT
};

}  // namespace

std::span<const TextRoutine> textRoutines() {
    return kRoutines;
}

// Matches the routine's exact C++ spelling, case included; an unknown name gives null, which
// callers must check.
const TextRoutine* findTextRoutine(std::string_view name) {
    for (const TextRoutine& routine : kRoutines)
        if (routine.name == name) return &routine;
    return nullptr;
}

}  // namespace tamo
