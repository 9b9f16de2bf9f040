#include "Commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "host/IndexedPng.h"
#include "libfile/GslFormat.h"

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

// A temporary file beside the target, renamed over it once complete.
void writeFileAtomically(const fs::path& file, const std::vector<uint8_t>& bytes) {
    fs::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    // Appended piece by piece: "." + name trips a false -Wrestrict in GCC 12 at -O2.
    std::string hidden = ".";
    hidden += file.filename().string();
    hidden += ".XXXXXX";
    std::string temp = (dir / hidden).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw ToolError(file.string() + ": cannot create a temporary file: " + errnoText());
    size_t done = 0;
    std::string failure;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = errnoText();
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (failure.empty() && ::fchmod(fd, 0644) != 0) failure = errnoText();
    if (::close(fd) != 0 && failure.empty()) failure = errnoText();
    if (failure.empty() && std::rename(temp.c_str(), file.c_str()) != 0) failure = errnoText();
    if (!failure.empty()) {
        std::remove(temp.c_str());
        throw ToolError(file.string() + ": cannot write: " + failure);
    }
}

// Names in messages and listings: bytes outside printable ASCII as \xNN.
std::string printable(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

struct Library {
    std::vector<uint8_t> bytes;
    std::vector<gsl::DirectoryRecord> records;

    std::span<const uint8_t> data(const gsl::DirectoryRecord& r) const {
        return std::span<const uint8_t>(bytes).subspan(static_cast<size_t>(r.offset),
                                                       static_cast<size_t>(r.length));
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
    return lib;
}

bool endsWithPng(const std::string& fileName) {
    return fileName.size() >= 4 &&
           gsl::lowerCaseName(fileName.substr(fileName.size() - 4)) == ".png";
}

// The entry name `pack` gives a file, or nullopt with the reason.
std::optional<std::string> entryNameForFile(const std::string& fileName, std::string& reason) {
    const bool png = endsWithPng(fileName);
    const std::string name =
        gsl::upperCaseName(png ? fileName.substr(0, fileName.size() - 4) : fileName);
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

gsl::Pixels pixelsFromPng(const fs::path& file) {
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

// Why `data` is not a whole picture: its size against the size its header claims.
std::string notAPicture(std::span<const uint8_t> data) {
    std::string detail = std::to_string(data.size()) + " bytes";
    if (data.size() >= 4) {
        const auto w = static_cast<int16_t>(data[0] | (data[1] << 8));
        const auto h = static_cast<int16_t>(data[2] | (data[3] << 8));
        detail += ", while a " + std::to_string(w) + "x" + std::to_string(h) + " picture ";
        detail += (w >= 1 && h >= 1) ? "takes " + std::to_string(gsl::pictureByteCount(w, h))
                                     : std::string("cannot be");
    }
    return detail;
}

// Entries named NAME.GMP are pictures: one whose bytes are not a whole picture
// of the size it claims makes the library inconsistent.
bool namedAsPicture(const std::string& upperName) {
    return upperName.size() >= 4 && upperName.compare(upperName.size() - 4, 4, ".GMP") == 0;
}

std::optional<std::string> misnamedPicture(const gsl::DirectoryRecord& r,
                                           std::span<const uint8_t> data) {
    if (!namedAsPicture(r.name) || gsl::decodePicture(data)) return std::nullopt;
    return "entry " + printable(r.name) + " is named as a picture but is not one (" +
           notAPicture(data) + ")";
}

}  // namespace

void listLibrary(const fs::path& library, std::ostream& out) {
    const Library lib = openLibrary(library);
    std::optional<std::string> firstMisfit;
    for (const auto& r : lib.records) {
        char line[96];
        std::snprintf(line, sizeof line, "%-12s %8d %8d  ", printable(r.name).c_str(),
                      static_cast<int>(r.length), static_cast<int>(r.offset));
        out << line << gsl::describeEntry(lib.data(r)) << '\n';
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
    };
    std::vector<Output> outputs;
    std::set<std::string> fileNames;
    for (const gsl::DirectoryRecord* r : chosen) {
        const auto data = lib.data(*r);
        if (const auto misfit = misnamedPicture(*r, data)) {
            throw ToolError(library.string() + ": " + *misfit);
        }
        Output o{{}, r, std::nullopt};
        if (gsl::isExactPicture(data)) o.picture = gsl::decodePicture(data);
        const std::string fileName = gsl::lowerCaseName(r->name) + (o.picture ? ".png" : "");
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
    for (const Output& o : outputs) {
        if (o.picture) {
            writePng(dir / o.file, *o.picture);
        } else {
            const auto data = lib.data(*o.record);
            writeFileAtomically(dir / o.file, std::vector<uint8_t>(data.begin(), data.end()));
        }
    }
    if (names.empty()) {
        std::vector<gsl::Entry> again;
        for (const auto& r : lib.records) {
            const auto data = lib.data(r);
            again.push_back({r.name, std::vector<uint8_t>(data.begin(), data.end()), true});
        }
        if (gsl::buildLibrary(again) != lib.bytes) {
            std::cerr << "tamo-gsl: note: " << library.string()
                      << " is not laid out as pack lays a library out (data after the directory,"
                         " in entry order, nothing else); pack gives back its entries, not its"
                         " bytes\n";
        }
        std::string order;
        for (const Output& o : outputs) order += o.file.string() + "\n";
        writeFileAtomically(dir / "ORDER", std::vector<uint8_t>(order.begin(), order.end()));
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
        } else {
            entry.data = readWholeFile(file);
            if (namedAsPicture(*name) && !gsl::decodePicture(entry.data)) {
                throw ToolError(file.string() + ": the entry " + *name +
                                " is named as a picture but the file is not one (" +
                                notAPicture(entry.data) + ")");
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
    writeFileAtomically(library, bytes);
}

void showEntry(const fs::path& library, const std::string& name, const fs::path& png) {
    const Library lib = openLibrary(library);
    const gsl::DirectoryRecord* r = lib.find(gsl::upperCaseName(name));
    if (!r) throw ToolError(library.string() + ": no entry named " + printable(name));
    const auto data = lib.data(*r);
    if (data.size() > static_cast<size_t>(gsl::kMaxPictureEntryBytes)) {
        throw ToolError(library.string() + ": entry " + printable(r->name) + " takes " +
                        std::to_string(data.size()) +
                        " bytes; the program loads a picture of at most 65535");
    }
    const auto picture = gsl::decodePicture(data);
    if (!picture) {
        throw ToolError(library.string() + ": entry " + printable(r->name) + " is not a picture (" +
                        notAPicture(data) + ")");
    }
    writePng(png, *picture);
}

}  // namespace tamo::gsltool
