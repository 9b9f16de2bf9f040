#pragma once
// A Pc over a fresh temporary working directory, with the toolkit's file and
// device routines on top.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Pc.h"
#include "support/FakeHost.h"
#include "toolkit/Devices.h"
#include "toolkit/DosFiles.h"

namespace tamo::testing {

// A clock that stands still at a fixed moment and records every attempt to set it.
class StillClock : public ClockBackend {
public:
    explicit StillClock(int64_t micros, int* setCalls) : micros_(micros), setCalls_(setCalls) {}
    int64_t nowMicros() override { return micros_; }
    bool setMicros(int64_t micros) override {
        if (setCalls_ != nullptr) ++*setCalls_;
        micros_ = micros;
        return true;
    }

private:
    int64_t micros_;
    int* setCalls_;
};

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamo-toolkit-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // Read-only files and folders must be writable again to go.
        for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out << bytes;
    }
    void makeReadOnly(const std::string& name) const { ::chmod((path_ / name).c_str(), 0444); }

private:
    std::filesystem::path path_;
};

// A Pc and the toolkit, built on demand so a test can choose the profile first.
class ToolkitTest : public ::testing::Test {
protected:
    // 1995-06-15 12:00:00, local.
    static constexpr int64_t kStillMoment = 803217600LL * 1000000;

    void build(AdapterProfile adapter = AdapterProfile::Vga, bool mouse = true) {
        devices.reset();
        files.reset();
        pc.reset();
        PcConfig config;
        config.adapter = adapter;
        config.mouse = mouse;
        config.workingDirectory = dir.path();
        pc = std::make_unique<Pc>(host, std::make_unique<StillClock>(kStillMoment, &clockSets),
                                  config);
        files = std::make_unique<DosFiles>(*pc);
        devices = std::make_unique<Devices>(*pc, *files);
    }

    void TearDown() override {
        devices.reset();
        files.reset();
        pc.reset();
    }

    TempDir dir;
    FakeHost host;
    int clockSets = 0;
    std::unique_ptr<Pc> pc;
    std::unique_ptr<DosFiles> files;
    std::unique_ptr<Devices> devices;
};

}  // namespace tamo::testing
