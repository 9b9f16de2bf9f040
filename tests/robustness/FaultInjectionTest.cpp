// SPDX-License-Identifier: GPL-2.0-or-later
// Every file routine of the toolkit, the file-existence test, the library
// routines and the icon reader against the emulated DOS's faults: each device
// fault (not ready, write protect, general failure, sharing and lock
// violations) at each DOS request the routine makes, and a read cut short at
// every byte. Each must answer with its own status code, never prompt (its
// handler answers "ignore" and the caller's interrupt 24h vector is back),
// and leave no file open; the program shown such a library keeps running.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/RunTamo.h"
#include "host/shared/PosixDrive.h"
#include "libfile/GslFormat.h"
#include "libfile/Library.h"
#include "platform/Pc.h"
#include "platform/runtime/FatalError.h"
#include "showicon/Showicon.h"
#include "support/FakeHost.h"
#include "support/TestLibrary.h"
#include "toolkit/Devices.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

using testing::FakeHost;
using testing::TempDir;
using testing::writeBytes;

struct DeviceFault {
    const char* name;
    uint8_t criticalCode;
    uint16_t extendedError;
    int16_t status;     // what the toolkit's handler makes of it
    int16_t iconError;  // what the icon reader's guard makes of it: critical code + 19
};

const DeviceFault kFaults[] = {
    {"drive not ready", criterr::kDriveNotReady, 21, 71, 21},
    {"write protect", criterr::kWriteProtect, 19, 70, 19},
    {"general failure", criterr::kGeneralFailure, 31, 57, 31},
    {"sharing violation", criterr::kGeneralFailure, doserr::kSharingViolation, 86, 31},
    {"lock violation", criterr::kGeneralFailure, doserr::kLockViolation, 85, 31},
};

// What a fault at one request should give: the fault's own status, or a
// documented other answer (the entry count's read is not checked, a failed
// close after a load is not reported, ...).
enum class Answer { FaultStatus, NotFound, Success };

// A fresh PC on a fresh folder for every case.
struct Machine {
    Machine()
        : pc(host, testing::fixedClock(host), std::make_unique<PosixDrive>(dir.path()),
             PcConfig{}) {
        pc.screen().setMode(ScreenMode::Graphics640x480);
        dosHandler = pc.interrupts().get(0x24).address;
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        writeBytes(dir.path() / name, bytes);
    }
    // The routine put DOS's own handler back, gave no prompt, and closed every file.
    void expectClean(bool faultFired) {
        EXPECT_EQ(pc.dos().openHandleCount(), 0) << "a file was left open";
        EXPECT_EQ(pc.interrupts().get(0x24).address, dosHandler) << "interrupt 24h not restored";
        if (faultFired) {
            EXPECT_EQ(pc.dos().lastCriticalAction(), 0) << "the fault was not ignored";
        }
    }
    TempDir dir;
    FakeHost host;
    Pc pc;
    FarPointer dosHandler;
};

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

const std::vector<uint8_t> kData = bytesOf("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd");  // 40 bytes

// One toolkit routine on DATA.BIN, opened first unless the routine is the open.
struct ToolkitCase {
    const char* name;
    bool opensItself;
    uint16_t readBytes;  // bytes its one read asks for (0: no read)
    // Runs the routine on `handle`; gives back the bytes it read, if any.
    std::function<std::string(DosFiles&, Devices&, int16_t&)> run;
};

const std::vector<ToolkitCase>& toolkitCases() {
    static const std::vector<ToolkitCase> cases = {
        {"FileOpen", true, 0,
         [](DosFiles& f, Devices&, int16_t& h) {
             f.FileOpen("data.bin", h);
             return std::string();
         }},
        {"FileClose", false, 0,
         [](DosFiles& f, Devices&, int16_t& h) {
             f.FileClose(h);
             return std::string();
         }},
        {"FileSeek", false, 0,
         [](DosFiles& f, Devices&, int16_t& h) {
             f.FileSeek(h, 10);
             return std::string();
         }},
        {"FileRead", false, 20,
         [](DosFiles& f, Devices&, int16_t& h) {
             std::string got(20, '\0');
             uint16_t count = 20;
             f.FileRead(h, got.data(), count);
             return got;
         }},
        {"FileReadArray", false, 20,
         [](DosFiles& f, Devices&, int16_t& h) {
             std::string got(20, '\0');
             uint16_t count = 20;
             f.FileReadArray(h, reinterpret_cast<uint8_t*>(got.data()), count);
             return got;
         }},
        {"FileReadString", false, 20,
         [](DosFiles& f, Devices&, int16_t& h) {
             std::string got(20, '\0');
             f.FileReadString(h, got);
             return got;
         }},
        {"FileExists", true, 0,
         [](DosFiles&, Devices& d, int16_t&) {
             return std::string(d.FileExists("data.bin") == -1 ? "yes" : "no");
         }},
    };
    return cases;
}

// Runs a toolkit case with `arm` setting up the fault once the file is open.
struct ToolkitRun {
    int16_t status = 0;
    int16_t handle = 0;
    std::string got;
    bool fired = false;
};
ToolkitRun runToolkit(Machine& m, const ToolkitCase& c, const std::function<void(Dos&)>& arm) {
    m.write("DATA.BIN", kData);
    DosFiles files(m.pc);
    Devices devices(m.pc, files);
    ToolkitRun r;
    r.handle = -7;
    if (!c.opensItself) {
        files.FileOpen("data.bin", r.handle);
        EXPECT_EQ(files.FileErrorCode(), 0);
    }
    arm(m.pc.dos());
    r.got = c.run(files, devices, r.handle);
    r.status = files.FileErrorCode();
    r.fired = !m.pc.dos().faultArmed();
    // Whatever the routine left open is closed here, so the count shows only leaks.
    if (std::string(c.name) != "FileClose" && r.handle >= 5) {
        DosFiles closer(m.pc);
        if (m.pc.dos().openHandleCount() > 0) closer.FileClose(r.handle);
    }
    return r;
}

TEST(FaultInjection, ToolkitRoutinesTurnEveryDeviceFaultIntoItsStatus) {
    for (const ToolkitCase& c : toolkitCases()) {
        for (const DeviceFault& fault : kFaults) {
            SCOPED_TRACE(std::string(c.name) + ", " + fault.name);
            Machine m;
            const ToolkitRun r = runToolkit(m, c, [&](Dos& dos) {
                dos.injectDeviceFault(fault.criticalCode, fault.extendedError);
            });
            ASSERT_TRUE(r.fired);
            EXPECT_EQ(r.status, fault.status);
            if (std::string(c.name) == "FileOpen") {
                EXPECT_EQ(r.handle, -1);
            }
            if (std::string(c.name) == "FileExists") {
                EXPECT_EQ(r.got, "no");
            }
            m.expectClean(true);
        }
    }
}

TEST(FaultInjection, ToolkitReadsCutShortAtEveryByteReport62AndKeepWhatArrived) {
    for (const ToolkitCase& c : toolkitCases()) {
        for (uint16_t arrived = 0; arrived < c.readBytes; ++arrived) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(arrived) + " bytes");
            Machine m;
            const ToolkitRun r = runToolkit(m, c, [&](Dos& dos) { dos.injectShortRead(arrived); });
            ASSERT_TRUE(r.fired);
            EXPECT_EQ(r.status, filestatus::kShortRead);
            EXPECT_EQ(r.got.substr(0, arrived),
                      std::string(kData.begin(), kData.begin() + arrived));
            EXPECT_EQ(r.got.substr(arrived), std::string(c.readBytes - arrived, '\0'));
            m.expectClean(false);
        }
    }
}

TEST(FaultInjection, FileReadLineMeetsFaultsAtItsReadAndItsMove) {
    const std::vector<uint8_t> text = bytesOf("AB\r\nCD");
    for (const DeviceFault& fault : kFaults) {
        for (int request = 1; request <= 2; ++request) {  // the read, then the move past CR LF
            SCOPED_TRACE(std::string(fault.name) + ", request " + std::to_string(request));
            Machine m;
            m.write("LINES.TXT", text);
            DosFiles files(m.pc);
            int16_t handle = -1;
            files.FileOpen("lines.txt", handle);
            m.pc.dos().injectDeviceFault(fault.criticalCode, fault.extendedError, request);
            std::string buffer(80, '\0');
            const std::string_view line = files.FileReadLine(handle, buffer);
            EXPECT_FALSE(m.pc.dos().faultArmed());
            EXPECT_EQ(files.FileErrorCode(), fault.status);
            EXPECT_EQ(line, "");
            files.FileClose(handle);
            m.expectClean(true);
        }
    }
}

TEST(FaultInjection, FileReadLineCutShortAtEveryByteGivesTheLineSoFar) {
    const std::string text = "AB\r\nCD";
    for (size_t arrivedBytes = 0; arrivedBytes <= text.size(); ++arrivedBytes) {
        const auto arrived = static_cast<uint16_t>(arrivedBytes);
        SCOPED_TRACE(std::to_string(arrived) + " bytes");
        Machine m;
        m.write("LINES.TXT", bytesOf(text));
        DosFiles files(m.pc);
        int16_t handle = -1;
        files.FileOpen("lines.txt", handle);
        m.pc.dos().injectShortRead(static_cast<uint16_t>(arrived));
        std::string buffer(80, '\0');
        const std::string line(files.FileReadLine(handle, buffer));
        // Nothing is the end of the file; a part without CR is a last line;
        // with the CR the line is whole.
        EXPECT_EQ(files.FileErrorCode(), arrived == 0 ? filestatus::kShortRead : 0);
        EXPECT_EQ(line, text.substr(0, std::min<size_t>(arrived, 2)));
        files.FileClose(handle);
        m.expectClean(false);
    }
}

// A library of two pictures; the cases ask for the second.
std::vector<uint8_t> twoPictureLibrary() {
    auto picture = [](int w, int h, uint8_t colour) {
        return gsl::encodePicture(
            gsl::Pixels{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h), colour)});
    };
    return gsl::buildLibrary(
        {{"first.gmp", picture(16, 2, 3), false}, {"second.gmp", picture(8, 4, 5), false}});
}
const size_t kSecondBytes = 4 + 4 * 4 * 1;

struct LibraryRun {
    int16_t status = -1;
    ImageBuffer buffer;
    bool fired = false;
};
LibraryRun loadSecond(Machine& m, const std::function<void(Dos&)>& arm,
                      const char* entry = "second.gmp") {
    m.write("TAMO.GSL", twoPictureLibrary());
    DosFiles files(m.pc);
    Libfile lib(files);
    arm(m.pc.dos());
    LibraryRun r;
    r.buffer.assign(1, 0xBEEF);
    std::string library = "tamo.gsl", name = entry;
    lib.LoadLibraryPicture(library, name, r.buffer, r.status);
    r.fired = !m.pc.dos().faultArmed();
    return r;
}

TEST(FaultInjection, LibraryLookupAnswersEveryFaultAtEveryRequestAndClosesTheLibrary) {
    for (const DeviceFault& fault : kFaults) {
        // Requests: open, the entry count, record 1, record 2.
        const Answer answers[] = {Answer::FaultStatus, Answer::NotFound, Answer::FaultStatus,
                                  Answer::FaultStatus, Answer::Success};
        for (int request = 1; request <= 5; ++request) {
            SCOPED_TRACE(std::string(fault.name) + ", request " + std::to_string(request));
            Machine m;
            m.write("TAMO.GSL", twoPictureLibrary());
            DosFiles files(m.pc);
            Libfile lib(files);
            m.pc.dos().injectDeviceFault(fault.criticalCode, fault.extendedError, request);
            std::string library = "tamo.gsl", name = "second.gmp";
            int32_t length = -3, offset = -3;
            int16_t handle = 99, status = -1;
            lib.FindLibraryEntry(library, name, length, offset, handle, status);
            const Answer want = answers[request - 1];
            EXPECT_EQ(m.pc.dos().faultArmed(), want == Answer::Success);
            switch (want) {
                case Answer::FaultStatus:
                    EXPECT_EQ(status, fault.status);
                    break;
                case Answer::NotFound:
                    EXPECT_EQ(status, libstatus::kNotFound);
                    break;
                case Answer::Success:
                    EXPECT_EQ(status, 0);
                    EXPECT_EQ(length, static_cast<int32_t>(kSecondBytes));
                    EXPECT_EQ(m.pc.dos().openHandleCount(), 1);
                    files.FileClose(handle);
                    break;
            }
            if (want != Answer::Success) {
                EXPECT_EQ(length, -3);
            }
            m.expectClean(want != Answer::Success);
        }
    }
}

TEST(FaultInjection, PictureLoadAnswersEveryFaultAtEveryRequestAndClosesTheLibrary) {
    for (const DeviceFault& fault : kFaults) {
        // Requests: open, count, record 1, record 2, seek, read, close (not reported).
        const Answer answers[] = {Answer::FaultStatus, Answer::NotFound,    Answer::FaultStatus,
                                  Answer::FaultStatus, Answer::FaultStatus, Answer::FaultStatus,
                                  Answer::Success};
        for (int request = 1; request <= 7; ++request) {
            SCOPED_TRACE(std::string(fault.name) + ", request " + std::to_string(request));
            Machine m;
            const LibraryRun r = loadSecond(m, [&](Dos& dos) {
                dos.injectDeviceFault(fault.criticalCode, fault.extendedError, request);
            });
            EXPECT_TRUE(r.fired);
            const Answer want = answers[request - 1];
            EXPECT_EQ(r.status, want == Answer::FaultStatus ? fault.status
                                : want == Answer::NotFound  ? libstatus::kNotFound
                                                            : 0);
            // Before the entry is read the caller's buffer stays as it was.
            if (request <= 5) {
                EXPECT_EQ(r.buffer, ImageBuffer(1, 0xBEEF));
            }
            if (want == Answer::Success) {
                EXPECT_EQ(r.buffer.size(), kSecondBytes / 2);
            }
            m.expectClean(true);
        }
        // A fault at the close of a lookup that found nothing leaves "not found".
        Machine m;
        const LibraryRun r = loadSecond(
            m, [&](Dos& dos) { dos.injectDeviceFault(fault.criticalCode, fault.extendedError, 5); },
            "absent.gmp");
        EXPECT_TRUE(r.fired);
        EXPECT_EQ(r.status, libstatus::kNotFound);
        m.expectClean(true);
    }
}

TEST(FaultInjection, LibraryReadsCutShortAtEveryByte) {
    const std::vector<uint8_t> library = twoPictureLibrary();
    // Reads: the count (2 bytes), record 1 and record 2 (20 each), the entry.
    const uint16_t sizes[] = {2, 20, 20, static_cast<uint16_t>(kSecondBytes)};
    for (int read = 1; read <= 4; ++read) {
        for (uint16_t arrived = 0; arrived < sizes[read - 1]; ++arrived) {
            SCOPED_TRACE("read " + std::to_string(read) + ", " + std::to_string(arrived) +
                         " bytes");
            Machine m;
            const LibraryRun r =
                loadSecond(m, [&](Dos& dos) { dos.injectShortRead(arrived, read); });
            EXPECT_TRUE(r.fired);
            if (read == 1) {
                // Missing bytes of the count are 0, and the directory is then read
                // from where the file stands: no name matches.
                EXPECT_EQ(r.status, libstatus::kNotFound);
            } else {
                EXPECT_EQ(r.status, filestatus::kShortRead);
            }
            if (read == 4) {
                // The bytes that arrived are in the buffer, little-endian words.
                const size_t entryAt = library.size() - kSecondBytes;
                ASSERT_EQ(r.buffer.size(), kSecondBytes / 2);
                for (size_t i = 0; i < kSecondBytes; ++i) {
                    const uint8_t b = static_cast<uint8_t>(r.buffer[i / 2] >> (8 * (i % 2)));
                    EXPECT_EQ(b, i < arrived ? library[entryAt + i] : 0) << "byte " << i;
                }
            }
            m.expectClean(false);
        }
    }
}

// An icon whose colour image is one colour (icon colour 1, screen colour 4),
// shown at (100, 100) over a screen of colour 6.
struct IconRun {
    int16_t result = 99;
    bool drawn = false, untouched = false, fired = false;
};
IconRun showIcon(Machine& m, const std::function<void(Dos&)>& arm) {
    std::vector<uint8_t> icon(kIconFileBytes, 0);
    for (int i = 0; i < kIconImageBytes; ++i)
        icon[static_cast<size_t>(kIconImageOffset + i)] = 0x11;
    m.write("LOGO.ICO", icon);
    m.pc.screen().fillBox(90, 90, 140, 140, 6);
    Showicon icons(m.pc);
    arm(m.pc.dos());
    IconRun r;
    icons.ShowIcon("logo", 100, 100, r.result);
    r.fired = !m.pc.dos().faultArmed();
    r.drawn = r.untouched = true;
    for (int y = 100; y < 132; ++y) {
        for (int x = 100; x < 132; ++x) {
            r.drawn = r.drawn && m.pc.screen().pointColour(x, y) == 4;
            r.untouched = r.untouched && m.pc.screen().pointColour(x, y) == 6;
        }
    }
    return r;
}

TEST(FaultInjection, ShowIconAnswersEveryFaultAtEveryRequestAndDrawsOnlyAWholeImage) {
    for (const DeviceFault& fault : kFaults) {
        // Requests: the size's open, position, end, return and close; then the
        // open, the seek to the image, the read and the close.
        enum { Missing, Error, Drawn };
        const int answers[] = {Missing, Missing, Missing, Drawn, Drawn, Error, Error, Error, Drawn};
        for (int request = 1; request <= 10; ++request) {
            SCOPED_TRACE(std::string(fault.name) + ", request " + std::to_string(request));
            Machine m;
            const IconRun r = showIcon(m, [&](Dos& dos) {
                dos.injectDeviceFault(fault.criticalCode, fault.extendedError, request);
            });
            EXPECT_EQ(r.fired, request <= 9);
            const int want = request <= 9 ? answers[request - 1] : Drawn;
            EXPECT_EQ(r.result, want == Missing ? -1 : want == Error ? fault.iconError : 0);
            EXPECT_EQ(want == Drawn ? r.drawn : r.untouched, true);
            m.expectClean(request <= 9);
        }
    }
}

TEST(FaultInjection, ShowIconImageCutShortAtEveryByteDrawsNothing) {
    for (uint16_t arrived = 0; arrived < kIconImageBytes; ++arrived) {
        SCOPED_TRACE(std::to_string(arrived) + " bytes");
        Machine m;
        const IconRun r = showIcon(m, [&](Dos& dos) { dos.injectShortRead(arrived); });
        EXPECT_TRUE(r.fired);
        EXPECT_EQ(r.result, -1);
        EXPECT_TRUE(r.untouched);
        m.expectClean(false);
    }
}

// Closes the PC once the program has polled the mouse a few times: it has
// drawn its screen and stands in its loop.
const char* const kMissingLibrary = "tamo.gsl absent";

class ClosingHost : public FakeHost {
public:
    void service(Pc& pc, ReadPoint point) override {
        FakeHost::service(pc, point);
        if (reads[static_cast<int>(ReadPoint::Mouse)] >= 3) pc.requestClose();
    }
};

struct ProgramRun {
    bool fired = false;
    bool reachedLoop = false;
    int openHandles = -1;
    std::string error;
    std::string text;  // what the program printed in text mode
};
ProgramRun runProgram(const std::function<void(Dos&)>& arm) {
    TempDir dir;
    testing::writeTestLibrary(dir.path() / "tamo.gsl");
    ClosingHost host;
    std::string warnings;
    Pc pc(host, testing::fixedClock(host), std::make_unique<PosixDrive>(dir.path()), PcConfig{});
    arm(pc.dos());
    ProgramRun r;
    try {
        RunTamo(pc);
    } catch (const FatalError& e) {
        r.error = e.what();
    }
    r.fired = !pc.dos().faultArmed();
    r.reachedLoop = host.reads[static_cast<int>(ReadPoint::Mouse)] >= 3;
    r.openHandles = pc.dos().openHandleCount();
    r.text = host.text;
    return r;
}

TEST(FaultInjection, TheProgramKeepsRunningWhateverFaultItsLibraryMeets) {
    for (const DeviceFault& fault : kFaults) {
        int fired = 0;
        for (int request = 1;; ++request) {
            SCOPED_TRACE(std::string(fault.name) + ", request " + std::to_string(request));
            const ProgramRun r = runProgram([&](Dos& dos) {
                dos.injectDeviceFault(fault.criticalCode, fault.extendedError, request);
            });
            EXPECT_EQ(r.error, "");
            EXPECT_EQ(r.openHandles, 0);
            if (request == 1) {
                // The first request is the look for the library: not finding it
                // is the start-up's own way out, with its message.
                EXPECT_FALSE(r.reachedLoop);
                EXPECT_NE(r.text.find(kMissingLibrary), std::string::npos) << r.text;
            } else {
                EXPECT_TRUE(r.reachedLoop);
            }
            if (!r.fired) break;  // past the last file request of the run
            ++fired;
        }
        // Start-up alone fetches some forty pictures, each with several requests.
        EXPECT_GT(fired, 100);
        std::printf("%s met at %d requests of a run\n", fault.name, fired);
    }
}

TEST(FaultInjection, TheProgramKeepsRunningWhenAnyReadOfItsLibraryComesShort) {
    for (int read = 1;; ++read) {
        bool fired = false;
        for (const int arrivedBytes : {0, 1, 2, 3, 19, 100}) {
            const auto arrived = static_cast<uint16_t>(arrivedBytes);
            SCOPED_TRACE("read " + std::to_string(read) + ", " + std::to_string(arrived) +
                         " bytes");
            const ProgramRun r = runProgram([&](Dos& dos) { dos.injectShortRead(arrived, read); });
            EXPECT_EQ(r.error, "");
            EXPECT_TRUE(r.reachedLoop);
            EXPECT_EQ(r.openHandles, 0);
            fired = r.fired;
        }
        if (!fired) {
            std::printf("short reads met at %d reads of a run\n", read - 1);
            break;
        }
        ASSERT_LT(read, 5000) << "the run never ends its reads";
    }
}

}  // namespace
}  // namespace tamo
