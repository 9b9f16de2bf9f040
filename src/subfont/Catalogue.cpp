// The name of each text routine beside the routine itself.
#include "subfont/Catalogue.h"

#include <array>
#include <utility>

#include "subfont/FastText.h"
#include "subfont/Subfont.h"

namespace tamo {

namespace {

constexpr std::string_view kColourOnly[] = {"colour"};
constexpr std::string_view kTwoColours[] = {"colour", "colour2"};
constexpr std::string_view kThreeColours[] = {"colour", "colour2", "colour3"};
constexpr std::string_view kOutlineArguments[] = {"colour", "colour2", "sx", "sy"};
constexpr std::string_view kFilledArguments[] = {"colour", "sx", "sy"};

template <typename... Further>
using SubfontMember = void (Subfont::*)(const std::string&, int16_t&, int16_t&, int16_t, int16_t,
                                        Further...);

template <typename... Further, size_t... I>
void callMember(Subfont& subfont, SubfontMember<Further...> member, TextCall& call,
                std::index_sequence<I...>) {
    (subfont.*member)(call.text, call.x, call.y, call.dx, call.dy, call.further.at(I)...);
}

template <auto member>
void runSubfont(TextRoutines& on, TextCall& call) {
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
void runFast(TextRoutines& on, TextCall& call) {
    (on.fast.*member)(call.text, call.x, call.y, call.dx, call.dy, call.further.at(0));
}

template <auto member>
constexpr TextRoutine fastRoutine(std::string_view name) {
    return {name, kColourOnly, true, &runFast<member>};
}

enum class TableChoice { Font8x16, Font16x24 };

template <auto member, TableChoice table>
void runWithTable(TextRoutines& on, TextCall& call) {
    const FarPointer at =
        table == TableChoice::Font8x16 ? on.table8x16 : FarPointer{on.table16x24Segment, 0};
    (on.fast.*member)(at.segment, at.offset, call.text, call.x, call.y, call.dx, call.dy,
                      call.further.at(0));
}

template <auto member, TableChoice table>
constexpr TextRoutine tableRoutine(std::string_view name) {
    return {name, kColourOnly, true, &runWithTable<member, table>};
}

constexpr TextRoutine kRoutines[] = {
    subfontRoutine<&Subfont::DrawFontText>("DrawFontText", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14Text>("DrawFont14Text", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16Text>("DrawFont16Text", kColourOnly),
    subfontRoutine<&Subfont::DrawFont8Tall2>("DrawFont8Tall2", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14Tall2>("DrawFont14Tall2", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16Tall2>("DrawFont16Tall2", kColourOnly),
    subfontRoutine<&Subfont::DrawFont8Tall2Italic>("DrawFont8Tall2Italic", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14Tall2Italic>("DrawFont14Tall2Italic", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16Tall2Italic>("DrawFont16Tall2Italic", kColourOnly),
    subfontRoutine<&Subfont::DrawFont8Tall2Bold>("DrawFont8Tall2Bold", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14Tall2Duo>("DrawFont14Tall2Duo", kTwoColours),
    subfontRoutine<&Subfont::DrawFont16Tall2Slope>("DrawFont16Tall2Slope", kTwoColours),
    subfontRoutine<&Subfont::DrawFont16Tall2Framed>("DrawFont16Tall2Framed", kTwoColours),
    subfontRoutine<&Subfont::DrawFont8Tall3>("DrawFont8Tall3", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14Tall3>("DrawFont14Tall3", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16Tall3>("DrawFont16Tall3", kColourOnly),
    subfontRoutine<&Subfont::DrawFont8Up>("DrawFont8Up", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14Up>("DrawFont14Up", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16Up>("DrawFont16Up", kColourOnly),
    subfontRoutine<&Subfont::DrawFont8UpWide2>("DrawFont8UpWide2", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14UpWide2>("DrawFont14UpWide2", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16UpWide2>("DrawFont16UpWide2", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14UpWide3>("DrawFont14UpWide3", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16UpWide3>("DrawFont16UpWide3", kColourOnly),
    subfontRoutine<&Subfont::DrawFont8Wide>("DrawFont8Wide", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14Wide>("DrawFont14Wide", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16Wide>("DrawFont16Wide", kColourOnly),
    subfontRoutine<&Subfont::DrawFont8WideTall2>("DrawFont8WideTall2", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14WideTall2>("DrawFont14WideTall2", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16WideTall2>("DrawFont16WideTall2", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14WideTall2Duo>("DrawFont14WideTall2Duo", kTwoColours),
    subfontRoutine<&Subfont::DrawFont16WideTall2Duo>("DrawFont16WideTall2Duo", kTwoColours),
    subfontRoutine<&Subfont::DrawFont14WideTall2Italic>("DrawFont14WideTall2Italic", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16WideTall2Italic>("DrawFont16WideTall2Italic", kColourOnly),
    subfontRoutine<&Subfont::DrawFont8WideTall3>("DrawFont8WideTall3", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14WideTall3>("DrawFont14WideTall3", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16WideTall3>("DrawFont16WideTall3", kColourOnly),
    subfontRoutine<&Subfont::DrawFont8WideTall3Italic>("DrawFont8WideTall3Italic", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14WideTall3Italic>("DrawFont14WideTall3Italic", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16WideTall3Italic>("DrawFont16WideTall3Italic", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14WideTall3Slope>("DrawFont14WideTall3Slope", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16WideTall3Slope>("DrawFont16WideTall3Slope", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16WideTall3Trio>("DrawFont16WideTall3Trio", kThreeColours),
    subfontRoutine<&Subfont::DrawFont8WideTall3Bold>("DrawFont8WideTall3Bold", kTwoColours),
    subfontRoutine<&Subfont::DrawFont8WideKey>("DrawFont8WideKey", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14WideKey>("DrawFont14WideKey", kThreeColours),
    subfontRoutine<&Subfont::DrawFont16WideKey>("DrawFont16WideKey", kColourOnly),
    subfontRoutine<&Subfont::DrawFont8Dots>("DrawFont8Dots", kThreeColours),
    subfontRoutine<&Subfont::DrawFont14Dots>("DrawFont14Dots", kThreeColours),
    subfontRoutine<&Subfont::DrawFont16Dots>("DrawFont16Dots", kThreeColours),
    subfontRoutine<&Subfont::DrawFont14Blocks>("DrawFont14Blocks", kTwoColours),
    subfontRoutine<&Subfont::DrawFont16Blocks>("DrawFont16Blocks", kTwoColours),
    subfontRoutine<&Subfont::DrawFont14KeyBlocks>("DrawFont14KeyBlocks", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16KeyBlocks>("DrawFont16KeyBlocks", kColourOnly),
    subfontRoutine<&Subfont::DrawFont8KeyBlocksTall>("DrawFont8KeyBlocksTall", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14KeyBlocksTall>("DrawFont14KeyBlocksTall", kColourOnly),
    subfontRoutine<&Subfont::DrawFont16KeyBlocksTall>("DrawFont16KeyBlocksTall", kColourOnly),
    subfontRoutine<&Subfont::DrawFont14Bubbles>("DrawFont14Bubbles", kTwoColours),
    subfontRoutine<&Subfont::DrawFont16Bubbles>("DrawFont16Bubbles", kTwoColours),
    subfontRoutine<&Subfont::DrawFont14Outline>("DrawFont14Outline", kOutlineArguments),
    subfontRoutine<&Subfont::DrawFont16Outline>("DrawFont16Outline", kOutlineArguments),
    subfontRoutine<&Subfont::DrawFont14Filled>("DrawFont14Filled", kFilledArguments),
    subfontRoutine<&Subfont::DrawFont16Filled>("DrawFont16Filled", kFilledArguments),
    fastRoutine<&FastText::FastText8>("FastText8"),
    fastRoutine<&FastText::FastText8Tall2>("FastText8Tall2"),
    fastRoutine<&FastText::FastText8WideTall2>("FastText8WideTall2"),
    fastRoutine<&FastText::FastText14>("FastText14"),
    fastRoutine<&FastText::FastText14Tall2>("FastText14Tall2"),
    fastRoutine<&FastText::FastText14Wide>("FastText14Wide"),
    fastRoutine<&FastText::FastText14WideLined2>("FastText14WideLined2"),
    fastRoutine<&FastText::FastText14WideLined3>("FastText14WideLined3"),
    tableRoutine<&FastText::FastText16, TableChoice::Font8x16>("FastText16"),
    tableRoutine<&FastText::FastText16Tall2, TableChoice::Font8x16>("FastText16Tall2"),
    tableRoutine<&FastText::FastText16Wide, TableChoice::Font8x16>("FastText16Wide"),
    tableRoutine<&FastText::FastText16WideLined2, TableChoice::Font8x16>("FastText16WideLined2"),
    tableRoutine<&FastText::FastText24, TableChoice::Font16x24>("FastText24"),
};

}  // namespace

std::span<const TextRoutine> textRoutines() {
    return kRoutines;
}

const TextRoutine* findTextRoutine(std::string_view name) {
    for (const TextRoutine& routine : kRoutines)
        if (routine.name == name) return &routine;
    return nullptr;
}

}  // namespace tamo
