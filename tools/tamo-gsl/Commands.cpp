#include "Commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "common/AtomicFile.h"
#include "common/IndexedPng.h"
#include "common/Printable.h"
#include "common/ScratchFolder.h"
#include "host/OfflineHost.h"
#include "host/PosixDrive.h"
#include "host/Present.h"
#include "libfile/FullScreen.h"
#include "libfile/GslFormat.h"
#include "platform/Pc.h"
#include "platform/hardware/Frame.h"
#include "platform/runtime/FatalError.h"
#include "showicon/Showicon.h"
#include "toolkit/Devices.h"
#include "toolkit/DosFiles.h"

namespace tamo::gsltool {
namespace fs = std::filesystem;
namespace {

std::string errnoText() {
    return std::strerror(errno);
}

std::vector<uint8_t> readWholeFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ToolError(file.string() + ": " + errnoText());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ToolError(file.string() + ": not a regular file");
    }
    // Offsets and lengths are 32-bit signed: nothing larger can be a library or an entry.
    if (st.st_size > std::numeric_limits<int32_t>::max()) {
        ::close(fd);
        throw ToolError(file.string() + ": larger than 2 GiB");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string why = errnoText();
            ::close(fd);
            throw ToolError(file.string() + ": " + why);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

// Every output goes through the one atomic writer; its refusals are the tool's errors.
void writeOutput(const fs::path& file, std::span<const uint8_t> bytes) {
    try {
        writeFileAtomically(file, bytes);
    } catch (const FileWriteError& e) {
        throw ToolError(e.what());
    }
}

// Refuses, before anything is written, an output path that could not be written.
void checkOutput(const fs::path& file) {
    try {
        atomicWriteTarget(file);
    } catch (const FileWriteError& e) {
        throw ToolError(e.what());
    }
}

std::string printable(const std::string& name) {
    return escapedText(name);
}

struct Library {
    std::vector<uint8_t> bytes;
    std::vector<gsl::DirectoryRecord> records;
    std::vector<int32_t> offsets;  // the records' offsets, in ascending order

    // The bytes the directory's length covers.
    std::span<const uint8_t> data(const gsl::DirectoryRecord& r) const {
        return std::span<const uint8_t>(bytes).subspan(static_cast<size_t>(r.offset),
                                                       static_cast<size_t>(r.length));
    }
    // A text entry's bytes run on past its stored length, up to where the
    // data of the entry stored next begins (or the file ends). A picture is
    // never taken for one.
    std::optional<gsl::StoredTextEntry> textEntry(const gsl::DirectoryRecord& r) const {
        if (gsl::decodePicture(data(r))) return std::nullopt;
        const auto next = std::upper_bound(offsets.begin(), offsets.end(), r.offset);
        const size_t end = next == offsets.end() ? bytes.size() : static_cast<size_t>(*next);
        const auto from = static_cast<size_t>(r.offset);
        return gsl::findStoredTextEntry(std::span<const uint8_t>(bytes).subspan(from, end - from),
                                        r.length);
    }
    // The entry as pack writes it: a text entry with all its bytes.
    gsl::Entry entry(const gsl::DirectoryRecord& r) const {
        const auto text = textEntry(r);
        const auto data = text ? std::span<const uint8_t>(bytes).subspan(
                                     static_cast<size_t>(r.offset), text->bytes)
                               : this->data(r);
        return {r.name, std::vector<uint8_t>(data.begin(), data.end()), true, r.length};
    }
    // First match wins, as in the program's own lookup.
    const gsl::DirectoryRecord* find(const std::string& upperName) const {
        for (const auto& r : records) {
            if (r.name == upperName) return &r;
        }
        return nullptr;
    }
};

Library openLibrary(const fs::path& file) {
    Library lib;
    lib.bytes = readWholeFile(file);
    std::string reason;
    auto records = gsl::readDirectory(lib.bytes, reason);
    if (!records) throw ToolError(file.string() + ": not a usable library: " + reason);
    lib.records = std::move(*records);
    for (const auto& r : lib.records) lib.offsets.push_back(r.offset);
    std::sort(lib.offsets.begin(), lib.offsets.end());
    return lib;
}

bool endsWith(const std::string& fileName, std::string_view suffix) {
    return fileName.size() >= suffix.size() &&
           gsl::lowerCaseName(fileName.substr(fileName.size() - suffix.size())) == suffix;
}
bool endsWithPng(const std::string& fileName) {
    return endsWith(fileName, ".png");
}
// A text entry's plain-text source: NAME.layout packs as the text entry NAME.
constexpr std::string_view kTextSourceSuffix = ".layout";
bool endsWithLayout(const std::string& fileName) {
    return endsWith(fileName, kTextSourceSuffix);
}

// The entry name `pack` gives a file, or nullopt with the reason.
std::optional<std::string> entryNameForFile(const std::string& fileName, std::string& reason) {
    const size_t cut = endsWithPng(fileName)      ? 4
                       : endsWithLayout(fileName) ? kTextSourceSuffix.size()
                                                  : 0;
    const std::string name = gsl::upperCaseName(fileName.substr(0, fileName.size() - cut));
    if (name.empty()) {
        reason = "gives an empty entry name";
        return std::nullopt;
    }
    if (name.size() > gsl::kNameSize) {
        reason = "gives the entry name " + printable(name) + ", longer than 12 characters";
        return std::nullopt;
    }
    if (name.back() == ' ') {
        reason = "gives an entry name ending in a space, which can never be found";
        return std::nullopt;
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            reason = "gives an entry name with a control character";
            return std::nullopt;
        }
    }
    return name;
}

// The size a PNG's header claims, read before any pixel is decoded: a picture
// that could never fit one entry is refused without inflating it (a few
// kilobytes of PNG can claim 2^26 pixels). nullopt when the file does not
// start with a PNG header; the decoder then says what is wrong.
std::optional<std::pair<uint32_t, uint32_t>> claimedPngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<uint8_t, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
    static constexpr std::array<uint8_t, 16> kStart = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                                       0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (!std::equal(kStart.begin(), kStart.end(), head.begin())) return std::nullopt;
    auto be32 = [&](size_t at) {
        return uint32_t{head[at]} << 24 | uint32_t{head[at + 1]} << 16 |
               uint32_t{head[at + 2]} << 8 | uint32_t{head[at + 3]};
    };
    return std::pair{be32(16), be32(20)};
}

gsl::Pixels pixelsFromPng(const fs::path& file) {
    if (const auto size = claimedPngSize(file)) {
        const auto [width, height] = *size;
        const int64_t bytes = 4 + int64_t{height} * 4 * ((int64_t{width} + 7) / 8);
        if (width > 0 && height > 0 && bytes > gsl::kMaxPictureEntryBytes) {
            throw ToolError(file.string() + ": the picture takes " + std::to_string(bytes) +
                            " bytes; a picture entry holds at most 65535");
        }
    }
    RgbaImage image;
    try {
        image = readPngRgba(file);
    } catch (const std::runtime_error& e) {
        throw ToolError(e.what());
    }
    std::map<uint32_t, uint8_t> colourNumber;
    for (size_t i = 0; i < gsl::kDefaultColours.size(); ++i) {
        const auto& c = gsl::kDefaultColours[i];
        colourNumber[(uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2]] =
            static_cast<uint8_t>(i);
    }
    gsl::Pixels pixels;
    pixels.width = image.width;
    pixels.height = image.height;
    pixels.colours.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const size_t i = static_cast<size_t>(y) * image.width + x;
            const uint8_t* p = image.rgba.data() + i * 4;
            char where[64];
            std::snprintf(where, sizeof where, "pixel (%d, %d)", x, y);
            if (p[3] != 0xFF) {
                throw ToolError(file.string() + ": " + where + " is not opaque (alpha " +
                                std::to_string(p[3]) + ")");
            }
            const uint32_t rgb = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            const auto found = colourNumber.find(rgb);
            if (found == colourNumber.end()) {
                char colour[16];
                std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(rgb));
                throw ToolError(file.string() + ": " + where + " has the colour " + colour +
                                ", which is not one of the 16 default colours");
            }
            pixels.colours[i] = found->second;
        }
    }
    return pixels;
}

IndexedImage indexedFromPixels(const gsl::Pixels& pixels) {
    IndexedImage image;
    image.width = pixels.width;
    image.height = pixels.height;
    image.pixels = pixels.colours;
    image.palette.assign(gsl::kDefaultColours.begin(), gsl::kDefaultColours.end());
    return image;
}

void writePng(const fs::path& file, const gsl::Pixels& pixels) {
    try {
        writeIndexedPng(file, indexedFromPixels(pixels));
    } catch (const std::runtime_error& e) {
        throw ToolError(e.what());
    }
}

bool safeFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

// Entries named NAME.GMP are pictures: one whose bytes are not a whole picture
// of the size it claims makes the library inconsistent.
bool namedAsPicture(const std::string& upperName) {
    return upperName.size() >= 4 && upperName.compare(upperName.size() - 4, 4, ".GMP") == 0;
}

std::optional<std::string> misnamedPicture(const gsl::DirectoryRecord& r,
                                           std::span<const uint8_t> data) {
    if (!namedAsPicture(r.name) || gsl::decodePicture(data)) return std::nullopt;
    return "entry " + printable(r.name) +
           " is named as a picture but is not one: " + gsl::describeNonPicture(data);
}

// What list says of an entry.
std::string describe(const Library& lib, const gsl::DirectoryRecord& r) {
    const auto text = lib.textEntry(r);
    if (!text) return gsl::describeEntry(lib.data(r));
    std::string line = "text entry of " + std::to_string(text->entry.records.size() - 1) + " items";
    if (text->lengthIsByteCount) line += ", stored with its byte count by an earlier tamo-gsl";
    return line;
}

// A private copy of the library in a folder of its own, removed afterwards:
// the emulated DOS opens it as the program would, whatever the original's
// mode or folder.
ScratchFolder makeScratchFolder() {
    try {
        return ScratchFolder("tamo-gsl");
    } catch (const std::runtime_error& e) {
        throw ToolError(e.what());
    }
}

const char* fullScreenRefusal(int16_t status) {
    switch (status) {
        case fullscreenstatus::kNoSuchMode:
            return "no 16-colour mode for it";
        case fullscreenstatus::kBadPicture:
            return "its header, its encoding or its palette cannot be read";
        default:
            return "the library lookup failed";
    }
}

// The entry drawn by ShowFullScreenPicture on a VGA, as the screen then shows it.
void showFullScreen(const fs::path& library, const std::vector<uint8_t>& bytes,
                    const std::string& entry, const fs::path& png) {
    const ScratchFolder scratch = makeScratchFolder();
    writeFileAtomically(scratch.path() / "show.gsl", bytes);
    OfflineHost host;
    Pc pc(host, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(scratch.path()),
          PcConfig{});
    DosFiles files(pc);
    Devices devices(pc, files);
    DisplayParams params{};
    setProgramDisplay(params);
    FullScreenPictures pictures(pc, files, devices, params);
    LayoutTable table(1);
    std::string libraryName = "show.gsl", entryName = entry;
    int16_t row = 0, column = 0, page = 0, status = 0;
    try {
        pictures.ShowFullScreenPicture(libraryName, entryName, table, row, column, page, status);
    } catch (const FatalError& e) {
        throw ToolError(library.string() + ": entry " + printable(entry) +
                        ": the full-screen reader stopped: " + e.detail());
    }
    if (status != 0) {
        throw ToolError(library.string() + ": entry " + printable(entry) +
                        ": ShowFullScreenPicture refuses it (status " + std::to_string(status) +
                        ": " + fullScreenRefusal(status) + ")");
    }
    try {
        writeIndexedPng(png, frameToIndexedImage(captureFrame(pc)));
    } catch (const std::runtime_error& e) {
        throw ToolError(e.what());
    }
}

}  // namespace

void listLibrary(const fs::path& library, std::ostream& out) {
    const Library lib = openLibrary(library);
    std::optional<std::string> firstMisfit;
    for (const auto& r : lib.records) {
        char line[96];
        std::snprintf(line, sizeof line, "%-12s %8d %8d  ", printable(r.name).c_str(),
                      static_cast<int>(r.length), static_cast<int>(r.offset));
        out << line << describe(lib, r) << '\n';
        if (!firstMisfit) firstMisfit = misnamedPicture(r, lib.data(r));
    }
    // The whole listing first, for a look at the damage; then the failure.
    if (firstMisfit) throw ToolError(library.string() + ": " + *firstMisfit);
}

void extractLibrary(const fs::path& library, const fs::path& dir,
                    const std::vector<std::string>& names) {
    const Library lib = openLibrary(library);

    std::vector<const gsl::DirectoryRecord*> chosen;
    if (names.empty()) {
        std::set<std::string> seen;
        for (const auto& r : lib.records) {
            if (!seen.insert(r.name).second) {
                throw ToolError(library.string() + ": entry " + printable(r.name) +
                                " appears twice; only the first can be found (extract it by name)");
            }
            chosen.push_back(&r);
        }
    } else {
        std::set<const gsl::DirectoryRecord*> wanted;
        for (const std::string& name : names) {
            const gsl::DirectoryRecord* r = lib.find(gsl::upperCaseName(name));
            if (!r) throw ToolError(library.string() + ": no entry named " + printable(name));
            wanted.insert(r);
        }
        for (const auto& r : lib.records) {
            if (wanted.count(&r)) chosen.push_back(&r);
        }
    }

    // Everything is checked before the first file is written.
    struct Output {
        fs::path file;
        const gsl::DirectoryRecord* record;
        std::optional<gsl::Pixels> picture;
        std::optional<std::string> textSource;
        bool lengthIsByteCount = false;  // a text entry as earlier versions stored it
    };
    std::vector<Output> outputs;
    std::set<std::string> fileNames;
    for (const gsl::DirectoryRecord* r : chosen) {
        const auto data = lib.data(*r);
        if (const auto misfit = misnamedPicture(*r, data)) {
            throw ToolError(library.string() + ": " + *misfit);
        }
        Output o{{}, r, std::nullopt, std::nullopt, false};
        if (gsl::isExactPicture(data)) {
            o.picture = gsl::decodePicture(data);
        } else if (const auto text = lib.textEntry(*r)) {
            o.textSource = gsl::textEntrySource(text->entry);
            o.lengthIsByteCount = text->lengthIsByteCount;
        }
        const std::string fileName = gsl::lowerCaseName(r->name) + (o.picture      ? ".png"
                                                                    : o.textSource ? ".layout"
                                                                                   : "");
        if (!safeFileName(fileName)) {
            throw ToolError(library.string() + ": entry name " + printable(r->name) +
                            " cannot be a file name");
        }
        std::string reason;
        const auto back = entryNameForFile(fileName, reason);
        if (!back || *back != r->name) {
            throw ToolError(library.string() + ": entry " + printable(r->name) +
                            " would not come back under its own name from the file " +
                            printable(fileName));
        }
        if (!fileNames.insert(fileName).second) {
            throw ToolError(library.string() + ": two entries would both be written to " +
                            printable(fileName));
        }
        o.file = fileName;
        outputs.push_back(std::move(o));
    }

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw ToolError(dir.string() + ": " + ec.message());
    for (const Output& o : outputs) checkOutput(dir / o.file);
    if (names.empty()) checkOutput(dir / "ORDER");
    for (const Output& o : outputs) {
        if (o.picture) {
            writePng(dir / o.file, *o.picture);
        } else if (o.textSource) {
            writeFileAtomically(dir / o.file,
                                std::vector<uint8_t>(o.textSource->begin(), o.textSource->end()));
        } else {
            const auto data = lib.data(*o.record);
            writeOutput(dir / o.file, data);
        }
        if (o.lengthIsByteCount) {
            std::cerr << "tamo-gsl: note: " << library.string() << ": text entry "
                      << printable(o.record->name)
                      << " is stored with its byte count by an earlier tamo-gsl; pack stores the"
                         " count the program reads it by\n";
        }
    }
    if (names.empty()) {
        std::vector<gsl::Entry> again;
        for (const auto& r : lib.records) again.push_back(lib.entry(r));
        if (gsl::buildLibrary(again) != lib.bytes) {
            std::cerr << "tamo-gsl: note: " << library.string()
                      << " is not laid out as pack lays a library out (data after the directory,"
                         " in entry order, nothing else); pack gives back its entries, not its"
                         " bytes\n";
        }
        std::string order;
        for (const Output& o : outputs) order += o.file.string() + "\n";
        writeOutput(
            dir / "ORDER",
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(order.data()), order.size()));
    }
}

void packLibrary(const fs::path& library, const std::vector<fs::path>& files) {
    std::vector<gsl::Entry> entries;
    std::map<std::string, fs::path> taken;
    for (const fs::path& file : files) {
        const std::string fileName = file.filename().string();
        std::string reason;
        const auto name = entryNameForFile(fileName, reason);
        if (!name) throw ToolError(file.string() + ": the file name " + reason);
        const auto [where, fresh] = taken.emplace(*name, file);
        if (!fresh) {
            throw ToolError(file.string() + ": the entry name " + *name + " is already taken by " +
                            where->second.string());
        }
        gsl::Entry entry;
        entry.name = *name;
        if (endsWithPng(fileName)) {
            try {
                entry.data = gsl::encodePicture(pixelsFromPng(file));
            } catch (const std::invalid_argument& e) {
                throw ToolError(file.string() + ": " + e.what());
            }
        } else if (endsWithLayout(fileName)) {
            const std::vector<uint8_t> source = readWholeFile(file);
            std::string why;
            const auto text = gsl::parseTextEntrySource(
                std::string_view(reinterpret_cast<const char*>(source.data()), source.size()), why);
            if (!text) throw ToolError(file.string() + ": not a text entry source: " + why);
            entry = gsl::textLibraryEntry(*name, *text);
        } else {
            entry.data = readWholeFile(file);
            if (namedAsPicture(*name) && !gsl::decodePicture(entry.data)) {
                throw ToolError(file.string() + ": the entry " + *name +
                                " is named as a picture but the file is not one: " +
                                gsl::describeNonPicture(entry.data));
            }
            std::string why;
            if (endsWith(fileName, ".pcx") && !gsl::readPcxHeader(entry.data, &why)) {
                throw ToolError(file.string() + ": not a PCX the full-screen reader draws: " +
                                (why.empty() ? "it does not begin with the PCX byte 0x0A" : why));
            }
        }
        // A picture the program could not load in one read is no use in a library.
        if ((endsWithPng(fileName) || namedAsPicture(*name)) &&
            entry.data.size() > static_cast<size_t>(gsl::kMaxPictureEntryBytes)) {
            throw ToolError(file.string() + ": the picture takes " +
                            std::to_string(entry.data.size()) +
                            " bytes; a picture entry holds at most 65535");
        }
        entries.push_back(std::move(entry));
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = gsl::buildLibrary(entries);
    } catch (const std::invalid_argument& e) {
        throw ToolError(library.string() + ": " + e.what());
    }
    writeOutput(library, bytes);
}

void showEntry(const fs::path& library, const std::string& name, const fs::path& png) {
    const Library lib = openLibrary(library);
    const gsl::DirectoryRecord* r = lib.find(gsl::upperCaseName(name));
    if (!r) throw ToolError(library.string() + ": no entry named " + printable(name));
    const auto data = lib.data(*r);
    if (gsl::readPcxHeader(data)) {
        showFullScreen(library, lib.bytes, r->name, png);
        return;
    }
    if (data.size() > static_cast<size_t>(gsl::kMaxPictureEntryBytes)) {
        throw ToolError(library.string() + ": entry " + printable(r->name) + " takes " +
                        std::to_string(data.size()) +
                        " bytes; the program loads a picture of at most 65535");
    }
    const auto picture = gsl::decodePicture(data);
    if (!picture) {
        throw ToolError(library.string() + ": entry " + printable(r->name) +
                        " is not a picture: " + gsl::describeNonPicture(data));
    }
    writePng(png, *picture);
}

void showIcon(const fs::path& icon, const fs::path& png) {
    fs::path folder = icon.parent_path();
    if (folder.empty()) folder = ".";
    OfflineHost host;
    Pc pc(host, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(folder), PcConfig{});
    Showicon icons(pc);
    int16_t result = 0;
    try {
        pc.screen().setMode(ScreenMode::Graphics640x480);
        icons.ShowIcon(icon.filename().string(), 0, 0, result);
    } catch (const FatalError& e) {
        throw ToolError(icon.string() + ": the icon reader stopped: " + e.detail());
    }
    if (result == -1) {
        const int32_t size = icons.IconFileSize(icon.filename().string());
        const std::string why = size == 0 ? "the file is missing, empty or cannot be opened"
                                : size != kIconFileBytes ? "it is " + std::to_string(size) +
                                                               " bytes long; an icon file is 766"
                                                         : "it was read short";
        throw ToolError(icon.string() + ": ShowIcon refuses it (result -1): " + why);
    }
    if (result != 0) {
        throw ToolError(icon.string() + ": ShowIcon refuses it (result " + std::to_string(result) +
                        ": DOS error " + std::to_string(result) + " opening or reading it)");
    }
    const Frame frame = captureFrame(pc);
    IndexedImage corner;
    corner.width = corner.height = 32;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            corner.pixels.push_back(frame.pixels[static_cast<size_t>(y * frame.width + x)]);
        }
    }
    corner.palette.assign(frame.palette.begin(), frame.palette.end());
    try {
        writeIndexedPng(png, corner);
    } catch (const std::runtime_error& e) {
        throw ToolError(e.what());
    }
}

}  // namespace tamo::gsltool
