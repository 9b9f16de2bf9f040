// SPDX-License-Identifier: GPL-2.0-or-later
// The PCX header reader and run-length decoder, straight to display memory.
#include "libfile/ScreenPicture.h"

#include <algorithm>
#include <cstring>

#include "common/Word16.h"
#include "platform/Pc.h"

namespace tamo {
namespace {

// The palette goes right behind these bytes: 68 + 768 = 836, kScreenPictureHeaderChars.
constexpr size_t kHeaderCopied = 68;
constexpr uint16_t kPaletteBytes = 768;
constexpr int32_t kDisplayWindowBytes = 65536;
constexpr int32_t kPageBytes = 32768;

int16_t word16(const uint8_t* p) {
    return static_cast<int16_t>(readLe16(p));
}

}  // namespace

ScreenPicture::~ScreenPicture() {
    closeFile();
    // DOS may still hold the address of `searchRecord_`, and a later search would write there
    // after this object is gone.
    if (searchRecordInUse_) pc_.dos().setDiskTransferArea(nullptr);
}

void ScreenPicture::SetScreenPictureSource(int32_t offset, int32_t length) {
    sourceOffset_ = offset;
    sourceLength_ = length;
}

void ScreenPicture::SetScreenPictureOrigin(int16_t row, int16_t column) {
    // Worked out in 32 bits and then cut to 16: row 10, column 1 gives 800, and row 0, column 0
    // gives -1, kept as 65535.
    const int32_t origin = static_cast<int32_t>(row) * 80 + column - 1;
    origin_ = static_cast<uint16_t>(static_cast<uint32_t>(origin) & 0xFFFFu);
}

void ScreenPicture::closeFile() {
    // Handle 0 stands for no open file, so a second close does nothing and the exit paths can call
    // this freely.
    if (handle_ == 0) return;
    pc_.dos().close(handle_);  // 3Eh
    handle_ = 0;
}

void ScreenPicture::AbandonScreenPicture() {
    closeFile();
}

int16_t ScreenPicture::ReadScreenPictureHeader(const std::string& fileName, std::string& header) {
    // Only one picture is ever in progress.
    closeFile();
    const int16_t result = readHeader(fileName, header);
    // Cleared only now, since `readHeader` uses the source, and after a failure too, so that one
    // picture's place never carries over to the next.
    origin_ = 0;
    sourceOffset_ = 0;
    sourceLength_ = 0;
    return result;
}

int16_t ScreenPicture::readHeader(const std::string& fileName, std::string& header) {
    if (fileName.empty() || fileName.size() > kLongestName) return 0;
    // The buffer is one longer than the longest name, so a terminating zero always remains; the
    // fill removes the tail of a longer earlier name.
    std::fill(nameBuffer_.begin(), nameBuffer_.end(), '\0');
    std::copy(fileName.begin(), fileName.end(), nameBuffer_.begin());
    const std::string_view name(nameBuffer_.data());  // up to the terminating zero

    Dos& dos = pc_.dos();
    // Opened directly, read only: no file status is recorded.
    const DosResult opened = dos.open(name, 0);  // 3Dh
    if (opened.carry) return 0;
    handle_ = static_cast<uint16_t>(opened.value);

    const auto fail = [this] {
        closeFile();
        return int16_t{0};
    };
    if (dos.seek(handle_, dosseek::kFromStart, sourceOffset_).carry) return fail();
    // The header lands in the decoder's own input buffer, so its fields must be taken out before
    // DrawScreenPicture refills it.
    const DosResult read = dos.read(handle_, input_.data(), kPcxHeaderBytes);
    // A header cut short would leave the buffer's older bytes to be read as its fields.
    if (read.carry || read.value < kPcxHeaderBytes) return fail();
    firstReadCount_ = kInputBufferBytes;

    if (input_[2] != 1) return fail();  // only run-length coding
    header_.bitsPerPixel = input_[3];
    header_.xMin = word16(&input_[4]);
    header_.yMin = word16(&input_[6]);
    header_.xMax = word16(&input_[8]);
    header_.yMax = word16(&input_[10]);
    header_.xResolution = word16(&input_[12]);
    header_.yResolution = word16(&input_[14]);
    header_.planes = input_[65];
    header_.bytesPerPlaneLine = static_cast<uint16_t>(word16(&input_[66]));

    // The caller's string is written in place and never resized, so it must have its full length
    // beforehand.
    if (header.size() < kScreenPictureHeaderChars) return fail();
    std::memcpy(header.data(), input_.data(), kHeaderCopied);
    if (header_.bitsPerPixel != 8) return -1;

    // 256 colours: the palette is the entry's last 768 bytes.
    dos.setDiskTransferArea(searchRecord_.data());  // 1Ah
    searchRecordInUse_ = true;
    if (dos.findFirst(name, dosattr::kAnyFile).carry) return fail();  // 4Eh
    // A length of 0 takes the file's size from the search record, where it is stored low byte
    // first from byte 26.
    int32_t size = sourceLength_;
    if (size == 0) {
        const uint8_t* s = searchRecord_.data() + 26;
        size = static_cast<int32_t>(
            static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8) |
            (static_cast<uint32_t>(s[2]) << 16) | (static_cast<uint32_t>(s[3]) << 24));
    }
    // Counted from the end of the header, 128 bytes into the entry: for 10000 bytes the step is
    // 9104, to byte 9232, which leaves 768.
    const int32_t back = static_cast<int32_t>(static_cast<uint32_t>(size) - 896u);
    if (dos.seek(handle_, dosseek::kFromCurrent, back).carry) return fail();
    const DosResult palette =
        dos.read(handle_, reinterpret_cast<uint8_t*>(header.data()) + kHeaderCopied, kPaletteBytes);
    if (palette.carry || palette.value < kPaletteBytes) return fail();
    // The palette read has moved the file, so it goes back to the picture data.
    const int32_t data = static_cast<int32_t>(static_cast<uint32_t>(sourceOffset_) + 128u);
    if (dos.seek(handle_, dosseek::kFromStart, data).carry) return fail();
    return -1;
}

int ScreenPicture::refill(uint16_t at, uint16_t count) {
    const DosResult r = pc_.dos().read(handle_, input_.data() + at, count);  // 3Fh
    return r.carry ? -1 : static_cast<int>(r.value);
}

void ScreenPicture::DrawScreenPicture(int16_t page) {
    Vga& vga = pc_.vga();
    // All planes, no set/reset, compare 0, replace unrotated, write mode 0,
    // every bit, every plane cared for.
    vga.writeSequencer(SeqIndex::MapMask, 0x0F);
    vga.writeGraphics(GcIndex::EnableSetReset, 0);
    vga.writeGraphics(GcIndex::ColourCompare, 0);
    vga.writeGraphics(GcIndex::DataRotate, 0);
    vga.writeGraphics(GcIndex::Mode, 0);
    vga.writeGraphics(GcIndex::BitMask, 0xFF);
    vga.writeGraphics(GcIndex::ColourDontCare, 0x0F);

    const int32_t width = static_cast<int32_t>(header_.xMax) - header_.xMin + 1;
    const int32_t height = static_cast<int32_t>(header_.yMax) - header_.yMin + 1;
    const uint16_t lineBytes = header_.bytesPerPlaneLine;
    const int planes = header_.planes;
    // Positions are counted from the display window's start without wrapping,
    // so a write past either end of the window is dropped, never folded back.
    const int32_t base = kPageBytes * static_cast<int32_t>(page);
    // Only the leftmost bits of a byte: the latches keep the others' colour.
    const auto putLeftBits = [&vga](uint16_t offset, uint8_t value, int bits) {
        vga.writeGraphics(GcIndex::BitMask, static_cast<uint8_t>(0xFF << (8 - bits)));
        vga.readByte(offset);
        vga.writeByte(offset, value);
        vga.writeGraphics(GcIndex::BitMask, 0xFF);
    };

    const bool drawable = handle_ != 0 && width > 0 && height > 0 && lineBytes > 0;
    if (drawable && refill(0, firstReadCount_) > 0) {
        int32_t counted = 512;  // the 513th byte is look-ahead for a run's value
        // The file ended with the look-ahead byte: it is the data's last.
        bool lastByte = false;
        size_t next = 0;
        int32_t bitsLeft = width;
        int32_t position = origin_;
        uint16_t bytesDone = 0;
        int32_t rowsDone = 0;
        int plane = 0;
        vga.writeSequencer(SeqIndex::MapMask, 1);
        for (;;) {
            if (counted <= 0) {
                if (lastByte) break;
                if (counted == 0) {
                    input_[0] = input_[512];
                    const int got = refill(1, 512);
                    if (got < 0) break;
                    lastByte = got == 0;
                } else if (refill(0, 513) <= 0) {
                    break;
                }
                counted = lastByte ? 1 : 512;
                next = 0;
            }
            const uint8_t code = input_[next++];
            --counted;
            int repeat = 1;
            uint8_t value = code;
            if (code >= 0xC1) {
                if (lastByte) break;  // a run whose value byte never came
                repeat = code - 0xC0;
                value = input_[next++];
                --counted;
            }
            bool lineEnded = false;
            for (int r = 0; r < repeat; ++r) {
                // With no bits left the byte is the line's padding.
                if (bitsLeft > 0) {
                    const int32_t address = base + position;
                    if (plane < 4 && address >= 0 && address < kDisplayWindowBytes) {
                        const auto offset = static_cast<uint16_t>(address);
                        // With the registers as prepared above (write mode 0,
                        // replace, no rotation, no set/reset, every bit) a
                        // write to the one enabled plane stores the byte as it is.
                        if (bitsLeft >= 8) {
                            vga.setPlaneByte(plane, offset, value);
                        } else {
                            putLeftBits(offset, value, bitsLeft);
                        }
                    }
                    bitsLeft -= 8;
                }
                ++position;
                lineEnded = ++bytesDone == lineBytes;
                if (!lineEnded) continue;
                bitsLeft = width;
                position -= lineBytes;
                bytesDone = 0;
                if (++plane >= planes) {
                    plane = 0;
                    position += 80;
                    ++rowsDone;
                }
                vga.writeSequencer(SeqIndex::MapMask,
                                   static_cast<uint8_t>(plane < 4 ? 1 << plane : 0));
            }
            if (lineEnded && rowsDone >= height) break;
        }
    }
    closeFile();
    vga.writeGraphics(GcIndex::EnableSetReset, 0);
    vga.writeGraphics(GcIndex::DataRotate, 0);
    vga.writeGraphics(GcIndex::BitMask, 0xFF);
    vga.writeSequencer(SeqIndex::MapMask, 0x0F);
}

void ScreenPicture::SetColourRegister(int16_t index, int16_t red, int16_t green, int16_t blue) {
    // Each number is cut to its low 8 bits: index 256 reaches the BIOS as 0.
    pc_.bios().setColourRegister(static_cast<uint8_t>(index), static_cast<uint8_t>(red),
                                 static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
}

void ScreenPicture::GetColourRegister(int16_t index, int16_t& red, int16_t& green, int16_t& blue) {
    uint8_t r = 0, g = 0, b = 0;
    pc_.bios().colourRegister(static_cast<uint8_t>(index), r, g, b);
    red = r;
    green = g;
    blue = b;
}

void ScreenPicture::SetPaletteRegister(int16_t index, int16_t value) {
    pc_.bios().setPaletteRegister(static_cast<uint8_t>(index), static_cast<uint8_t>(value));
}

int16_t ScreenPicture::GetPaletteRegister(int16_t index) {
    return pc_.bios().paletteRegister(static_cast<uint8_t>(index));
}

}  // namespace tamo
