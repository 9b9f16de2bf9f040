// The host's clock plus an offset kept in a small text file across runs.
#include <sys/stat.h>

#include <charconv>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>

#include "common/AtomicFile.h"
#include "host/clocks/HostClock.h"
#include "platform/Host.h"

namespace tamo {

namespace {

constexpr int64_t kMicrosPerDay = 86400LL * 1000000LL;
// An offset of more than 10000 years (25 Gregorian cycles) is no offset this
// program wrote; it also keeps the host's time plus the offset far from overflow.
constexpr int64_t kMaxOffsetMicros = 25LL * 146097LL * kMicrosPerDay;

// "offset-micros N\n" with N a decimal number within the largest offset; no
// more, no less.
constexpr size_t kLongestStateFile = 40;
std::optional<int64_t> parseStateFile(std::string_view text) {
    constexpr std::string_view kKey = "offset-micros ";
    if (text.size() > kLongestStateFile || !text.starts_with(kKey) || !text.ends_with('\n'))
        return std::nullopt;
    const std::string_view number = text.substr(kKey.size(), text.size() - kKey.size() - 1);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size() || number.starts_with('+'))
        return std::nullopt;
    if (value > kMaxOffsetMicros || value < -kMaxOffsetMicros) return std::nullopt;
    return value;
}

class VirtualClock : public HostClock {
public:
    VirtualClock(Host& host, std::filesystem::path file, std::string& warnings)
        : host_(host), file_(std::move(file)) {
        const std::string startsAtHost = "; the clock starts at the host's time\n";
        struct stat st {};
        if (::stat(file_.c_str(), &st) != 0) {
            warnings += "no clock state in " + file_.string() + startsAtHost;
            return;
        }
        // Opening a FIFO or a device to read it could wait for ever.
        if (!S_ISREG(st.st_mode)) {
            warnings +=
                "the clock state " + file_.string() + " is not a regular file" + startsAtHost;
            return;
        }
        // The whole file must be what save() writes, line end included: a file
        // cut anywhere, even after a digit, is no offset this program wrote.
        std::ifstream in(file_, std::ios::binary);
        char text[kLongestStateFile + 1];
        in.read(text, sizeof text);
        const auto value =
            in.bad() ? std::nullopt
                     : parseStateFile(std::string_view(text, static_cast<size_t>(in.gcount())));
        if (!value) {
            warnings += "unreadable clock state in " + file_.string() + startsAtHost;
            return;
        }
        offset_ = *value;
    }
    int64_t nowMicros() override { return host_.localWallMicros() + offset_; }
    bool setMicros(int64_t micros) override {
        offset_ = micros - host_.localWallMicros();
        save();
        return true;
    }
    std::string takeWarnings() override { return std::exchange(warnings_, {}); }

private:
    void save() {
        try {
            std::error_code ec;
            if (file_.has_parent_path())
                std::filesystem::create_directories(file_.parent_path(), ec);
            writeFileAtomically(file_, "offset-micros " + std::to_string(offset_) + "\n");
        } catch (const FileWriteError& e) {
            // The clock keeps the new time for this run; only keeping it failed,
            // and that is said once, however often the time is set.
            if (!saveFailed_)
                warnings_ += "cannot keep the clock in " + std::string(e.what()) + "\n";
            saveFailed_ = true;
        }
    }

    Host& host_;
    std::filesystem::path file_;
    int64_t offset_ = 0;
    std::string warnings_;
    bool saveFailed_ = false;
};

}  // namespace

std::unique_ptr<HostClock> makeVirtualClock(Host& host, const std::filesystem::path& stateFile,
                                            std::string& warnings) {
    return std::make_unique<VirtualClock>(host, stateFile, warnings);
}

}  // namespace tamo
