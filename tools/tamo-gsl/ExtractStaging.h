// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where tamo-gsl extract writes: a hidden folder of its own
// (.tamo-gsl-extract-XXXXXX), moved into place once every file is in it, so
// that a run that fails, or is asked to end, leaves nothing half made. A
// destination that does not exist yet is the hidden folder, made beside it and
// renamed; into one that exists, the hidden folder is made inside it and the
// files are renamed out of it one by one.
//
// - The folder the hidden one is made in and the hidden folder itself are
//   opened once; every file, rename, flush and removal after that goes through
//   those descriptors (openat, renameat, fstatat, never a path), the hidden
//   folder opened without following a link and taken only when it is a folder
//   of this user's with nothing in it. A name swapped for a link meanwhile
//   (one who can write beside the destination can do that) is refused: no byte
//   goes anywhere but into the folder this run made.
// - The run holds a lock (flock) on its hidden folder while it lives. Each run
//   removes the hidden folders of this user's beside its own whose lock is
//   free: those of runs that were killed (SIGKILL, a crash), as the atomic
//   writer does with the copies its writers leave.
// - The files are written without a flush each; one flush of their file
//   system (syncfs) before they are put in place makes all of them, and the
//   hidden folder's names, reach the disk, and one of the destination's folder
//   after the rename makes the new names reach it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/Fd.h"
#include "common/SignalsHeld.h"

namespace tamo::gsltool {

class ExtractStaging {
public:
    // The hidden folder's name: this prefix and six of [A-Za-z0-9].
    static constexpr const char* kPrefix = ".tamo-gsl-extract-";

    // "out/" is the folder out, not a name inside it. Makes the folders above
    // a new destination (removed again when the run fails). Throws ToolError.
    explicit ExtractStaging(const std::filesystem::path& dir);
    ~ExtractStaging();
    ExtractStaging(const ExtractStaging&) = delete;
    ExtractStaging& operator=(const ExtractStaging&) = delete;

    // `bytes` as the file `name` of the hidden folder; a failure is said of
    // the file in the destination, where the user looks for it.
    void write(const std::string& name, std::span<const uint8_t> bytes);
    // Everything written: flushed, into place, and nothing of the hidden
    // folder left. Throws ToolError when a signal waits (nothing then moved).
    void commit(const SignalsHeld& held);

private:
    void makeHidden();
    void removeHidden();
    bool hiddenStillNamed() const;
    void commitNew();
    void commitInto(int dest);

    std::filesystem::path dir_;
    bool existed_ = false;
    std::vector<std::filesystem::path> made_;  // folders made above dir_, nearest first
    Fd base_;    // the folder the hidden one is in: dir_, or the one above it
    Fd hidden_;  // the hidden folder, locked
    std::string hiddenName_;
    std::vector<std::string> written_;
    bool done_ = false;
};

// Removes from `folder` every hidden folder of an extract (kPrefix and six
// letters) other than `keep` that is this user's and whose lock is free, with
// the files in it. Best effort: what cannot be removed stays.
void sweepKilledExtracts(int folder, const std::string& keep);

}  // namespace tamo::gsltool
