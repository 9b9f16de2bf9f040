// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Checks run as a user who may read a file but not write it, while the file
// keeps a write bit for someone, so DOS sees no read-only attribute on it: an
// installed file owned by root, as every other user meets it.
//
// Root may write any file, so under root the check runs in a child process as
// nobody, over a file owned by root with mode 0644. Any other user keeps its own
// identity and meets a file of its own with mode 0466 (write bits for group and
// others, none for the owner).
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/InChild.h"

namespace tamo::testing {

inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNobodyGid = 65534;

inline bool testsRunAsRoot() {
    return ::geteuid() == 0;
}

// Gives `file` a mode under which the checks below may read it but not write
// it, with a write bit left for someone; true when it could.
inline bool keepFromWriting(const std::filesystem::path& file) {
    return ::chmod(file.c_str(), testsRunAsRoot() ? 0644 : 0466) == 0;
}

// Lets the checks' user into `dir` (a folder from mkdtemp is 0700); with
// `writable`, lets it create files there too.
inline bool letIn(const std::filesystem::path& dir, bool writable = false) {
    return ::chmod(dir.c_str(), writable ? 01777 : 0755) == 0;
}

// The words to put before a command line so that the program runs as that user.
inline std::vector<std::string> withoutWriteAccessCommand() {
    if (!testsRunAsRoot()) return {};
    return {"setpriv", "--reuid=" + std::to_string(kNobodyUid),
            "--regid=" + std::to_string(kNobodyGid), "--clear-groups"};
}

// Runs `check` in a child process as that user and hands back what it returned
// (nullopt when the child could not switch user or did not end normally). The
// result travels through a pipe, so it must be a plain value.
template <class Check>
auto runWithoutWriteAccess(Check check) -> std::optional<decltype(check())> {
    return runInChild(check, [] {
        return !testsRunAsRoot() || (::setgroups(0, nullptr) == 0 && ::setgid(kNobodyGid) == 0 &&
                                     ::setuid(kNobodyUid) == 0);
    });
}

}  // namespace tamo::testing
