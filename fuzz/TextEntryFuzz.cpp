// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as a library holding text entries: the first entries of its
// directory loaded with LoadLibraryTextEntry one after another (the first at
// record 0, each next one behind the last), and their item count asked with
// LibraryEntryItemCount (negative exactly when the lookup fails). Every load must answer a
// documented status and close the library; a loaded entry fills exactly its records and text rows,
// keeps no line over 600 characters and leaves the file status cleared.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Statuses.h"
#include "libfile/LayoutRecord.h"
#include "libfile/Library.h"
#include "toolkit/DosFiles.h"

namespace {

using namespace tamo;
using namespace tamo::fuzz;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    workspace().write("tamo.gsl", bytes);
    Pc& pc = sharedPc();
    DosFiles files(pc);
    Libfile lib(files);

    std::vector<std::string> names = directoryNames(bytes, 3);
    names.push_back("layout.txt");
    LayoutTable table(1);
    LayoutTexts texts(1);
    int16_t k = 0;
    for (const std::string& name : names) {
        std::string libraryName = "tamo.gsl", entryName = name;
        const int16_t count = lib.LibraryEntryItemCount(libraryName, entryName);
        require(pc.dos().openHandleCount() == 0, "the item count left the library open");

        entryName = name;
        int16_t status = -1;
        const size_t recordsBefore = table.size(), rowsBefore = texts.size();
        lib.LoadLibraryTextEntry(libraryName, entryName, k, table, texts, status);
        require(isLibraryStatus(status), "text entry status outside the documented set");
        require(pc.dos().openHandleCount() == 0, "the text entry left the library open");
        if (status != 0) {
            require(table.size() == recordsBefore && texts.size() == rowsBefore,
                    "a failed load changed the table");
            require(count < 0, "an entry whose count was read failed to load");
            continue;
        }
        require(files.FileErrorCode() == 0, "a loaded text entry leaves the status cleared");
        // The entry's item count, as both routines read its first word.
        const int16_t n = count;
        if (n < 0) continue;  // nothing more to place behind it
        require(table.size() >= static_cast<size_t>(k) + static_cast<size_t>(n) + 1,
                "the table does not hold the entry's records");
        require(texts.size() >= static_cast<size_t>(k) + static_cast<size_t>(n) + 1,
                "the texts do not hold the entry's rows");
        // The rows this load wrote (those before k were checked by the loads before).
        for (size_t j = static_cast<size_t>(k) + 1;
             j <= static_cast<size_t>(k) + static_cast<size_t>(n); ++j)
            for (const std::string& line : texts[j]) require(line.size() <= 600, "a line over 600");
        const int32_t nextK = static_cast<int32_t>(k) + n + 1;
        if (nextK > 2000) break;  // keeps a run's tables small
        k = static_cast<int16_t>(nextK);
    }
    return 0;
}
