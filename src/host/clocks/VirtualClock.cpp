// The host's clock plus an offset kept in a small text file across runs.
#include <cerrno>
#include <optional>
#include <utility>

#include "common/AtomicFile.h"
#include "common/RegularFile.h"
#include "host/clocks/HostClock.h"
#include "host/clocks/StateFile.h"
#include "platform/Host.h"

namespace tamo {

namespace {

class VirtualClock : public HostClock {
public:
    VirtualClock(Host& host, std::filesystem::path file, std::string& warnings)
        : host_(host), file_(std::move(file)) {
        const std::string startsAtHost = "; the clock starts at the host's time\n";
        std::vector<uint8_t> text;
        try {
            // The whole file must be what save() writes, line end included: a
            // file cut anywhere, even after a digit, is no offset this program wrote.
            text = RegularFile(file_).read(0, kLongestClockOffsetText + 1);
        } catch (const RegularFileError& e) {
            if (e.error() == ENOENT || e.error() == ENOTDIR) {
                warnings += "no clock state in " + file_.string() + startsAtHost;
            } else if (e.error() == 0) {
                warnings += "the clock state " + std::string(e.what()) + startsAtHost;
            } else {
                warnings += "unreadable clock state in " + file_.string() + startsAtHost;
            }
            return;
        }
        const auto value = parseClockOffsetText(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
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
            writeFileAtomically(file_, clockOffsetText(offset_));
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
