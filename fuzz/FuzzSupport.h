// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What every harness shares: one scratch folder for the whole run (in memory
// when /dev/shm is there, so a file a case is cheap), the input written into it
// as one of the emulated PC's files, and a quiet PC on that folder.
//
// A harness returns normally for every input its code answers with a defined
// outcome (a status, a refusal, an exception of the documented kind). A crash,
// a sanitizer report, an escaped exception of another kind or a broken promise
// (a file left open, an answer outside the documented set) ends the run through
// fuzzFault(), which libFuzzer records as a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/ScratchFolder.h"
#include "host/native/OfflineHost.h"
#include "host/shared/PosixDrive.h"
#include "platform/Pc.h"

namespace tamo::fuzz {

namespace fs = std::filesystem;

[[noreturn]] inline void fuzzFault(const char* what) {
    std::fprintf(stderr, "fuzz fault: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void require(bool holds, const char* what) {
    if (!holds) fuzzFault(what);
}

// The inputs' folder: in memory (/dev/shm) where it can be, for speed.
inline fs::path workspaceBase() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
               ? fs::path("/dev/shm")
               : fs::temp_directory_path();
}

class Workspace {
public:
    Workspace() : folder_(makeFolder()), dir_(folder_.path()) {}

    const fs::path& dir() const { return dir_; }

    // Writes `bytes` as the file `name` of the folder, replacing what was there.
    fs::path write(const std::string& name, std::span<const uint8_t> bytes) const {
        const fs::path file = dir_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) fuzzFault("cannot write the input file");
        return file;
    }

private:
    static ScratchFolder makeFolder() {
        try {
            return ScratchFolder("tamo-fuzz", workspaceBase());
        } catch (const std::runtime_error&) {
            fuzzFault("no scratch folder");
        }
    }

    ScratchFolder folder_;
    fs::path dir_;
};

// The run's one folder, made at the first input and removed at exit.
inline const Workspace& workspace() {
    static const Workspace instance;
    return instance;
}

// One PC for the whole run, in the 640x480 graphics mode, working in the
// scratch folder: setting the mode costs more than most inputs, so the PC is
// made once. Harnesses leave it as they found it (no file open, no fault armed).
struct QuietPc {
    QuietPc()
        : pc(host, std::make_unique<ReadOnlyClock>(),
             std::make_unique<PosixDrive>(workspace().dir()), PcConfig{}) {
        pc.screen().setMode(ScreenMode::Graphics640x480);
    }
    OfflineHost host;
    Pc pc;
};

inline Pc& sharedPc() {
    static QuietPc instance;
    return instance.pc;
}

// Little-endian 16-bit value at `at`, 0 past the end.
inline uint16_t word(std::span<const uint8_t> bytes, size_t at) {
    const uint16_t low = at < bytes.size() ? bytes[at] : 0;
    const uint16_t high = at + 1 < bytes.size() ? bytes[at + 1] : 0;
    return static_cast<uint16_t>(low | (high << 8));
}

// The names of a library's first `most` records, trailing spaces removed, as
// the lookup compares them (the count and records as far as the bytes go).
inline std::vector<std::string> directoryNames(std::span<const uint8_t> bytes, size_t most) {
    std::vector<std::string> names;
    const auto count = static_cast<int16_t>(word(bytes, 0));
    for (int i = 0; i < count && names.size() < most; ++i) {
        const size_t at = 2 + 20 * static_cast<size_t>(i);
        if (at + 12 > bytes.size()) break;
        std::string name(reinterpret_cast<const char*>(bytes.data() + at), 12);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        names.push_back(name);
    }
    return names;
}

}  // namespace tamo::fuzz
