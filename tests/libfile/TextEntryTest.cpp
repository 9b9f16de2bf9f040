// SPDX-License-Identifier: GPL-2.0-or-later
// Text entries loaded into a layout table and its text lines, and the
// first-word query, over the toolkit's DOS file routines.
#include <gtest/gtest.h>

#include <memory>

#include "host/native/OfflineHost.h"
#include "host/shared/PosixDrive.h"
#include "libfile/GslFormat.h"
#include "libfile/Library.h"
#include "platform/Pc.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

using gsl::TextBlock;
using gsl::TextEntry;
using testing::TempDir;
using testing::writeBytes;
using namespace layoutrecord;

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

// An entry laid out by hand: N + 1 records (record 0's w0 is N, item i's row
// 10 + i), then `text`, its flag bytes and lines as they lie in the file.
std::vector<uint8_t> handBuilt(int items, std::string_view text) {
    std::vector<uint8_t> bytes(66 * (static_cast<size_t>(items) + 1), 0);
    bytes[0] = static_cast<uint8_t>(items);
    for (int i = 1; i <= items; ++i) bytes[66 * static_cast<size_t>(i) + 2] = uint8_t(10 + i);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

class TextEntryTest : public ::testing::Test {
protected:
    TextEntryTest()
        : pc_(host_, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(dir_.path()),
              PcConfig{}),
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
    // Stored as pack stores them, and with their byte counts as lengths, as
    // earlier versions did: both read the same.
    for (const bool byteCounts : {false, true}) {
        SCOPED_TRACE(byteCounts ? "byte counts" : "counts");
        if (byteCounts) {
            writeLibrary({{"first.txt", gsl::encodeTextEntry(first)},
                          {"second.txt", gsl::encodeTextEntry(second)}});
        } else {
            writeLibrary({gsl::textLibraryEntry("first.txt", first),
                          gsl::textLibraryEntry("second.txt", second)});
        }
        // The caller's vectors are smaller than the entries need: they grow.
        table_.assign(1, LayoutRecord{});
        texts_.assign(1, {});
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
}

TEST_F(TextEntryTest, TheStoredLengthCountsEachLineWithoutItsLineEnd) {
    // Three items in two blocks: 264 bytes of records, two flag bytes and 22
    // characters of text make 288; the six line ends take the bytes to 300.
    const std::vector<uint8_t> three =
        handBuilt(3, "HShalom\r\nHi\r\n\r\nEaleph\r\nbeth\r\ngamma\r\n");
    ASSERT_EQ(three.size(), 300u);
    // Behind it, at the file's end, an entry whose last line has no line end:
    // 198 + 1 + 3 + 3.
    const std::vector<uint8_t> two = handBuilt(2, "Hone\r\ntwo");
    writeLibrary({{"three.txt", three, false, 288}, {"two.txt", two, false, 205}});

    ASSERT_EQ(load("three.txt", 0), 0);
    ASSERT_GE(texts_.size(), 4u);
    const std::vector<std::array<std::string, 2>> expected = {
        {"Shalom", "aleph"}, {"Hi", "beth"}, {"", "gamma"}};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(texts_[i + 1], expected[i]) << i;
    EXPECT_EQ(table_[3].w[kRow], 13);

    ASSERT_EQ(load("two.txt", 4), 0);
    ASSERT_GE(texts_.size(), 7u);
    EXPECT_EQ(texts_[5][0], "one");
    EXPECT_EQ(texts_[6][0], "two");
    EXPECT_EQ(texts_[6][1], "");
    EXPECT_EQ(texts_[3][1], "gamma");  // the first entry's texts stay
    EXPECT_EQ(files_.FileErrorCode(), 0);
}

TEST_F(TextEntryTest, ALengthShortOfTheLastBlocksTextLeavesThatBlockUnread) {
    // The count reaches 66 * 2 + 1 + 5 + 1 before the second block: stored so,
    // the entry ends with its first block.
    const std::vector<uint8_t> one = handBuilt(1, "Hfirst\r\nEsecond\r\n");
    writeLibrary({{"one.txt", one, false, 66 * 2 + 1 + 5 + 1}});
    texts_.assign(2, {"", "before"});
    ASSERT_EQ(load("one.txt", 0), 0);
    EXPECT_EQ(texts_[1][0], "first");
    EXPECT_EQ(texts_[1][1], "before");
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

TEST_F(TextEntryTest, ReadingNeverTakesTheNextEntrysBytes) {
    // Behind the text entry lies an entry that reads like one more block. Its
    // length is its byte count, more than the count of its text: reading goes
    // on, and stops where the next entry's data begins. The next entry's record
    // comes first in the directory, so the lowest offset above the entry's own
    // is not simply the record behind it.
    const std::vector<uint8_t> mine = gsl::encodeTextEntry(entryOf(1, {{'H', {"mine"}}}));
    const std::vector<uint8_t> next = {'E', 'n', 'o', 't', ' ', 'm', 'i', 'n', 'e', '\r', '\n'};
    std::vector<uint8_t> bytes = gsl::buildLibrary({{"one.txt", mine}, {"next", next}});
    std::swap_ranges(bytes.begin() + 2, bytes.begin() + 22, bytes.begin() + 22);
    writeBytes(dir_ / "tamo.gsl", bytes);
    ASSERT_EQ(load("one.txt", 0), 0);
    EXPECT_EQ(texts_[1][0], "mine");
    EXPECT_EQ(texts_[1][1], "");
    EXPECT_EQ(files_.FileErrorCode(), 0);
}

TEST_F(TextEntryTest, ANegativeItemCountTakesTheLastRunningIndexFromTheRecordThatFarBack) {
    // The entry's last item is record k + N, before the entry; record j of
    // the table holds w0 = 10 j and w4 = j, so it gives 10 j + j - 1.
    struct Case {
        int16_t items, k, lastIndex;
    };
    const Case cases[] = {
        {-1, 3, 2 * 11 - 1},
        {-2, 5, 3 * 11 - 1},
        {-1, 0, 99},  // no record before the table's start: record 0 keeps its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "N " << c.items << " at k " << c.k);
        const auto bits = static_cast<uint16_t>(c.items);
        writeLibrary({{"neg.txt", {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)}}});
        table_.assign(8, LayoutRecord{});
        for (size_t j = 1; j < table_.size(); ++j) {
            table_[j].w[kFirstLine] = static_cast<int16_t>(10 * j);
            table_[j].w[kLines] = static_cast<int16_t>(j);
        }
        table_[0].w[kLines] = 99;
        ASSERT_EQ(load("neg.txt", c.k), 0);
        EXPECT_EQ(table_[0].w[kLines], c.lastIndex);
    }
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
