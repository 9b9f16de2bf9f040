// SPDX-License-Identifier: GPL-2.0-or-later
// A harness built without libFuzzer: replays every file of the folders given
// (the seed corpus and the inputs that once broke the code) through the
// harness, in name order. A fault aborts, as under the fuzzer; an empty set of
// inputs is a failure too, so a lost corpus cannot pass unseen. With
// --most-growth-mib=N, an input that makes the peak resident size grow by more
// than N MiB over what the program took before the first input fails as well.
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

long peakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    long mostGrowthKiB = -1;
    for (int i = 1; i < argc; ++i) {
        constexpr std::string_view kGrowth = "--most-growth-mib=";
        if (std::string_view(argv[i]).starts_with(kGrowth)) {
            mostGrowthKiB = std::stol(argv[i] + kGrowth.size()) * 1024;
            continue;
        }
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (const auto& e : fs::directory_iterator(argv[i]))
                if (e.is_regular_file()) inputs.push_back(e.path());
        } else if (fs::is_regular_file(argv[i], ec)) {
            inputs.emplace_back(argv[i]);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs found\n");
        return 1;
    }
    const long baseKiB = peakKiB();
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", input.filename().c_str(), bytes.size());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        if (mostGrowthKiB >= 0 && peakKiB() - baseKiB > mostGrowthKiB) {
            std::fprintf(stderr, "replay: %s took %ld KiB more than the program before it\n",
                         input.filename().c_str(), peakKiB() - baseKiB);
            return 1;
        }
    }
    std::printf("replay: %zu inputs, no fault\n", inputs.size());
    return 0;
}
