// SPDX-License-Identifier: GPL-2.0-or-later
#include "Commands.h"

#include "ExtractStaging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "common/Ascii.h"
#include "common/AtomicFile.h"
#include "common/IndexedPng.h"
#include "common/Printable.h"
#include "common/RegularFile.h"
#include "common/SignalsHeld.h"
#include "host/native/OfflineHost.h"
#include "host/shared/PosixDrive.h"
#include "host/shared/Present.h"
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

// Offsets and lengths are 32-bit signed: nothing larger can be a library or an entry.
constexpr int64_t kLargestFile = std::numeric_limits<int32_t>::max();

// Every input is opened through the one reader that refuses what is not a
// regular file, before any byte of it is read or waited for.
RegularFile openInput(const fs::path& file) {
    try {
        RegularFile opened(file);
        if (opened.size() > kLargestFile) throw ToolError(file.string() + ": larger than 2 GiB");
        return opened;
    } catch (const RegularFileError& e) {
        throw ToolError(e.what());
    }
}

std::vector<uint8_t> readBytes(const RegularFile& file, int64_t offset, int64_t count) {
    try {
        return file.read(offset, static_cast<size_t>(count));
    } catch (const RegularFileError& e) {
        throw ToolError(e.what());
    }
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

// What is read of an entry to tell what it holds: all of it when it may be a
// picture or is short, else its first bytes. An odd count is no picture's, and
// more than the records of the largest text entry (496 x 66 bytes).
constexpr int64_t kLookBytes = 65537;

// A library held open: its directory read, its entries read one at a time
// and only as far as a command needs, never the whole file.
class Library {
public:
    explicit Library(const fs::path& file) : path_(file), file_(openInput(file)) {
        const std::vector<uint8_t> count = readBytes(file_, 0, gsl::kCountSize);
        const auto size = static_cast<uint64_t>(file_.size());
        const std::vector<uint8_t> start =
            readBytes(file_, 0, static_cast<int64_t>(gsl::directoryBytes(count, size)));
        std::string reason;
        auto records = gsl::readDirectory(start, size, reason);
        if (!records) throw ToolError(file.string() + ": not a usable library: " + reason);
        records_ = std::move(*records);
        for (const auto& r : records_) offsets_.push_back(r.offset);
        std::sort(offsets_.begin(), offsets_.end());
    }

    const fs::path& path() const { return path_; }
    const std::vector<gsl::DirectoryRecord>& records() const { return records_; }

    // The bytes the directory's length covers.
    std::vector<uint8_t> data(const gsl::DirectoryRecord& r) const {
        return readBytes(file_, r.offset, r.length);
    }
    std::vector<uint8_t> look(const gsl::DirectoryRecord& r) const {
        const std::vector<uint8_t> start =
            readBytes(file_, r.offset, std::min<int64_t>(4, r.length));
        const bool whole = r.length <= kLookBytes || gsl::claimedPictureSize(start, r.length);
        return readBytes(file_, r.offset, whole ? r.length : kLookBytes);
    }
    // A text entry's bytes run on past its stored length, up to where the
    // data of the entry stored next begins (or the file ends). A picture is
    // never taken for one. `look` is look(r).
    std::optional<gsl::StoredTextEntry> textEntry(const gsl::DirectoryRecord& r,
                                                  std::span<const uint8_t> look) const {
        if (gsl::claimedPictureSize(look, static_cast<uint64_t>(r.length)) || look.size() < 2)
            return std::nullopt;
        const int64_t items = look[0] | look[1] << 8;
        if (items < 1 || items > gsl::kMostTextItems) return std::nullopt;
        const auto next = std::upper_bound(offsets_.begin(), offsets_.end(), r.offset);
        const int64_t end = next == offsets_.end() ? file_.size() : *next;
        // No block end that the stored length can name lies further: each block
        // counts at least its flag byte and adds at most two line-end bytes an item.
        const int64_t reach =
            std::min<int64_t>(end - r.offset, int64_t{r.length} * (1 + 2 * items));
        return gsl::findStoredTextEntry(readBytes(file_, r.offset, reach), r.length);
    }
    // First match wins, as in the program's own lookup.
    const gsl::DirectoryRecord* find(const std::string& upperName) const {
        for (const auto& r : records_) {
            if (r.name == upperName) return &r;
        }
        return nullptr;
    }
    // Whether pack, given back entries of these byte counts in directory
    // order, gives this very file: data right behind the directory, in entry
    // order, nothing else.
    bool laidOutAsPack(const std::vector<int64_t>& byteCounts) const {
        int64_t at = static_cast<int64_t>(gsl::kCountSize + gsl::kRecordSize * records_.size());
        for (size_t i = 0; i < records_.size(); ++i) {
            if (records_[i].offset != at) return false;
            at += byteCounts[i];
        }
        return at == file_.size();
    }
    int fd() const { return file_.fd(); }

private:
    fs::path path_;
    RegularFile file_;
    std::vector<gsl::DirectoryRecord> records_;
    std::vector<int32_t> offsets_;  // the records' offsets, in ascending order
};

bool endsWith(const std::string& fileName, std::string_view suffix) {
    return fileName.size() >= suffix.size() &&
           lowerAscii(fileName.substr(fileName.size() - suffix.size())) == suffix;
}
bool endsWithPng(const std::string& fileName) {
    return endsWith(fileName, ".png");
}
// A text entry's plain-text source: NAME.layout packs as the text entry NAME.
constexpr std::string_view kTextSourceSuffix = ".layout";
bool endsWithTextSource(const std::string& fileName) {
    return endsWith(fileName, kTextSourceSuffix);
}

// The entry name `pack` gives a file, or nullopt with the reason.
std::optional<std::string> entryNameForFile(const std::string& fileName, std::string& reason) {
    const size_t cut = endsWithPng(fileName)          ? 4
                       : endsWithTextSource(fileName) ? kTextSourceSuffix.size()
                                                      : 0;
    const std::string name = upperAscii(fileName.substr(0, fileName.size() - cut));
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
std::optional<std::pair<uint32_t, uint32_t>> claimedPngSize(const RegularFile& file) {
    const std::vector<uint8_t> head = readBytes(file, 0, 24);
    if (head.size() < 24) return std::nullopt;
    static constexpr std::array<uint8_t, 16> kStart = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                                       0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (!std::equal(kStart.begin(), kStart.end(), head.begin())) return std::nullopt;
    auto be32 = [&](size_t at) {
        return uint32_t{head[at]} << 24 | uint32_t{head[at + 1]} << 16 |
               uint32_t{head[at + 2]} << 8 | uint32_t{head[at + 3]};
    };
    return std::pair{be32(16), be32(20)};
}

gsl::Pixels pixelsFromPng(const fs::path& file, const RegularFile& opened) {
    if (const auto size = claimedPngSize(opened)) {
        const auto [width, height] = *size;
        const int64_t bytes = 4 + int64_t{height} * 4 * ((int64_t{width} + 7) / 8);
        if (width > 0 && height > 0 && bytes > gsl::kMaxPictureEntryBytes) {
            throw ToolError(file.string() + ": the picture takes " + std::to_string(bytes) +
                            " bytes; a picture entry holds at most 65535");
        }
    }
    RgbaImage image;
    try {
        image = readPngRgba(file, opened.fd());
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

std::vector<uint8_t> pngBytes(const gsl::Pixels& pixels) {
    try {
        return encodeIndexedPng(indexedFromPixels(pixels));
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

// `look` is Library::look(r).
std::optional<std::string> misnamedPicture(const gsl::DirectoryRecord& r,
                                           std::span<const uint8_t> look) {
    if (!namedAsPicture(r.name) || gsl::claimedPictureSize(look, static_cast<uint64_t>(r.length)))
        return std::nullopt;
    return "entry " + printable(r.name) + " is named as a picture but is not one: " +
           gsl::describeNonPicture(look, static_cast<uint64_t>(r.length));
}

// What list says of an entry.
std::string describe(const Library& lib, const gsl::DirectoryRecord& r,
                     std::span<const uint8_t> look) {
    const auto text = lib.textEntry(r, look);
    if (!text) return gsl::describeEntry(look);
    std::string line = "text entry of " + std::to_string(text->entry.records.size() - 1) + " items";
    if (text->lengthIsByteCount) line += ", stored with its byte count by an earlier tamo-gsl";
    return line;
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

// The entry drawn by ShowFullScreenPicture on a VGA, as the screen then shows
// it. The emulated DOS reads the library where it lies, through the
// descriptor already open on it, under a name its lookup takes: no copy.
void showFullScreen(const Library& lib, const std::string& entry, const fs::path& png) {
    OfflineHost host;
    std::string libraryName = "SHOW.GSL", entryName = entry;
    auto drive = std::make_unique<PosixDrive>(".");
    drive->mapFile(libraryName, "/proc/self/fd/" + std::to_string(lib.fd()));
    Pc pc(host, std::make_unique<ReadOnlyClock>(), std::move(drive), PcConfig{});
    DosFiles files(pc);
    Devices devices(pc, files);
    DisplayParams params{};
    setProgramDisplay(params);
    FullScreenPictures pictures(pc, files, devices, params);
    LayoutTable table(1);
    int16_t row = 0, column = 0, page = 0, status = 0;
    try {
        pictures.ShowFullScreenPicture(libraryName, entryName, table, row, column, page, status);
    } catch (const FatalError& e) {
        throw ToolError(lib.path().string() + ": entry " + printable(entry) +
                        ": the full-screen reader stopped: " + e.detail());
    }
    if (status != 0) {
        throw ToolError(lib.path().string() + ": entry " + printable(entry) +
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
    const Library lib(library);
    std::optional<std::string> firstMisfit;
    for (const auto& r : lib.records()) {
        const std::vector<uint8_t> look = lib.look(r);
        char line[96];
        std::snprintf(line, sizeof line, "%-12s %8d %8d  ", printable(r.name).c_str(),
                      static_cast<int>(r.length), static_cast<int>(r.offset));
        out << line << describe(lib, r, look) << '\n';
        if (!firstMisfit) firstMisfit = misnamedPicture(r, look);
    }
    // The whole listing first, for a look at the damage; then the failure.
    if (firstMisfit) throw ToolError(library.string() + ": " + *firstMisfit);
}

void extractLibrary(const fs::path& library, const fs::path& dir,
                    const std::vector<std::string>& names) {
    const Library lib(library);

    std::vector<const gsl::DirectoryRecord*> chosen;
    if (names.empty()) {
        std::set<std::string> seen;
        for (const auto& r : lib.records()) {
            if (!seen.insert(r.name).second) {
                throw ToolError(library.string() + ": entry " + printable(r.name) +
                                " appears twice; only the first can be found (extract it by name)");
            }
            chosen.push_back(&r);
        }
    } else {
        std::set<const gsl::DirectoryRecord*> wanted;
        for (const std::string& name : names) {
            const gsl::DirectoryRecord* r = lib.find(upperAscii(name));
            if (!r) throw ToolError(library.string() + ": no entry named " + printable(name));
            wanted.insert(r);
        }
        for (const auto& r : lib.records()) {
            if (wanted.count(&r)) chosen.push_back(&r);
        }
    }

    // Everything is checked before the first file is written; what each output
    // is, not its bytes, is kept meanwhile.
    enum class Kind { Picture, Text, Raw };
    struct Output {
        std::string file;
        const gsl::DirectoryRecord* record;
        Kind kind = Kind::Raw;
        bool lengthIsByteCount = false;  // a text entry as earlier versions stored it
    };
    std::vector<Output> outputs;
    std::vector<int64_t> byteCounts;  // how far each entry's bytes run
    std::set<std::string> fileNames;
    for (const gsl::DirectoryRecord* r : chosen) {
        const std::vector<uint8_t> look = lib.look(*r);
        if (const auto misfit = misnamedPicture(*r, look)) {
            throw ToolError(library.string() + ": " + *misfit);
        }
        Output o{{}, r, Kind::Raw, false};
        int64_t byteCount = r->length;
        if (gsl::isExactPicture(look)) {
            o.kind = Kind::Picture;
        } else if (const auto text = lib.textEntry(*r, look)) {
            o.kind = Kind::Text;
            o.lengthIsByteCount = text->lengthIsByteCount;
            byteCount = static_cast<int64_t>(text->bytes);
        }
        byteCounts.push_back(byteCount);
        const char* suffix = o.kind == Kind::Picture ? ".png"
                             : o.kind == Kind::Text  ? ".layout"
                                                     : "";
        const std::string fileName = lowerAscii(r->name) + suffix;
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

    std::vector<std::string> written;
    written.reserve(outputs.size() + 1);
    for (const Output& o : outputs) written.push_back(o.file);
    if (names.empty()) written.emplace_back("ORDER");
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        for (const std::string& file : written) checkOutput(dir / file);
    }
    // Held to the end: one that arrives meanwhile ends the run between two
    // files, once the hidden folder is gone (the staging goes before `held`).
    const SignalsHeld held;
    ExtractStaging staging(dir);
    for (const Output& o : outputs) {
        if (held.pending()) throw ToolError("stopped by a signal");
        const std::vector<uint8_t> data = lib.data(*o.record);
        if (o.kind == Kind::Picture) {
            const auto picture = gsl::decodePicture(data);
            if (!picture) throw ToolError(library.string() + ": changed while it was read");
            staging.write(o.file, pngBytes(*picture));
        } else if (o.kind == Kind::Text) {
            const auto text = lib.textEntry(*o.record, data);
            if (!text) throw ToolError(library.string() + ": changed while it was read");
            const std::string source = gsl::textEntrySource(text->entry);
            staging.write(o.file,
                          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(source.data()),
                                                   source.size()));
        } else {
            staging.write(o.file, data);
        }
        if (o.lengthIsByteCount) {
            std::cerr << "tamo-gsl: note: " << library.string() << ": text entry "
                      << printable(o.record->name)
                      << " is stored with its byte count by an earlier tamo-gsl; pack stores the"
                         " count the program reads it by\n";
        }
    }
    if (names.empty()) {
        if (!lib.laidOutAsPack(byteCounts)) {
            std::cerr << "tamo-gsl: note: " << library.string()
                      << " is not laid out as pack lays a library out (data after the directory,"
                         " in entry order, nothing else); pack gives back its entries, not its"
                         " bytes\n";
        }
        std::string order;
        for (const Output& o : outputs) order += o.file + "\n";
        staging.write("ORDER", std::span<const uint8_t>(
                                   reinterpret_cast<const uint8_t*>(order.data()), order.size()));
    }
    staging.commit(held);
}

void packLibrary(const fs::path& library, const std::vector<fs::path>& files) {
    // Every input's size is known before a byte is read: the raw entries
    // alone may already make the library too large for its offsets.
    int64_t rawBytes = static_cast<int64_t>(gsl::kCountSize + gsl::kRecordSize * files.size());
    for (const fs::path& file : files) {
        const int64_t size = openInput(file).size();
        const std::string fileName = file.filename().string();
        if (!endsWithPng(fileName) && !endsWithTextSource(fileName)) rawBytes += size;
    }
    if (rawBytes > kLargestFile) {
        throw ToolError(library.string() + ": library larger than 2 GiB (the files add up to " +
                        std::to_string(rawBytes) + " bytes)");
    }
    std::vector<gsl::Entry> entries;
    std::map<std::string, fs::path> taken;
    for (const fs::path& file : files) {
        const RegularFile input = openInput(file);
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
                entry.data = gsl::encodePicture(pixelsFromPng(file, input));
            } catch (const std::invalid_argument& e) {
                throw ToolError(file.string() + ": " + e.what());
            }
        } else if (endsWithTextSource(fileName)) {
            const std::vector<uint8_t> source = readBytes(input, 0, input.size());
            std::string why;
            const auto text = gsl::parseTextEntrySource(
                std::string_view(reinterpret_cast<const char*>(source.data()), source.size()), why);
            if (!text) throw ToolError(file.string() + ": not a text entry source: " + why);
            entry = gsl::textLibraryEntry(*name, *text);
        } else {
            // A file named as a picture is read only when its size can be one.
            const std::vector<uint8_t> start = readBytes(input, 0, 4);
            if (namedAsPicture(*name) &&
                !gsl::claimedPictureSize(start, static_cast<uint64_t>(input.size()))) {
                const std::vector<uint8_t> look =
                    readBytes(input, 0, std::min<int64_t>(input.size(), kLookBytes));
                throw ToolError(file.string() + ": the entry " + *name +
                                " is named as a picture but the file is not one: " +
                                gsl::describeNonPicture(look, static_cast<uint64_t>(input.size())));
            }
            if (namedAsPicture(*name) && input.size() > gsl::kMaxPictureEntryBytes) {
                throw ToolError(file.string() + ": the picture takes " +
                                std::to_string(input.size()) +
                                " bytes; a picture entry holds at most 65535");
            }
            entry.data = readBytes(input, 0, input.size());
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
    entries.clear();
    writeOutput(library, bytes);
}

void showEntry(const fs::path& library, const std::string& name, const fs::path& png) {
    const Library lib(library);
    const gsl::DirectoryRecord* r = lib.find(upperAscii(name));
    if (!r) throw ToolError(library.string() + ": no entry named " + printable(name));
    const std::vector<uint8_t> look = lib.look(*r);
    if (gsl::readPcxHeader(look)) {
        showFullScreen(lib, r->name, png);
        return;
    }
    if (r->length > gsl::kMaxPictureEntryBytes) {
        throw ToolError(library.string() + ": entry " + printable(r->name) + " takes " +
                        std::to_string(r->length) +
                        " bytes; the program loads a picture of at most 65535");
    }
    const auto picture = gsl::decodePicture(look);
    if (!picture) {
        throw ToolError(library.string() + ": entry " + printable(r->name) +
                        " is not a picture: " + gsl::describeNonPicture(look));
    }
    writePng(png, *picture);
}

void showIcon(const fs::path& icon, const fs::path& png) {
    // What is not a regular file is refused as such; a missing or unreadable
    // one is ShowIcon's to report.
    try {
        RegularFile{icon};
    } catch (const RegularFileError& e) {
        if (e.error() == 0) throw ToolError(e.what());
    }
    fs::path folder = icon.parent_path();
    if (folder.empty()) folder = ".";
    OfflineHost host;
    Pc pc(host, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(folder),
          PcConfig{});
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
