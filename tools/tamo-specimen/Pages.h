// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The specimen: every text routine once, with a sample of its own, laid out
// on as many labelled 640x480 pages as it takes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tamo::specimen {

struct Sample {
    std::string_view routine;
    std::string text;
    int16_t dx = 0, dy = 0;
    std::vector<int16_t> further;
};

// One sample for each routine of the catalogue, in its order.
const std::vector<Sample>& samples();

// Writes page-01.png, page-02.png ... into `dir` (made if need be) and
// returns how many pages there are.
int writeSpecimenPages(const std::filesystem::path& dir);

}  // namespace tamo::specimen
