// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A fixture holding one Pc on the fake host with a fixed clock, VGA and a mouse:
// what the tests of one emulated device start from.
#include <gtest/gtest.h>

#include "host/shared/PosixDrive.h"
#include "platform/Pc.h"
#include "support/FakeHost.h"

namespace tamo::testing {

class PcFixture : public ::testing::Test {
protected:
    FakeHost host;
    Pc pc{host, fixedClock(host), std::make_unique<PosixDrive>("."), PcConfig{}};
};

}  // namespace tamo::testing
