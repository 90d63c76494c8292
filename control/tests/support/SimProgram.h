// A simulator started as its own program, as a user starts it from the shell: its binary with its
// arguments, in this test's CUTVANE_ROOT (so that the COM port it maps is the one the core opens).
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

namespace cvtest {

class SimProgram {
public:
    // Starts Program and reads what it prints until a line starting "COM" (the port it made) has
    // come, or the program has ended.
    SimProgram(const std::string& Program, const std::vector<std::string>& Arguments);
    // Stops it as a user does (SIGTERM) and waits for its end.
    ~SimProgram();
    SimProgram(const SimProgram&) = delete;
    SimProgram& operator=(const SimProgram&) = delete;

    // True once it printed its port.
    bool Started() const { return !FComLine.empty(); }
    // The number after "PORT " of its output (its loopback port), or 0.
    int TcpPort() const { return FTcpPort; }
    pid_t Pid() const { return FPid; }
    // Kills it at once (SIGKILL), as a pulled cable or a crashed controller, and reaps it.
    void Kill();

private:
    pid_t FPid = 0;
    std::string FComLine;
    int FTcpPort = 0;
    // Its output, open while it runs so that a late line never meets a closed pipe.
    FILE* FOut = nullptr;
    void Reap();
};

} // namespace cvtest
