// SPDX-License-Identifier: GPL-2.0-or-later
// seconds-judge LIBRARY SAMPLES: the verdict on a watch of the seconds that
// another program sampled (the page's, in tests/web/web_seconds_test.py), read
// against headless screenshots taken on LIBRARY (a folder holding tamo.gsl)
// and judged as the window's watches are (support/SecondsWatch.h). Prints the
// summary; exit 0 when the samples show no fault, 1 when they do, 2 when the
// digits could not be taken.
#include <cstdio>

#include "support/SecondsWatch.h"

int main(int argc, char** argv) {
    using namespace tamo::testing;
    if (argc != 3) {
        std::fprintf(stderr, "usage: seconds-judge LIBRARY SAMPLES\n");
        return 2;
    }
    const SecondsReader reader = SecondsReader::fromHeadless(argv[1]);
    if (!reader.ready()) {
        std::fprintf(stderr, "seconds-judge: the headless run's digits could not be taken\n");
        return 2;
    }
    const SecondsVerdict verdict = judgeSeconds(readSecondsSamples(argv[2]), reader);
    std::printf("%s\n", verdict.summary().c_str());
    return verdict.faults.empty() ? 0 : 1;
}
