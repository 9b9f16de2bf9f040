// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fatal error 5: a request that the screen, keyboard or clock refuses stops the
// program. Thrown by the platform services, caught in main() only.
#include <stdexcept>
#include <string>

namespace tamo {

inline constexpr const char* kFatalErrorMessage = "Appel de fonction interdit";

class FatalError : public std::runtime_error {
public:
    // `detail` says which request was refused; it goes to stderr beside the message.
    explicit FatalError(std::string detail)
        : std::runtime_error(kFatalErrorMessage), detail_(std::move(detail)) {}
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

}  // namespace tamo
