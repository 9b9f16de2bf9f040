// SPDX-License-Identifier: GPL-2.0-or-later
// The file routines: exact status codes at their edges, the frame's
// critical-error vector, and the code tables as the routines report them.
#include <array>
#include <functional>
#include <ostream>
#include <string>

#include "ToolkitFixture.h"

namespace tamo::testing {
namespace {

// Checks the file routines against an emulated DOS, mostly by the status code they leave. A table
// pairs each case with a lambda that works through Env, and one test runs it, compares the last
// status and makes sure the caller's critical-error vector is back. Failures are queued in the
// emulated DOS and met by a later request, so where a case arms one decides which routine fails.
// Further tests send single codes through an open, then call the inner pieces directly, inside a
// BeginStep and EndStep pair or a CallFrame.
constexpr FarPointer kSentinelVector{0x0070, 0x0123};

// What a case may touch. The table is built before any fixture exists, so its lambdas cannot
// capture these objects and get them here by reference, for the length of one call.
struct Env {
    TempDir& dir;
    Pc& pc;
    DosFiles& files;

    // Opens a file that must open.
    int16_t open(const std::string& name) {
        // Neither a handle nor the -1 of a failed open, so an output left unwritten fails the
        // check below. Handles 0 to 4 belong to the standard devices, hence at least 5.
        int16_t handle = -7;
        files.FileOpen(name, handle);
        EXPECT_EQ(files.FileErrorCode(), 0) << name;
        EXPECT_GE(handle, 5) << name;
        return handle;
    }
    // Moves by 0 from the current place, which reports the position without changing it. It asks
    // DOS directly, so the status left by the last file routine stays as it was.
    int32_t position(int16_t handle) {
        return static_cast<int32_t>(pc.dos().seek(static_cast<uint16_t>(handle), 1, 0).value);
    }
};

struct FileCase {
    const char* name;
    // Runs the routines; the status after the last one is checked by the test.
    std::function<void(Env&)> act;
    // The status after the last routine of `act`. Earlier ones are overwritten by later calls, so
    // a case has to check those itself.
    int16_t status;
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name << ", status " << c.status;
}

const std::string kTwoLines = std::string("AB\r\nCD");  // 65 66 13 10 67 68

// Each row gives a name, the steps and the final status. A row that ends with a close therefore
// states the status of that close and not of the step it is about.
const FileCase kFileCases[] = {
    {"ReadOnlyFileRefusedForReadWrite",
     [](Env& e) {
         e.dir.write("locked.dat", "data");
         e.dir.makeReadOnly("locked.dat");
         // Looks like a usable handle, so the -1 expected below has to be written by the failing
         // open.
         int16_t handle = 9;
         e.files.FileOpen("locked.dat", handle);
         EXPECT_EQ(handle, -1);
     },
     75},
    {"NameOf78CharactersAccepted",
     [](Env& e) {
         const std::string name = std::string(74, 'n') + ".dat";
         e.dir.write(name, "x");
         const int16_t handle = e.open(name);
         e.files.FileClose(handle);
     },
     0},
    {"NameOf79CharactersRefusedWithoutDos",
     [](Env& e) {
         const std::string name = std::string(75, 'n') + ".dat";
         e.dir.write(name, "x");
         // Armed as a detector: the open with the long name must not use it up, and the open of
         // other.dat must.
         e.pc.dos().injectError(doserr::kAccessDenied, doserr::kAccessDenied);
         int16_t handle = 9;
         e.files.FileOpen(name, handle);
         EXPECT_EQ(handle, -1);
         // The injected failure is still waiting: the refusal made no request.
         e.dir.write("other.dat", "x");
         int16_t other = 9;
         e.files.FileOpen("other.dat", other);
         // 75 is what access denied turns into, so the queued failure was met here and not by the
         // first open.
         EXPECT_EQ(e.files.FileErrorCode(), 75);
         // Repeats the refused open because the test checks the last status, which would otherwise
         // be the 75 of other.dat.
         e.files.FileOpen(name, handle);
     },
     64},
    {"EmptyNameRefused",
     [](Env& e) {
         int16_t handle = 9;
         e.files.FileOpen("", handle);
         EXPECT_EQ(handle, -1);
     },
     64},
    {"MissingFile",
     [](Env& e) {
         int16_t handle = 9;
         e.files.FileOpen("absent.dat", handle);
         EXPECT_EQ(handle, -1);
     },
     53},
    {"MissingFolder",
     [](Env& e) {
         int16_t handle = 9;
         e.files.FileOpen("nowhere\\absent.dat", handle);
         EXPECT_EQ(handle, -1);
     },
     76},
    {"NameMatchedWithoutRegardToCase",
     [](Env& e) {
         e.dir.write("tamo.gsl", "GSL");
         const int16_t handle = e.open("TAMO.gsl");
         EXPECT_EQ(handle, 5);  // the first handle after the five standard devices
         // FileReadString asks for as many bytes as the string is long, so the string gets its
         // size before the call.
         std::string text(3, ' ');
         e.files.FileReadString(handle, text);
         EXPECT_EQ(text, "GSL");
     },
     0},
    {"CloseOfHandle4RefusedWithoutDos",
     [](Env& e) {
         e.dir.write("a.dat", "x");
         const int16_t handle = e.open("a.dat");
         // These handles belong to the standard devices, and the toolkit refuses to close them
         // before asking DOS.
         for (const int16_t refused : std::initializer_list<int16_t>{4, 3, 0}) {
             e.pc.dos().injectError(doserr::kInvalidFunction, 0);
             e.files.FileClose(refused);
             EXPECT_EQ(e.files.FileErrorCode(), 52) << refused;
             // The injected failure meets the next real request instead.
             e.files.FileClose(handle);
             // 127 is the status for the queued invalid-function error, which shows that the
             // refused close left it waiting.
             EXPECT_EQ(e.files.FileErrorCode(), 127) << refused;
         }
         // The failed closes above left the handle open, so this one, with nothing queued,
         // succeeds and gives the final 0.
         e.files.FileClose(handle);
     },
     0},
    {"CloseOfUnknownHandle",
     [](Env& e) { e.files.FileClose(-1); },  // 65535 unsigned: DOS's own refusal
     52},
    {"CloseAfterFailedReadReportsTheClose",
     [](Env& e) {
         e.dir.write("twelve.dat", "ABCDEFGHIJKL");
         const int16_t handle = e.open("twelve.dat");
         std::array<char, 20> bytes{};
         // Asks for 20 bytes of a 12-byte file, so the read comes up short and sets the error that
         // the close must replace.
         uint16_t count = 20;
         e.files.FileRead(handle, bytes.data(), count);
         EXPECT_EQ(e.files.FileErrorCode(), 62);
         EXPECT_EQ(e.files.FileErrorFlag(), -1);
         // Each routine reports for itself alone: a program has to look at the status of a read
         // before it closes the file.
         e.files.FileClose(handle);
         EXPECT_EQ(e.files.FileErrorFlag(), 0);
     },
     0},
    {"ShortReadKeepsTheBytesThatArrived",
     [](Env& e) {
         e.dir.write("twelve.dat", "ABCDEFGHIJKL");
         const int16_t handle = e.open("twelve.dat");
         // The filler shows how far the read wrote: 12 letters arrive and the last 8 marks stay.
         std::string bytes(20, '#');
         uint16_t count = 20;
         e.files.FileRead(handle, bytes.data(), count);
         EXPECT_EQ(bytes, "ABCDEFGHIJKL########");
         EXPECT_EQ(count, 20);  // no count is given back
         // The file position still moved by the bytes that arrived, so a retry would start at the
         // end of the file.
         EXPECT_EQ(e.position(handle), 12);
     },
     62},
    {"ReadOfZeroBytesRefused",
     [](Env& e) {
         e.dir.write("a.dat", "x");
         const int16_t handle = e.open("a.dat");
         char byte = '#';
         uint16_t count = 0;
         e.files.FileRead(handle, &byte, count);
         // The refusal comes before anything is read: the byte keeps its mark and the position
         // stays at 0.
         EXPECT_EQ(byte, '#');
         EXPECT_EQ(e.position(handle), 0);
     },
     83},
    {"ReadStringOfEmptyStringRefused",
     [](Env& e) {
         e.dir.write("a.dat", "x");
         const int16_t handle = e.open("a.dat");
         // The length of the string is the byte count, so an empty one is the same request as a
         // count of zero and gets the same status.
         std::string text;
         e.files.FileReadString(handle, text);
     },
     83},
    {"ReadArrayFromSeekPosition",
     [](Env& e) {
         e.dir.write("twelve.dat", "ABCDEFGHIJKL");
         const int16_t handle = e.open("twelve.dat");
         e.files.FileSeek(handle, 8);
         EXPECT_EQ(e.files.FileErrorCode(), 0);
         // The read goes to the second element, which leaves a zero at each end to reveal a write
         // outside the four bytes asked for.
         std::array<uint8_t, 6> words{};
         uint16_t count = 4;
         e.files.FileReadArray(handle, words.data() + 1, count);
         // Offset 8 counts from the start of the file, so the read begins at the ninth letter, I.
         EXPECT_EQ(words, (std::array<uint8_t, 6>{0, 'I', 'J', 'K', 'L', 0}));
     },
     0},
    {"ReadOnBadHandle",
     [](Env& e) {
         char byte = 0;
         uint16_t count = 1;
         e.files.FileRead(42, &byte, count);
     },
     52},
    {"SeekOnHandle0Refused", [](Env& e) { e.files.FileSeek(0, 5); }, 52},
    {"ReadLineOverTwoLines",
     [](Env& e) {
         e.dir.write("lines.txt", kTwoLines);
         const int16_t handle = e.open("lines.txt");
         // The size of the buffer is the most that one call reads, and its contents do not matter.
         std::string buffer(10, ' ');
         EXPECT_EQ(e.files.FileReadLine(handle, buffer), "AB");
         EXPECT_EQ(e.files.FileErrorCode(), 0);
         // The buffer takes in all six bytes, more than the first line. The routine then moves
         // back to just behind the line end: two letters, CR and LF make 4.
         EXPECT_EQ(e.position(handle), 4);
         // The last line has no line end; running into the end of the file after some text is no
         // error.
         EXPECT_EQ(e.files.FileReadLine(handle, buffer), "CD");
         EXPECT_EQ(e.files.FileErrorCode(), 0);
         // Now nothing at all is left to read, and that is what gives 62.
         EXPECT_EQ(e.files.FileReadLine(handle, buffer), "");
     },
     62},
    {"ReadLineLongerThanTheBuffer",
     [](Env& e) {
         e.dir.write("long.txt", "ABCDEFGHIJ\r\n");
         const int16_t handle = e.open("long.txt");
         std::string buffer(4, ' ');
         // No line end within four bytes: the part that fits is returned along with status 83, and
         // the position stays behind it, so the next call goes on with EFGH. A caller can join the
         // pieces as long as it sees 83.
         EXPECT_EQ(e.files.FileReadLine(handle, buffer), "ABCD");
         EXPECT_EQ(e.files.FileErrorCode(), 83);
         EXPECT_EQ(e.position(handle), 4);
         EXPECT_EQ(e.files.FileReadLine(handle, buffer), "EFGH");
     },
     83},
    {"ReadLineCarriageReturnAsLastByteRead",
     [](Env& e) {
         e.dir.write("lines.txt", kTwoLines);
         const int16_t handle = e.open("lines.txt");
         // Three bytes are A, B and CR, so the LF is not in the buffer. It must still be skipped,
         // or the second call would not begin at CD.
         std::string buffer(3, ' ');
         EXPECT_EQ(e.files.FileReadLine(handle, buffer), "AB");
         EXPECT_EQ(e.files.FileErrorCode(), 0);
         EXPECT_EQ(e.files.FileReadLine(handle, buffer), "CD");
     },
     0},
    {"ReadLineDropsEndOfFileMark",
     [](Env& e) {
         // The mark 1Ah is dropped both in front of a line end and at the end of the file.
         e.dir.write("marks.txt", std::string("AB\x1a\r\nCD\x1a"));
         const int16_t handle = e.open("marks.txt");
         std::string buffer(10, ' ');
         EXPECT_EQ(e.files.FileReadLine(handle, buffer), "AB");
         EXPECT_EQ(e.files.FileReadLine(handle, buffer), "CD");
     },
     0},
    {"ReadLineWithEmptyBufferKeepsThePreviousResult",
     [](Env& e) {
         e.dir.write("lines.txt", kTwoLines);
         const int16_t handle = e.open("lines.txt");
         std::string buffer(10, ' ');
         const std::string_view first = e.files.FileReadLine(handle, buffer);
         std::string empty;
         // An empty buffer leaves no room to read, so the call fails and hands back the earlier
         // view, with the same address and text. The status is the sole sign that this is not a
         // new line.
         const std::string_view again = e.files.FileReadLine(handle, empty);
         EXPECT_EQ(again.data(), first.data());
         EXPECT_EQ(again, "AB");
         EXPECT_EQ(e.position(handle), 4);
     },
     83},
    {"DriveNotReadyDuringOpen",
     [](Env& e) {
         e.dir.write("a.dat", "x");
         e.pc.dos().injectDeviceFault(criterr::kDriveNotReady, 21);
         int16_t handle = 9;
         e.files.FileOpen("a.dat", handle);
         EXPECT_EQ(handle, -1);
         // The failed open must not leave a handle behind in DOS.
         EXPECT_EQ(e.pc.dos().openHandleCount(), 0);
     },
     71},
    {"DriveNotReadyDuringRead",
     [](Env& e) {
         e.dir.write("a.dat", "xyz");
         const int16_t handle = e.open("a.dat");
         // Armed after the open, so that the read is the request that meets it.
         e.pc.dos().injectDeviceFault(criterr::kDriveNotReady, 21);
         std::string text(3, ' ');
         e.files.FileReadString(handle, text);
     },
     71},
    {"WriteProtectDuringReadLine",
     [](Env& e) {
         e.dir.write("lines.txt", kTwoLines);
         const int16_t handle = e.open("lines.txt");
         e.pc.dos().injectDeviceFault(criterr::kWriteProtect, 19);
         std::string buffer(10, ' ');
         EXPECT_EQ(e.files.FileReadLine(handle, buffer), "");
     },
     70},
    {"FaultDuringReadLineMove",
     [](Env& e) {
         e.dir.write("lines.txt", kTwoLines);
         const int16_t handle = e.open("lines.txt");
         // The third argument lets the fault wait for the second request. FileReadLine reads first
         // and then moves back to the end of the line, so the read succeeds and the move fails.
         e.pc.dos().injectDeviceFault(criterr::kGeneralFailure, 31, 2);  // the seek
         std::string buffer(10, ' ');
         // The text had already been read, but a failed move leaves the position wrong for the
         // next line, so the line is not given out.
         EXPECT_EQ(e.files.FileReadLine(handle, buffer), "");
     },
     57},
    {"FaultDuringSeekAndClose",
     [](Env& e) {
         e.dir.write("a.dat", "xyz");
         const int16_t handle = e.open("a.dat");
         // Two different faults in a row, one for each routine. The 71 at the end shows that the
         // close neither kept the 68 of the seek nor skipped its own fault.
         e.pc.dos().injectDeviceFault(criterr::kUnknownUnit, 20);
         e.files.FileSeek(handle, 1);
         EXPECT_EQ(e.files.FileErrorCode(), 68);
         e.pc.dos().injectDeviceFault(criterr::kDriveNotReady, 21);
         e.files.FileClose(handle);
     },
     71},
    {"SharingViolationOnOpen",
     [](Env& e) {
         e.dir.write("a.dat", "x");
         // The first value is the error the request returns and the second the extended error DOS
         // gives when asked. The open looks behind access denied and reports 86 in place of the
         // plain 75.
         e.pc.dos().injectError(doserr::kAccessDenied, doserr::kSharingViolation);
         int16_t handle = 9;
         e.files.FileOpen("a.dat", handle);
         EXPECT_EQ(handle, -1);
     },
     86},
    {"LockViolationOnOpen",
     [](Env& e) {
         e.dir.write("a.dat", "x");
         e.pc.dos().injectError(doserr::kAccessDenied, doserr::kLockViolation);
         int16_t handle = 9;
         e.files.FileOpen("a.dat", handle);
     },
     85},
    {"SharingViolationNotAskedBeforeDos3",
     [](Env& e) {
         // The request for the extended error came with DOS 3, so under 2.11 the open must not
         // rely on it and stays with the 75 of access denied.
         e.pc.dos().setVersion(2, 11);
         e.dir.write("a.dat", "x");
         e.pc.dos().injectError(doserr::kAccessDenied, doserr::kSharingViolation);
         int16_t handle = 9;
         e.files.FileOpen("a.dat", handle);
     },
     75},
    {"SharingViolationBehindCriticalError",
     [](Env& e) {
         e.dir.write("a.dat", "x");
         // The device fault alone would give 57, as in the case with the failed move. The extended
         // error behind it names a sharing violation and takes precedence.
         e.pc.dos().injectDeviceFault(criterr::kGeneralFailure, doserr::kSharingViolation);
         int16_t handle = 9;
         e.files.FileOpen("a.dat", handle);
         EXPECT_EQ(handle, -1);
     },
     86},
    {"LockViolationBehindCriticalError",
     [](Env& e) {
         e.dir.write("a.dat", "x");
         const int16_t handle = e.open("a.dat");
         // The same precedence holds for a read, so it is not special to opening a file.
         e.pc.dos().injectDeviceFault(criterr::kGeneralFailure, doserr::kLockViolation);
         char byte = 0;
         uint16_t count = 1;
         e.files.FileRead(handle, &byte, count);
     },
     85},
    {"CriticalErrorBeforeDos3UsesItsOwnCode",
     [](Env& e) {
         e.pc.dos().setVersion(2, 11);
         e.dir.write("a.dat", "x");
         // The extended error is set but cannot be asked for under 2.11, so the status comes from
         // the drive-not-ready fault itself.
         e.pc.dos().injectDeviceFault(criterr::kDriveNotReady, doserr::kSharingViolation);
         int16_t handle = 9;
         e.files.FileOpen("a.dat", handle);
     },
     71},
};

class FileRoutineCase : public ToolkitTest, public ::testing::WithParamInterface<FileCase> {};

// Checks what holds after each routine whatever its outcome: the flag agrees with the code, and
// the caller's vector is untouched.
TEST_P(FileRoutineCase, ReportsItsStatusAndPutsTheCriticalVectorBack) {
    build();
    int sentinelCalls = 0;
    pc->interrupts().set(0x24, {kSentinelVector, [&](Registers&) { ++sentinelCalls; }});
    // Made after build(), because pc and files are dereferenced here.
    Env env{dir, *pc, *files};
    GetParam().act(env);
    EXPECT_EQ(files->FileErrorCode(), GetParam().status);
    EXPECT_EQ(files->FileErrorFlag(), GetParam().status != 0 ? -1 : 0);
    // Faults were the toolkit's to handle, and the vector it found is back.
    EXPECT_EQ(sentinelCalls, 0);
    EXPECT_EQ(pc->interrupts().get(0x24).address, kSentinelVector);
    // Raises the interrupt by hand: a matching address alone would not show that the handler
    // behind it came back too. The count of 1 is this call.
    Registers regs;
    pc->interrupts().raise(0x24, regs);
    EXPECT_EQ(sentinelCalls, 1);
    // A flag left set would make the next request look as if it had met a critical error.
    EXPECT_EQ(files->state().criticalErrorFlag, 0);
}

INSTANTIATE_TEST_SUITE_P(Edges, FileRoutineCase, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The code tables, as an open reports them ---------------------------------

struct CodeCase {
    // Shared by two tables that number their errors separately: 2 is 53 as a DOS error and 71 as a
    // critical error.
    uint16_t code;
    int16_t status;
};

void PrintTo(const CodeCase& c, std::ostream* out) {
    *out << "code " << c.code << ", status " << c.status;
}

// Uses both numbers, giving names such as Code2Status53, since test names must be unique and made
// of letters, digits or underscores.
std::string codeCaseName(const ::testing::TestParamInfo<CodeCase>& info) {
    return "Code" + std::to_string(info.param.code) + "Status" + std::to_string(info.param.status);
}

class DosErrorCase : public ToolkitTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(DosErrorCase, MapsThroughTheDosErrorTable) {
    build();
    dir.write("a.dat", "x");
    // The extended error repeats the error itself, so there is nothing to refine and access denied
    // keeps its 75.
    pc->dos().injectError(GetParam().code, GetParam().code);
    int16_t handle = 9;
    files->FileOpen("a.dat", handle);
    EXPECT_EQ(files->FileErrorCode(), GetParam().status);
    EXPECT_EQ(handle, -1);
}

// A code of the table, access denied (the one an open refines, here left as it
// is), and codes past the table's end, the widest among them.
INSTANTIATE_TEST_SUITE_P(Table, DosErrorCase,
                         ::testing::Values(CodeCase{2, 53}, CodeCase{5, 75}, CodeCase{34, 127},
                                           CodeCase{0xFFFF, 127}),
                         codeCaseName);

class CriticalErrorCase : public ToolkitTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(CriticalErrorCase, MapsThroughTheCriticalErrorTable) {
    build();
    dir.write("a.dat", "x");
    // An extended error of 0 names no sharing or lock violation, so the status comes from the
    // critical code alone. The cast suits the 8-bit code of a device fault.
    pc->dos().injectDeviceFault(static_cast<uint8_t>(GetParam().code), 0);
    int16_t handle = 9;
    files->FileOpen("a.dat", handle);
    EXPECT_EQ(files->FileErrorCode(), GetParam().status);
    EXPECT_EQ(handle, -1);
}

// A code of the table and one past its end.
INSTANTIATE_TEST_SUITE_P(Table, CriticalErrorCase,
                         ::testing::Values(CodeCase{2, 71}, CodeCase{0xFF, 127}), codeCaseName);

// --- The handler answers "ignore" and only records --------------------------

TEST_F(ToolkitTest, CriticalErrorHandlerAnswersIgnore) {
    build();
    dir.write("a.dat", "x");
    // Puts the toolkit's handler on the vector until EndStep. The argument decides how WrappedCall
    // tells of a critical error: true sets criticalExit, false marks the request itself as failed.
    files->BeginStep(true);
    EXPECT_EQ(pc->interrupts().get(0x24).address, DosFiles::kCriticalHandlerAddress);
    pc->dos().injectDeviceFault(criterr::kDriveNotReady, 21);
    DosResult result;
    // Starts opposite to the expected value, so WrappedCall has to write it.
    bool criticalExit = false;
    EXPECT_FALSE(
        files->WrappedCall([&] { return pc->dos().open("a.dat", 2); }, result, criticalExit));
    // Ends the step before the checks: the status must outlive it, while the critical-error flag
    // must not.
    files->EndStep();
    EXPECT_EQ(pc->dos().lastCriticalAction(), 0);  // DOS handed AL = drive 2 in
    EXPECT_TRUE(criticalExit);
    EXPECT_EQ(files->FileErrorCode(), 71);
    EXPECT_EQ(files->state().criticalErrorFlag, 0);
}

TEST_F(ToolkitTest, WrappedCallWithoutErrorExitMarksTheRequestFailed) {
    build();
    dir.write("a.dat", "x");
    files->BeginStep(false);
    // Queued inside the step, so the toolkit's handler is already in place when the fault comes.
    pc->dos().injectDeviceFault(criterr::kWriteProtect, 19);
    DosResult result;
    bool criticalExit = true;
    EXPECT_FALSE(
        files->WrappedCall([&] { return pc->dos().open("a.dat", 2); }, result, criticalExit));
    EXPECT_FALSE(criticalExit);
    // With no separate exit, the carry is how the caller of WrappedCall learns of the fault, as
    // from an ordinary DOS error.
    EXPECT_TRUE(result.carry);
    EXPECT_EQ(files->FileErrorCode(), 70);
    files->EndStep();
}

TEST_F(ToolkitTest, SetFileErrorCodeSetsAndClears) {
    build();
    // The flag follows the code: a non-zero code sets it to -1 and 0 clears it.
    files->SetFileErrorCode(76);
    EXPECT_EQ(files->FileErrorFlag(), -1);
    EXPECT_EQ(files->FileErrorCode(), 76);
    files->SetFileErrorCode(0);
    EXPECT_EQ(files->FileErrorFlag(), 0);
}

// --- Pieces the program does not call ---------------------------------------

TEST(ExtendedFcb, HoldsFlagAttributeAndWildName) {
    // An extended FCB puts the flag byte 0xFF in front and the attribute at offset 6, ahead of the
    // drive and name of an ordinary FCB.
    const auto fcb = DosFiles::PrepareExtendedFcb(0x16);
    for (size_t i = 0; i < fcb.size(); ++i) {
        uint8_t expected = 0;
        if (i == 0) expected = 0xFF;
        if (i == 6) expected = 0x16;
        // Offsets 8 to 18 are the eleven characters of an 8.3 name, all wildcards, so the search
        // matches any name. The bytes not named here must be zero.
        if (i >= 8 && i < 19) expected = '?';
        EXPECT_EQ(fcb[i], expected) << "offset " << i;
    }
}

TEST_F(ToolkitTest, AccessDeniedRefinements) {
    build();
    dir.write("plain.dat", "x");
    dir.write("locked.dat", "x");
    dir.makeReadOnly("locked.dat");
    // The refinements ask DOS about the file, so they run inside a frame, which lasts until the
    // end of the test.
    DosFiles::CallFrame frame(*files, true);
    // The results are the toolkit's own condition numbers and not status codes. 5 is plain access
    // denied and stays when the attributes explain nothing; a read-only file gives 32 and a
    // missing one 22.
    EXPECT_EQ(files->RefineAccessDeniedForAttributes("plain.dat"), 5);
    EXPECT_EQ(files->RefineAccessDeniedForAttributes("locked.dat"), 32);
    EXPECT_EQ(files->RefineAccessDeniedForAttributes("absent.dat"), 22);
    // Here the existence of the file is itself the reason for the refusal, so a file that is there
    // gives 20 and a missing one keeps 5.
    EXPECT_EQ(files->RefineAccessDeniedForExistence("plain.dat"), 20);
    EXPECT_EQ(files->RefineAccessDeniedForExistence("absent.dat"), 5);
}

TEST_F(ToolkitTest, DosErrorRefinement) {
    build();
    dir.write("a.dat", "x");
    struct Row {
        uint16_t extended;
        uint16_t error;
        uint16_t condition;
    };
    // Error 1 gives 29 even with extended error 32 behind it, so it is decided first. After that,
    // 32 gives 31 and 33 gives 30, and the other rows come to 5.
    for (const Row row : {Row{0, 1, 29}, Row{32, 1, 29}, Row{32, 5, 31}, Row{33, 3, 30},
                          Row{2, 2, 5}, Row{5, 5, 5}}) {
        DosFiles::CallFrame frame(*files, true);
        // Leave the extended error behind a failed request.
        pc->dos().injectError(row.error, row.extended);
        // Its result is dropped: the request is made so that DOS holds the extended error which
        // RefineDosError then asks for.
        pc->dos().open("a.dat", 2);
        EXPECT_EQ(files->RefineDosError(row.error), row.condition)
            << row.error << "/" << row.extended;
    }
}

}  // namespace
}  // namespace tamo::testing
