// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A Pc over a fresh temporary working folder, with the toolkit's file and
// device routines on top.
#include <gtest/gtest.h>

#include <memory>

#include "host/shared/PosixDrive.h"
#include "host/shared/clocks/FixedClock.h"
#include "platform/Pc.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "toolkit/Devices.h"
#include "toolkit/DosFiles.h"

namespace tamo::testing {

// A Pc and the toolkit, built on demand so a test can choose the profile first.
class ToolkitTest : public ::testing::Test {
protected:
    // 1995-06-15 12:00:00, local.
    static constexpr int64_t kStillMoment = 803217600LL * 1000000;

    void build(AdapterProfile adapter = AdapterProfile::Vga, bool mouse = true) {
        devices.reset();
        files.reset();
        pc.reset();
        PcConfig config;
        config.adapter = adapter;
        config.mouse = mouse;
        pc = std::make_unique<Pc>(host, makeStoppedClock(civilFromMicros(kStillMoment)),
                                  std::make_unique<PosixDrive>(dir.path()), config);
        files = std::make_unique<DosFiles>(*pc);
        devices = std::make_unique<Devices>(*pc, *files);
    }

    void TearDown() override {
        devices.reset();
        files.reset();
        pc.reset();
    }

    TempDir dir;
    FakeHost host;
    std::unique_ptr<Pc> pc;
    std::unique_ptr<DosFiles> files;
    std::unique_ptr<Devices> devices;
};

}  // namespace tamo::testing
