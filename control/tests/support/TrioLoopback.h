// The sample machine's Trio controller simulated on a loopback port and put on the driver table as
// control type 100 (the Ethernet driver aimed at it) while this lives.
#pragma once

#include "peers/controller/ControllerModel.h"
#include "peers/trio/TrioSim.h"

namespace cvtest {

struct TrioLoopback {
    explicit TrioLoopback(peers::ControllerModel& Model);
    ~TrioLoopback();
    TrioLoopback(const TrioLoopback&) = delete;
    TrioLoopback& operator=(const TrioLoopback&) = delete;

    peers::TrioSim Sim;
    bool Listening = false;
};

} // namespace cvtest
