/*
 * Reads the host's steady and wall clocks and sleeps, all in microseconds.
 */
#include "host/HostTime.h"

#include <time.h>

namespace tamo {

int64_t hostSteadyMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t hostLocalWallMicros() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    time_t seconds = ts.tv_sec;
    localtime_r(&seconds, &local);
    return (int64_t(ts.tv_sec) + local.tm_gmtoff) * 1000000 + ts.tv_nsec / 1000;
}

void hostSleepMicros(int64_t micros) {
    if (micros <= 0) return;
    timespec ts{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
    // A signal cuts nanosleep short and leaves the remaining time in ts, so the next pass sleeps
    // only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace tamo
