// Text entries loaded into a layout table and its text lines, and the
// first-word query, over the toolkit's DOS file routines.
#include <gtest/gtest.h>

#include <memory>

#include "libfile/GslFormat.h"
#include "libfile/Library.h"
#include "platform/Pc.h"
#include "support/FakeHost.h"
#include "support/QuietHost.h"
#include "support/TempDir.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

using gsl::TextBlock;
using gsl::TextEntry;
using testing::TempDir;
using testing::writeBytes;
using namespace layoutword;

// N items; item i has row 10 + i, type i, and i lines (w4), so the running
// numbers differ from item to item.
TextEntry entryOf(int items, std::vector<TextBlock> blocks) {
    TextEntry e;
    e.records.resize(static_cast<size_t>(items) + 1);
    e.records[0][0] = static_cast<int16_t>(items);
    e.records[0][kRow] = 100;
    e.records[0][kMode] = 8;
    for (int i = 1; i <= items; ++i) {
        e.records[static_cast<size_t>(i)][kRow] = static_cast<int16_t>(10 + i);
        e.records[static_cast<size_t>(i)][kType] = static_cast<int16_t>(i);
        e.records[static_cast<size_t>(i)][kLines] = static_cast<int16_t>(i);
        e.records[static_cast<size_t>(i)][kFirstLine] = -7;  // replaced by the numbering
    }
    e.blocks = std::move(blocks);
    return e;
}

class TextEntryTest : public ::testing::Test {
protected:
    TextEntryTest()
        : pc_(host_, std::make_unique<StoppedClock>(), PcConfig{.workingDirectory = dir_.path()}),
          files_(pc_),
          lib_(files_) {}

    void writeLibrary(const std::vector<gsl::Entry>& entries) {
        writeBytes(dir_ / "tamo.gsl", gsl::buildLibrary(entries));
    }
    int16_t load(const std::string& entry, int16_t k) {
        std::string library = "tamo.gsl", name = entry;
        int16_t status = -1;
        lib_.LoadLibraryTextEntry(library, name, k, table_, texts_, status);
        EXPECT_EQ(pc_.dos().openHandleCount(), 0) << "the library is closed on return";
        return status;
    }

    TempDir dir_;
    testing::FakeHost host_;
    Pc pc_;
    DosFiles files_;
    Libfile lib_;
    LayoutTable table_;
    LayoutTexts texts_;
};

TEST_F(TextEntryTest, TwoEntriesFillTheTableTheirTextsAndOneRunOfLineNumbers) {
    const TextEntry first = entryOf(3, {{'H', {"one", "two\x1A", "three"}},
                                        {'E', {"un", "deux", std::string("trois\x1A", 6)}}});
    const TextEntry second = entryOf(2, {{'x', {"alef", "bet"}}});
    writeLibrary(
        {{"first.txt", gsl::encodeTextEntry(first)}, {"second.txt", gsl::encodeTextEntry(second)}});
    // The caller's vectors are smaller than the entries need: they grow.
    table_.resize(1);
    texts_.resize(1);

    ASSERT_EQ(load("first.txt", 0), 0);
    ASSERT_GE(table_.size(), 4u);
    ASSERT_GE(texts_.size(), 4u);
    EXPECT_EQ(table_[0].w[0], 3);
    EXPECT_EQ(table_[0].w[kRow], 100);
    EXPECT_EQ(table_[0].w[kMode], 8);
    for (size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(table_[i].w[kRow], 10 + static_cast<int>(i));
        EXPECT_EQ(table_[i].w[kType], static_cast<int>(i));
    }
    // A block flagged "H" fills the first version, any other flag the second;
    // a line ending in character 26 loses it.
    const std::vector<std::array<std::string, 2>> expected = {
        {"one", "un"}, {"two", "deux"}, {"three", "trois"}};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(texts_[i + 1], expected[i]) << i;
    // Numbering: record 1 starts at 1; each next at the last one's start plus its lines.
    EXPECT_EQ(table_[1].w[kFirstLine], 1);
    EXPECT_EQ(table_[2].w[kFirstLine], 1 + 1);
    EXPECT_EQ(table_[3].w[kFirstLine], 2 + 2);
    EXPECT_EQ(table_[0].w[kLines], 4 + 3 - 1);
    EXPECT_EQ(files_.FileErrorCode(), 0);

    // The second entry at k = 4 goes on from record 3 and leaves record 0's
    // header words alone except the last running index.
    ASSERT_EQ(load("second.txt", 4), 0);
    ASSERT_GE(table_.size(), 7u);
    EXPECT_EQ(table_[4].w[0], 2);  // the entry's own first record
    EXPECT_EQ(table_[5].w[kFirstLine], 4 + 3);
    EXPECT_EQ(table_[6].w[kFirstLine], 7 + 1);
    EXPECT_EQ(table_[0].w[kLines], 8 + 2 - 1);
    EXPECT_EQ(table_[0].w[0], 3);
    EXPECT_EQ(texts_[5][1], "alef");
    EXPECT_EQ(texts_[6][1], "bet");
    EXPECT_EQ(texts_[1][0], "one");  // the first entry's texts stay
}

TEST_F(TextEntryTest, ALineLongerThanTheBufferKeeps600CharactersAndEndsItsBlock) {
    // The 601st character of the long line is taken as the next block's flag
    // byte: not "H", so the rest of that line and the next go to version 2.
    const std::string longLine = std::string(600, 'a') + "Qrest";
    writeLibrary({{"long.txt", gsl::encodeTextEntry(entryOf(2, {{'H', {longLine, "short"}}}))}});
    ASSERT_EQ(load("long.txt", 0), 0);
    ASSERT_GE(texts_.size(), 3u);
    EXPECT_EQ(texts_[1][0], std::string(600, 'a'));
    EXPECT_EQ(texts_[1][1], "rest");
    EXPECT_EQ(texts_[2][1], "short");
    EXPECT_EQ(texts_[2][0], "");
    EXPECT_EQ(files_.FileErrorCode(), 0);
}

TEST_F(TextEntryTest, ReadingStopsAtTheEntrysEndAndNeverTakesTheNextEntry) {
    // Behind the text entry lies an entry that reads like one more block.
    writeLibrary({{"one.txt", gsl::encodeTextEntry(entryOf(1, {{'H', {"mine"}}}))},
                  {"next", {'E', 'n', 'o', 't', ' ', 'm', 'i', 'n', 'e', '\r', '\n'}}});
    ASSERT_EQ(load("one.txt", 0), 0);
    EXPECT_EQ(texts_[1][0], "mine");
    EXPECT_EQ(texts_[1][1], "");
}

TEST_F(TextEntryTest, AnEntryCutShortKeepsWhatArrived) {
    // The library ends inside the second line: the first line and the start
    // of the second are kept, the status is 0 and the file status cleared.
    std::vector<uint8_t> bytes = gsl::encodeTextEntry(entryOf(2, {{'H', {"first", "second"}}}));
    bytes.resize(bytes.size() - 5);
    writeLibrary({{"cut.txt", bytes}});
    ASSERT_EQ(load("cut.txt", 0), 0);
    EXPECT_EQ(texts_[1][0], "first");
    EXPECT_EQ(texts_[2][0], "sec");
    EXPECT_EQ(files_.FileErrorCode(), 0);

    // Records cut short: those that arrived are read, the others keep what the table held.
    std::vector<uint8_t> records = gsl::encodeTextEntry(entryOf(2, {}));
    records.resize(66 + 10);
    writeLibrary({{"cut.txt", records}});
    table_.assign(3, LayoutRecord{});
    table_[2].w[kType] = 77;
    ASSERT_EQ(load("cut.txt", 0), 0);
    EXPECT_EQ(table_[1].w[kRow], 11);
    EXPECT_EQ(table_[2].w[kType], 77);
}

TEST_F(TextEntryTest, FailuresLoadNothing) {
    writeLibrary({{"one.txt", gsl::encodeTextEntry(entryOf(1, {{'H', {"x"}}}))}});
    table_.assign(2, LayoutRecord{});
    table_[1].w[kRow] = 5;
    texts_.assign(2, {"keep", "this"});
    const LayoutTable tableBefore = table_;
    const LayoutTexts textsBefore = texts_;

    struct Case {
        const char* what;
        std::string library, entry;
        int16_t k;
        int16_t status;
    };
    const Case cases[] = {
        {"entry missing", "tamo.gsl", "two.txt", 0, 1},
        {"library missing", "none.gsl", "one.txt", 0, 53},
        {"record index below 0", "tamo.gsl", "one.txt", -1, libstatus::kBadRecordIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string library = c.library, name = c.entry;
        int16_t status = -1;
        lib_.LoadLibraryTextEntry(library, name, c.k, table_, texts_, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(table_, tableBefore);
        EXPECT_EQ(texts_, textsBefore);
        EXPECT_EQ(pc_.dos().openHandleCount(), 0);
    }
}

TEST_F(TextEntryTest, ItemCountIsTheEntrysFirstWordOrTheStatusNegated) {
    writeLibrary({{"three.txt", gsl::encodeTextEntry(entryOf(3, {}))},
                  {"odd", {0x34, 0x12, 9}},
                  {"one byte", {0x7F}}});
    struct Case {
        const char* library;
        const char* entry;
        int16_t answer;
    };
    const Case cases[] = {
        {"tamo.gsl", "three.txt", 3},   {"tamo.gsl", "odd", 0x1234},
        {"tamo.gsl", "one byte", 0x7F},  // the missing byte counts as 0
        {"tamo.gsl", "absent", -1},     {"none.gsl", "three.txt", -53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string library = c.library, name = c.entry;
        EXPECT_EQ(lib_.LibraryEntryItemCount(library, name), c.answer);
        EXPECT_EQ(pc_.dos().openHandleCount(), 0);
    }
}

}  // namespace
}  // namespace tamo
