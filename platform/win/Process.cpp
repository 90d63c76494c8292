/*
 * Starts child processes with posix_spawn, follows them with waitpid and hands files to xdg-open.
 * StartProcess and ShellOpen refuse empty input, then go through the installed launcher or, when
 * none is set, the real one. A child's state is learnt only by asking: its other calls go through
 * Running, which collects the exit status once and remembers it.
 */
#include "platform/win/Process.h"

#include <QProcess>
#include <QString>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

extern char** environ;

namespace win {
namespace {

class TPosixChild final : public TChildProcess {
public:
    explicit TPosixChild(pid_t pid) : pid_(pid) {}
    int64_t Id() const override { return pid_; }
    bool Running() override {
        if (ended_) return false;
        int status = 0;
        // WNOHANG answers at once. A successful call also reaps the child and frees its id, so
        // ended_ must stop any later waitpid or kill on it.
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        // ECHILD means the status was collected elsewhere; the child counts as ended, with the
        // unknown code -1.
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            ended_ = true;
            exitCode_ = (r == pid_ && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
        }
        return !ended_;
    }
    int32_t ExitCode() override { return Running() ? -1 : exitCode_; }
    // Signals go only to a child not yet reaped, so the id is still ours.
    void Close() override {
        if (Running()) kill(pid_, SIGTERM);
    }
    void Terminate() override {
        if (Running()) kill(pid_, SIGKILL);
    }
    bool WaitForExit(int32_t Milliseconds) override {
        // Counts sleeps, not clock time: 12 ms means three sleeps, about 15 ms. With 0 it checks
        // once and does not sleep.
        for (int32_t waited = 0; Running(); waited += 5) {
            if (waited >= Milliseconds) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    pid_t pid_;
    bool ended_ = false;
    int32_t exitCode_ = -1;
};

class TRealLauncher final : public IProcessLauncher {
public:
    std::unique_ptr<TChildProcess> Start(const TStartRequest& Request) override {
        // argv needs writable strings, so the words are copied; the list must not change once
        // pointers into it are taken.
        std::vector<std::string> words{Request.Program};
        words.insert(words.end(), Request.Arguments.begin(), Request.Arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!Request.WorkingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, Request.WorkingFolder.c_str());
        pid_t pid = 0;
        // The program path is used as given, without a PATH search. Errors come as the return
        // value, not in errno.
        const int error = posix_spawn(&pid, Request.Program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) return nullptr;
        return std::make_unique<TPosixChild>(pid);
    }
    bool Open(const std::string& FileOrUrl, const std::string& WorkingFolder) override {
        // True tells that xdg-open was started, not that the file was opened.
        return QProcess::startDetached("xdg-open", {QString::fromStdString(FileOrUrl)},
                                       QString::fromStdString(WorkingFolder));
    }
};

// Null stands for the real launcher.
IProcessLauncher* installed = nullptr;

IProcessLauncher& Current() {
    return installed ? *installed : RealProcessLauncher();
}

} // namespace

IProcessLauncher& RealProcessLauncher() {
    static TRealLauncher real;
    return real;
}

IProcessLauncher* SetProcessLauncher(IProcessLauncher* Launcher) {
    IProcessLauncher* previous = installed;
    installed = Launcher;
    return previous;
}

std::unique_ptr<TChildProcess> StartProcess(const TStartRequest& Request) {
    if (Request.Program.empty()) return nullptr;
    return Current().Start(Request);
}

bool ShellOpen(const std::string& FileOrUrl, const std::string& WorkingFolder) {
    if (FileOrUrl.empty()) return false;
    return Current().Open(FileOrUrl, WorkingFolder);
}

} // namespace win
