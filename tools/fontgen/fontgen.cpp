// SPDX-License-Identifier: GPL-2.0-or-later
// Converts Debian's console-data PC fonts (gzipped PSF1 or PSF2) into the ROM
// font tables of the emulated BIOS.
//
//   tamo-fontgen OUT.cpp F8x16 F8x14 F8x8 [F8x14-CP850]
//
// F8x16 is the CP437 VGA font. F8x14 and F8x8 are the cp865 fonts, which are in
// CP437 order but show three other glyphs at 155 (cent), 157 (yen) and 175
// (right guillemet). Those three are taken from the cp850 8x14 font of the same
// family when it is given (at 189, 190 and 175 there), else from the 8x16 font
// without its first and last two rows. The 8x8 table keeps codes 0-127 only, as
// the PC BIOS has, and those match CP437.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Font {
    int height = 0;
    int count = 0;
    std::vector<uint8_t> glyphs;               // count * height bytes
    std::map<int, std::vector<uint32_t>> map;  // glyph -> Unicode values, when the font has a table
    const uint8_t* glyph(int code) const { return glyphs.data() + code * height; }
};

std::vector<uint8_t> readGzip(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open " + path);
    std::vector<uint8_t> data;
    uint8_t chunk[16384];
    for (;;) {
        int n = gzread(file, chunk, sizeof chunk);
        if (n < 0) {
            gzclose(file);
            throw std::runtime_error("cannot decompress " + path);
        }
        if (n == 0) break;
        data.insert(data.end(), chunk, chunk + n);
    }
    gzclose(file);
    return data;
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 sequence of a PSF2 table; returns false at a malformed byte.
bool utf8(const std::vector<uint8_t>& d, size_t& at, uint32_t& out) {
    uint8_t b = d[at++];
    int more = b < 0x80             ? 0
               : (b & 0xE0) == 0xC0 ? 1
               : (b & 0xF0) == 0xE0 ? 2
               : (b & 0xF8) == 0xF0 ? 3
                                    : -1;
    if (more < 0) return false;
    out = more == 0 ? b : b & (0x3F >> more);
    while (more-- > 0) {
        if (at >= d.size()) return false;
        out = (out << 6) | (d[at++] & 0x3F);
    }
    return true;
}

Font loadPsf(const std::string& path) {
    std::vector<uint8_t> d = readGzip(path);
    Font font;
    size_t glyphStart = 0;
    size_t charSize = 0;
    bool hasTable = false;
    bool psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        // PSF1: mode bit 0 = 512 glyphs, bit 1 = Unicode table follows the glyphs.
        font.count = (d[2] & 1) ? 512 : 256;
        hasTable = (d[2] & 2) != 0;
        charSize = d[3];
        font.height = d[3];
        glyphStart = 4;
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
        // PSF2: header size, flags (bit 0 = Unicode table), count, bytes a glyph, height, width.
        psf2 = true;
        glyphStart = le32(d, 8);
        hasTable = (le32(d, 12) & 1) != 0;
        font.count = static_cast<int>(le32(d, 16));
        charSize = le32(d, 20);
        font.height = static_cast<int>(le32(d, 24));
        if (le32(d, 28) != 8) throw std::runtime_error(path + ": not an 8-pixel-wide font");
    } else {
        throw std::runtime_error(path + ": not a PSF font");
    }
    if (charSize != static_cast<size_t>(font.height) || font.count < 256 ||
        d.size() < glyphStart + charSize * font.count)
        throw std::runtime_error(path + ": unexpected glyph layout");
    font.glyphs.assign(d.begin() + glyphStart, d.begin() + glyphStart + charSize * font.count);

    if (hasTable) {
        size_t at = glyphStart + charSize * font.count;
        int glyph = 0;
        while (at < d.size() && glyph < font.count) {
            if (psf2) {
                uint8_t b = d[at];
                if (b == 0xFF) {
                    ++glyph;
                    ++at;
                } else if (b == 0xFE) {
                    ++at;  // a sequence follows; sequences do not name a single character
                    while (at < d.size() && d[at] != 0xFF) ++at;
                } else {
                    uint32_t cp = 0;
                    if (!utf8(d, at, cp)) throw std::runtime_error(path + ": bad Unicode table");
                    font.map[glyph].push_back(cp);
                }
            } else {
                if (at + 1 >= d.size()) break;
                uint32_t v = d[at] | (d[at + 1] << 8);
                at += 2;
                if (v == 0xFFFF) {
                    ++glyph;
                } else if (v == 0xFFFE) {
                    while (at + 1 < d.size() && (d[at] | (d[at + 1] << 8)) != 0xFFFF) at += 2;
                } else {
                    font.map[glyph].push_back(v);
                }
            }
        }
    }
    return font;
}

// Checks that a font is laid out in CP437 order. With a Unicode table the table
// must say so; without one the box-drawing and arrow glyphs must look right.
void checkCp437Order(const Font& font, const std::string& path) {
    struct Probe {
        int code;
        uint32_t a, b;  // either Unicode value is accepted
    };
    static const Probe probes[] = {
        {0x10, 0x25BA, 0x25B6}, {0x11, 0x25C4, 0x25C0}, {0x41, 0x41, 0x41},     {0x9B, 0xA2, 0xA2},
        {0xC4, 0x2500, 0x2500}, {0xD9, 0x2518, 0x2518}, {0xDB, 0x2588, 0x2588}, {0xE1, 0xDF, 0x3B2},
    };
    if (!font.map.empty()) {
        for (const Probe& p : probes) {
            auto it = font.map.find(p.code);
            bool ok = false;
            if (it != font.map.end())
                for (uint32_t cp : it->second) ok = ok || cp == p.a || cp == p.b;
            if (!ok) throw std::runtime_error(path + ": glyph order is not CP437");
        }
        return;
    }
    const int h = font.height;
    // 0xC4 a single horizontal line across the cell, 0xDB a full block.
    int fullRows = 0, emptyRows = 0;
    for (int r = 0; r < h; ++r) {
        uint8_t v = font.glyph(0xC4)[r];
        fullRows += v == 0xFF;
        emptyRows += v == 0x00;
    }
    bool lineOk = fullRows >= 1 && fullRows <= 2 && fullRows + emptyRows == h;
    bool blockOk = true;
    for (int r = 0; r < h; ++r) blockOk = blockOk && font.glyph(0xDB)[r] == 0xFF;
    // 0x10 points right: its widest row is filled from the left edge; 0x11 mirrors it.
    bool arrowsOk = true;
    for (int r = 0; r < h; ++r) {
        uint8_t right = font.glyph(0x10)[r], left = font.glyph(0x11)[r];
        if (right != 0) arrowsOk = arrowsOk && (right & 0x80);
        if (left != 0) arrowsOk = arrowsOk && (left & 0x02);
    }
    if (!lineOk || !blockOk || !arrowsOk)
        throw std::runtime_error(path + ": glyph order is not CP437");
}

void emitTable(std::ostream& out, const char* name, const std::vector<uint8_t>& bytes, int height) {
    out << "const std::array<uint8_t, " << bytes.size() << "> " << name << " = {{\n";
    for (size_t i = 0; i < bytes.size(); i += height) {
        out << "    ";
        for (int r = 0; r < height; ++r) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X,", bytes[i + r]);
            out << hex;
        }
        out << "  // " << i / height << "\n";
    }
    out << "}};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::cerr << "usage: tamo-fontgen OUT.cpp F8x16 F8x14 F8x8 [F8x14-CP850]\n";
        return 2;
    }
    try {
        Font f16 = loadPsf(argv[2]);
        Font f14 = loadPsf(argv[3]);
        Font f8 = loadPsf(argv[4]);
        if (f16.height != 16 || f14.height != 14 || f8.height != 8)
            throw std::runtime_error("fonts must be 8x16, 8x14 and 8x8, in that order");
        checkCp437Order(f16, argv[2]);
        checkCp437Order(f14, argv[3]);
        checkCp437Order(f8, argv[4]);

        std::vector<uint8_t> t16(f16.glyphs.begin(), f16.glyphs.begin() + 256 * 16);
        std::vector<uint8_t> t14(f14.glyphs.begin(), f14.glyphs.begin() + 256 * 14);
        std::vector<uint8_t> t8(f8.glyphs.begin(), f8.glyphs.begin() + 128 * 8);

        // Where the cp865 layout differs from CP437: code -> its glyph in cp850.
        const int fixes[][2] = {{155, 189}, {157, 190}, {175, 175}};
        if (argc == 6) {
            Font f850 = loadPsf(argv[5]);
            if (f850.height != 14) throw std::runtime_error("the cp850 font must be 8x14");
            checkCp437Order(f850, argv[5]);
            for (const auto& fix : fixes)
                std::copy(f850.glyph(fix[1]), f850.glyph(fix[1]) + 14, t14.begin() + fix[0] * 14);
        } else {
            for (const auto& fix : fixes)
                std::copy(f16.glyph(fix[0]) + 1, f16.glyph(fix[0]) + 15, t14.begin() + fix[0] * 14);
        }

        std::ofstream out(argv[1]);
        out << "// Generated by tamo-fontgen from the console-data PC fonts. Do not edit.\n"
               "#include \"platform/bios/RomFonts.h\"\n\n"
               "namespace tamo::romfonts {\n\n";
        emitTable(out, "kFont8x8", t8, 8);
        emitTable(out, "kFont8x14", t14, 14);
        emitTable(out, "kFont8x16", t16, 16);
        out << "}  // namespace tamo::romfonts\n";
        out.close();
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "tamo-fontgen: " << e.what() << "\n";
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
