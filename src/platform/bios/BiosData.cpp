// SPDX-License-Identifier: GPL-2.0-or-later
// The BIOS data area at 0040:0000 and the adapter profiles detection sees.
#include <algorithm>
#include <cstdint>

#include "platform/Pc.h"
#include "platform/bios/Bios.h"

namespace tamo {

namespace {
// The timer chip counts 1193182 Hz and interrupts every 65536 counts: 18.2065 ticks a second.
constexpr uint64_t kPitHz = 1193182;
constexpr uint64_t kPitDivisor = 65536;
// The count starts at the run's start and wraps at 1800B0h, as at midnight.
constexpr uint32_t kTicksPerDay = 0x1800B0;
}  // namespace

std::optional<AdapterProfile> parseAdapterProfile(std::string_view name) {
    if (name == "vga") return AdapterProfile::Vga;
    if (name == "ega") return AdapterProfile::Ega;
    if (name == "mcga") return AdapterProfile::Mcga;
    if (name == "vga+hercules") return AdapterProfile::VgaHercules;
    if (name == "none") return AdapterProfile::None;
    return std::nullopt;
}

Bios::Bios(Pc& pc, AdapterProfile profile) : pc_(pc), profile_(profile) {
    pc_.vga().setHerculesPresent(profile == AdapterProfile::VgaHercules);
    pc_.interrupts().set(intvec::kGraphicsFont, InterruptVector{kFont8x8Address, {}});
}

uint16_t Bios::crtControllerPort() const {
    // Without a colour adapter the BIOS found only the monochrome CRT controller.
    return profile_ == AdapterProfile::None ? 0x3B4 : 0x3D4;
}

uint32_t Bios::timerTicks() {
    pc_.readPoint(ReadPoint::Timer);
    return static_cast<uint32_t>(ticksAt(pc_.host().monotonicMicros()) % kTicksPerDay);
}

uint64_t Bios::ticksAt(int64_t micros) {
    const uint64_t elapsed = micros > 0 ? static_cast<uint64_t>(micros) : 0;
    // ticks = micros * 1193182 / (65536 * 10^6), split so that the product cannot overflow.
    const uint64_t seconds = elapsed / 1000000;
    const uint64_t rest = elapsed % 1000000;
    return (seconds * kPitHz + rest * kPitHz / 1000000) / kPitDivisor;
}

int64_t Bios::nextTickMicros(int64_t micros) {
    const uint64_t next = ticksAt(micros) + 1;
    // The first microsecond of tick `next`, by the inverse of the sum above
    // (it can land a microsecond early for the rounding there).
    int64_t at =
        static_cast<int64_t>((next * kPitDivisor / kPitHz) * 1000000 +
                             ((next * kPitDivisor % kPitHz) * 1000000 + kPitHz - 1) / kPitHz);
    while (ticksAt(at) < next) ++at;
    return std::max(at, micros + 1);
}

uint8_t Bios::peekData(uint16_t offset) {
    switch (offset) {
        case 0x17:
            return keyboardFlags_;
        case 0x49:
            return mode_;
        case 0x4A:
            return 80;  // columns
        case 0x63:
            return static_cast<uint8_t>(crtControllerPort() & 0xFF);
        case 0x64:
            return static_cast<uint8_t>(crtControllerPort() >> 8);
        case 0x6C:
        case 0x6D:
        case 0x6E:
        case 0x6F:
            return static_cast<uint8_t>(timerTicks() >> (8 * (offset - 0x6C)));
        case 0x84:
            return static_cast<uint8_t>(pc_.screen().textRows() - 1);
        case 0x85:
            return static_cast<uint8_t>(characterHeight_ & 0xFF);
        case 0x86:
            return static_cast<uint8_t>(characterHeight_ >> 8);
        default:
            return 0;
    }
}

void Bios::pokeData(uint16_t offset, uint8_t value) {
    switch (offset) {
        case 0x17:
            keyboardFlags_ = value;
            break;
        case 0x85:
            characterHeight_ = static_cast<uint16_t>((characterHeight_ & 0xFF00) | value);
            break;
        case 0x86:
            characterHeight_ = static_cast<uint16_t>((characterHeight_ & 0x00FF) | (value << 8));
            break;
        default:
            break;  // the other bytes are the BIOS's own bookkeeping
    }
}

}  // namespace tamo
