// A test machine link handed to a core rig, and brought up ready to take blocks.
#pragma once

#include "control/tests/support/CoreTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace cvtest {

// Gives the rig's core a new TestLink as its machine link of Kind; the core owns it.
inline TestLink& AttachLink(CoreRig& Rig, TMachineLinkKind Kind = mlSimulated, bool AutoReport = true) {
    auto link = std::make_unique<TestLink>();
    link->AutoReport = AutoReport;
    TestLink& machine = *link;
    Rig.Core->SetMachineLink(std::move(link), Kind);
    return machine;
}

// Powers the link up, homes it and puts it in Mode. A fatal failure when it does not power up: call
// it under ASSERT_NO_FATAL_FAILURE.
inline void PowerUpHomed(TestLink& Machine, TMachineMode Mode) {
    ASSERT_TRUE(Machine.Initialise());
    Machine.OverrideHome();
    Machine.SetMode(Mode);
}

} // namespace cvtest
