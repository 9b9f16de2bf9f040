// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Damaged copies of a small library for the readers' robustness tests: every
// prefix, and random flips of one to three bits (fixed seed), most of them in
// the count and directory, where they change the walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "libfile/GslFormat.h"

namespace tamo::testing {

// A picture entry and a raw one: two directory records, both kinds of entry.
inline std::vector<uint8_t> smallLibrary() {
    gsl::Pixels p{11, 3, {}};
    for (int i = 0; i < 33; ++i) p.colours.push_back(static_cast<uint8_t>(i % 16));
    return gsl::buildLibrary({{"pic.gmp", gsl::encodePicture(p)}, {"raw", {1, 2, 3, 4, 5}}});
}

// check(file, what) for every prefix of `library`, the empty file and the whole included.
template <class Check>
void forEveryPrefix(const std::vector<uint8_t>& library, Check check) {
    for (size_t n = 0; n <= library.size(); ++n) {
        check(std::vector<uint8_t>(library.begin(), library.begin() + static_cast<long>(n)),
              "first " + std::to_string(n) + " bytes");
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// check(file, what) for `rounds` copies of `library` with bits flipped.
template <class Check>
void forRandomBitFlips(const std::vector<uint8_t>& library, uint32_t seed, int rounds,
                       Check check) {
    std::mt19937 random(seed);
    const size_t directoryBytes = 2 + 2 * 20;  // the count and two records
    for (int round = 0; round < rounds; ++round) {
        std::vector<uint8_t> file = library;
        std::string what = "flipped";
        const int flips = 1 + static_cast<int>(random() % 3);
        for (int f = 0; f < flips; ++f) {
            const size_t span = random() % 4 ? directoryBytes : file.size();
            const size_t at = random() % span;
            const int bit = static_cast<int>(random() % 8);
            file[at] = static_cast<uint8_t>(file[at] ^ (1 << bit));
            what += " byte " + std::to_string(at) + " bit " + std::to_string(bit);
        }
        check(file, what);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace tamo::testing
