// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the formats a library holds share: the default colours, what an entry
// holds as listings and messages tell it, and the small helpers more than one
// format needs. Each format has its own file: the library (LibraryFormat), the
// screen-image picture (PictureFormat), PCX (PcxFormat) and the text entry
// (TextEntryFormat).
#include <cstdint>
#include <span>
#include <string>

#include "libfile/LibraryFormat.h"
#include "libfile/PcxFormat.h"
#include "libfile/PictureFormat.h"
#include "libfile/TextEntryFormat.h"
#include "platform/hardware/DefaultColours.h"

namespace tamo::gsl {

// The 16 colours of the default palette, as pictures without a palette of their own
// are written.
using ::tamo::kDefaultColours;

// Two upper-case hexadecimal digits.
std::string hex2(unsigned value);
// The bytes of one plane row of a picture `width` pixels wide.
int planeRowBytes(int width);

// What an entry holds, for listings: "picture WxH", "PCX WxH, P planes of B
// bits", "text entry of N items" or "other".
std::string describeEntry(std::span<const uint8_t> data);
// For a message about an entry that is not a picture: what its bytes look like.
std::string describeNonPicture(std::span<const uint8_t> data);
// The same for an entry of `length` bytes of which `data` holds the first
// (32,737 or more, or all of them).
std::string describeNonPicture(std::span<const uint8_t> data, uint64_t length);

}  // namespace tamo::gsl
