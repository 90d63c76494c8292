// A simulated controller started as its own program, as a user starts it: its binary and arguments,
// its standard output read line by line (where it names its port), ended by a signal to its pid.
#pragma once

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace cvtest {

class PeerProcess {
public:
    PeerProcess() = default;
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess() {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            Wait();
        }
        if (FOut) std::fclose(FOut);
    }

    // Starts Program with Arguments (the environment, and so the test's COM mapping, inherited).
    bool Start(const std::string& Program, const std::vector<std::string>& Arguments) {
        int out[2];
        if (pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> words{Program};
        words.insert(words.end(), Arguments.begin(), Arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const int failed = posix_spawn(&FPid, Program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (failed != 0) {
            FPid = 0;
            close(out[0]);
            return false;
        }
        FOut = fdopen(out[0], "r");
        return FOut != nullptr;
    }

    // The next line of its standard output without the line break; empty at its end.
    std::string ReadLine() {
        char line[512] = {};
        if (!FOut || !std::fgets(line, sizeof line, FOut)) return {};
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

    pid_t Pid() const { return FPid; }

    // Sends the signal and waits for the end; the wait status.
    int Signal(int Number) {
        if (FPid <= 0) return -1;
        kill(FPid, Number);
        return Wait();
    }

private:
    int Wait() {
        int status = 0;
        waitpid(FPid, &status, 0);
        FPid = 0;
        return status;
    }

    pid_t FPid = 0;
    FILE* FOut = nullptr;
};

} // namespace cvtest
