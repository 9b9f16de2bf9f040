// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Full-screen pictures in the PCX format: the toolkit's header reader and
// run-length decoder, which write straight into display memory one plane at a
// time, and the video BIOS's colour and palette registers.
//
// Order of use: SetScreenPictureSource, ReadScreenPictureHeader, optionally
// SetScreenPictureOrigin (the header reader resets the origin), then
// DrawScreenPicture, which closes the file the header reader left open.
#include <array>
#include <cstdint>
#include <string>

namespace tamo {

class Pc;

// The header fields the decoder keeps (offsets in the 128-byte PCX header).
struct ScreenPictureHeader {
    uint8_t bitsPerPixel = 0;                        // 3
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // 4, 6, 8, 10
    int16_t xResolution = 0, yResolution = 0;        // 12, 14
    uint8_t planes = 0;                              // 65
    uint16_t bytesPerPlaneLine = 0;                  // 66
};

inline constexpr size_t kPcxHeaderBytes = 128;
// The header string the reader fills: the header's first 68 bytes, then room
// for the 768-byte palette of a 256-colour picture.
inline constexpr size_t kScreenPictureHeaderChars = 836;

class ScreenPicture {
public:
    explicit ScreenPicture(Pc& pc) : pc_(pc) {}
    // A picture whose header was read but which was never drawn is closed here.
    ~ScreenPicture();
    ScreenPicture(const ScreenPicture&) = delete;
    ScreenPicture& operator=(const ScreenPicture&) = delete;

    static constexpr size_t kInputBufferBytes = 513;
    static constexpr size_t kLongestName = 65;

    // Where the next header read finds the picture in its file: the offset of
    // its header and its length (0: the rest of the file). Used once.
    void SetScreenPictureSource(int32_t offset, int32_t length);
    // Opens the file for reading (DOS 3Dh, mode 0) and reads the header at the
    // source's offset. -1: the file is left open at the picture data, `header`
    // holds the first 68 header bytes (and, for 8 bits a pixel, the 768-byte
    // palette from the entry's end after them). 0: an empty name or one longer
    // than 65 characters, a file that does not open, a header cut short or not
    // run-length coded, a header string shorter than 836 characters, or a
    // palette that cannot be read; nothing is left open. Either way the origin
    // and the source are 0 afterwards. A picture still open from an earlier
    // header read is closed first.
    int16_t ReadScreenPictureHeader(const std::string& fileName, std::string& header);
    // origin = row * 80 + column - 1: the display byte of the top-left corner.
    void SetScreenPictureOrigin(int16_t row, int16_t column);
    // Decodes the open picture into display page `page` (byte 32768 * page of
    // the display window) and closes the file. Writes that would fall outside
    // the 64 KiB window are dropped; a read that fails or delivers nothing ends
    // the decoding with the rows drawn so far; a header with no width, height
    // or bytes per plane line draws nothing.
    void DrawScreenPicture(int16_t page);

    // Video BIOS 1010h, 1015h, 1000h, 1007h: values go to the BIOS as they are.
    void SetColourRegister(int16_t index, int16_t red, int16_t green, int16_t blue);
    void GetColourRegister(int16_t index, int16_t& red, int16_t& green, int16_t& blue);
    void SetPaletteRegister(int16_t index, int16_t value);
    int16_t GetPaletteRegister(int16_t index);

    static int16_t LargerOf(int16_t a, int16_t b) { return a > b ? a : b; }

    const ScreenPictureHeader& header() const { return header_; }
    uint16_t origin() const { return origin_; }
    bool pictureOpen() const { return handle_ != 0; }
    // Closes a picture whose header was read, without drawing it.
    void AbandonScreenPicture();

private:
    int16_t readHeader(const std::string& fileName, std::string& header);
    void closeFile();
    // Refills the input buffer: the bytes the read delivered, -1 when it failed.
    int refill(uint16_t at, uint16_t count);

    Pc& pc_;
    uint16_t handle_ = 0;  // 0: no picture open
    ScreenPictureHeader header_;
    uint16_t origin_ = 0;
    int32_t sourceOffset_ = 0, sourceLength_ = 0;
    std::array<uint8_t, kInputBufferBytes> input_{};
    uint16_t firstReadCount_ = 0;
    std::array<char, kLongestName + 1> nameBuffer_{};
    // The search record of the palette's find-first (DOS keeps only its address).
    std::array<uint8_t, 43> searchRecord_{};
    bool searchRecordInUse_ = false;
};

}  // namespace tamo
