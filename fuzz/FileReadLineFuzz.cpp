// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as a text file read line by line with FileReadLine, through a
// buffer whose capacity (0 to 1023) the input's first two bytes give. Every
// line must agree with a model of the reader worked out on the file's bytes:
// the text before the first carriage return of what one read brings (less a
// final end-of-file mark), the next line starting two bytes after it; no
// carriage return with a short read is the last line, without one and a full
// read a line longer than the buffer (83); nothing left is the end (62). The
// result must lie inside the caller's buffer, and every call must move on.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "toolkit/DosFiles.h"

namespace {

using namespace tamo;
using namespace tamo::fuzz;

struct ModelLine {
    int16_t status = 0;
    std::string_view text;
    size_t next = 0;  // file position after the call
};

ModelLine modelRead(std::string_view file, size_t position, size_t capacity) {
    ModelLine m;
    const size_t available = position < file.size() ? file.size() - position : 0;
    const size_t n = std::min(available, capacity);
    if (n == 0) return {filestatus::kShortRead, {}, position};
    std::string_view got = file.substr(position, n);
    const size_t cr = got.find('\r');
    if (cr != std::string_view::npos) {
        m.text = got.substr(0, cr);
        m.next = position + cr + 2;
    } else {
        m.text = got;
        m.next = position + n;
        if (n == capacity) m.status = filestatus::kEmptyBuffer;
    }
    if (!m.text.empty() && m.text.back() == 26) m.text.remove_suffix(1);
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const size_t capacity = word(input, 0) & 0x3FF;
    const std::span<const uint8_t> file = size > 2 ? input.subspan(2) : std::span<const uint8_t>();
    const std::string_view fileText(reinterpret_cast<const char*>(file.data()), file.size());
    workspace().write("LINES.TXT", file);

    Pc& pc = sharedPc();
    DosFiles files(pc);
    int16_t handle = -1;
    files.FileOpen("lines.txt", handle);
    require(files.FileErrorCode() == 0 && handle >= 5, "the text file did not open");

    std::string buffer(capacity, '\0');
    size_t position = 0;
    // Each line moves on by at least one byte, so this many calls reach the end.
    for (size_t call = 0; call <= file.size() + 1; ++call) {
        const std::string_view line = files.FileReadLine(handle, buffer);
        const int16_t status = files.FileErrorCode();
        if (capacity == 0) {
            require(status == filestatus::kEmptyBuffer && line.empty(),
                    "an empty buffer must give 83 and the previous (empty) result");
            break;
        }
        require(line.data() >= buffer.data() &&
                    line.data() + line.size() <= buffer.data() + buffer.size(),
                "the line lies outside the caller's buffer");
        const ModelLine expected = modelRead(fileText, position, capacity);
        require(status == expected.status, "line status differs from the model");
        require(line == expected.text, "line text differs from the model");
        if (status == filestatus::kShortRead) {
            require(line.empty(), "the end of the file must give an empty line");
            files.FileClose(handle);
            require(pc.dos().openHandleCount() == 0, "the file did not close");
            return 0;
        }
        require(expected.next > position, "a line did not move on");
        position = expected.next;
    }
    if (capacity != 0) fuzzFault("the reader never reached the end of the file");
    files.FileClose(handle);
    require(pc.dos().openHandleCount() == 0, "the file did not close");
    return 0;
}
