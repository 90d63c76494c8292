/*
 * Starts a child program with its standard output on a pipe and reads that output for the port
 * lines. The constructor blocks until a COM line or the end of output, and the destructor and Kill
 * both signal the child and then go through Reap. FPid at 0 means there is no child, which makes
 * both of them do nothing.
 */
#include "SimProgram.h"

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cvtest {

SimProgram::SimProgram(const std::string& Program, const std::vector<std::string>& Arguments) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args{Program};
    args.insert(args.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // On failure the pid is left unspecified, so it is zeroed here to keep the read loop and the
    // signals off it.
    if (posix_spawn(&FPid, Program.c_str(), &actions, nullptr, argv.data(), environ) != 0) FPid = 0;
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write end, fgets would never see the end of output.
    close(out[1]);
    FOut = fdopen(out[0], "r");
    char line[512];
    // The pipe closes when the program ends, so a program that cannot start never leaves this waiting.
    while (FPid != 0 && FComLine.empty() && std::fgets(line, sizeof line, FOut) != nullptr) {
        const std::string text(line);
        if (text.rfind("PORT ", 0) == 0) FTcpPort = std::atoi(text.c_str() + 5);
        if (text.rfind("COM", 0) == 0) FComLine = text;
    }
}

SimProgram::~SimProgram() {
    if (FPid == 0) return;
    kill(FPid, SIGTERM);
    Reap();
}

void SimProgram::Kill() {
    if (FPid == 0) return;
    kill(FPid, SIGKILL);
    Reap();
}

void SimProgram::Reap() {
    // Callers check that FPid is not 0, since waitpid with 0 would wait for another child of the
    // process group.
    if (FOut != nullptr) std::fclose(FOut);
    FOut = nullptr;
    int status = 0;
    waitpid(FPid, &status, 0);
    FPid = 0;
}

} // namespace cvtest
