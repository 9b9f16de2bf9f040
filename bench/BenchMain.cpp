// SPDX-License-Identifier: GPL-2.0-or-later
// The one main() of tamo-bench; every other file here only registers benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
