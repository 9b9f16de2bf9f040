// SPDX-License-Identifier: GPL-2.0-or-later
// The VGA sequencer (port 3C4h): only the map mask matters to display memory.
#include <cstddef>

#include "platform/hardware/Vga.h"

namespace tamo {

void Vga::writeSequencer(SeqIndex index, uint8_t value) {
    const auto i = static_cast<size_t>(index);
    if (i >= seq_.size()) return;  // the sequencer decodes indices 0-4 only
    // Map mask: bits 0-3 enable writes to planes 0-3; the upper bits do not exist.
    if (index == SeqIndex::MapMask) {
        value &= 0x0F;
        seq_[i] = value;
        updatePaths();
        return;
    }
    seq_[i] = value;
}

uint8_t Vga::sequencer(SeqIndex index) const {
    const auto i = static_cast<size_t>(index);
    return i < seq_.size() ? seq_[i] : 0xFF;
}

}  // namespace tamo
